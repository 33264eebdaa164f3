// The controls of the seven pages and where they sit.

#include "settings_pages.h"
#include "settings_pages_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <climits>
#include <tuple>

namespace {

constexpr int page_margin = 8;
constexpr int row_spacing = 5;
constexpr int column_spacing = 8;
constexpr int column_gap = 18; // between the label/control column pairs of a page

QGridLayout* make_grid(QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(page_margin, page_margin, page_margin, page_margin);
    grid->setHorizontalSpacing(column_spacing);
    grid->setVerticalSpacing(row_spacing);
    return grid;
}

// A page's scroller: as wide as its content likes, as narrow as a scroll bar allows, never
// lower than the content: a window narrower than a page scrolls it sideways, so that the
// pages do not set the window's minimum width.
class TPageScrollArea final : public QScrollArea {
public:
    TPageScrollArea() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        const int content = widget() ? widget()->minimumSizeHint().height() : 0;
        return {QScrollArea::minimumSizeHint().width(),
                content + horizontalScrollBar()->sizeHint().height()};
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The nested layouts of a page not shown before still hold sizes from before the
        // skin and the lists; the content is sized again from fresh ones.
        if (QWidget* content = widget()) {
            for (QLayout* layout : content->findChildren<QLayout*>())
                layout->invalidate();
            for (QWidget* child : content->findChildren<QWidget*>())
                child->updateGeometry();
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        }
        QScrollArea::showEvent(event);
    }
};

// A page whose content stays at the top left when the page grows.
QGridLayout* add_page(QTabWidget* tabs, const char* title) {
    auto* page = new TPageScrollArea;
    auto* inner = new QWidget;
    auto* outer = new QGridLayout(inner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(content, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    page->setWidget(inner);
    // The skin's page colour shows through, as without the scroller.
    inner->setAutoFillBackground(false);
    page->viewport()->setAutoFillBackground(false);
    tabs->addTab(page, QString::fromLatin1(title));
    return make_grid(content);
}

// A gap column of fixed width between two label/control pairs.
void add_column_gap(QGridLayout* grid, int column) {
    grid->setColumnMinimumWidth(column, column_gap);
}

void set_hint(QWidget* widget, const char* hint) {
    if (!hint)
        return;
    widget->setToolTip(QString::fromLatin1(hint));
    widget->setStatusTip(QString::fromLatin1(hint));
}

} // namespace

template <typename Control> Control* TOutputPageControl::make(const char* name, const char* hint) {
    auto* control = new Control;
    control->setObjectName(QString::fromLatin1(name));
    set_hint(control, hint);
    controls_.push_back(control);
    return control;
}

template <typename Edit, std::size_t row_total>
void TOutputPageControl::add_boxed_edits(QGridLayout* grid,
                                         const BoxedEditRow<Edit> (&rows)[row_total], int row,
                                         int column) {
    for (const BoxedEditRow<Edit>& entry : rows) {
        entry.box = make_check(entry.box_name, entry.caption, entry.hint);
        const char* edit_hint = entry.edit_unhinted ? nullptr : entry.hint;
        if constexpr (std::is_same_v<Edit, TKIVOSpinEdit>)
            entry.edit = make_spin(entry.edit_name, edit_hint);
        else
            entry.edit = make<Edit>(entry.edit_name, edit_hint);
        grid->addWidget(entry.box, row, column);
        grid->addWidget(entry.edit, row, column + 1);
        ++row;
    }
}

QCheckBox* TOutputPageControl::make_check(const char* name, const char* caption, const char* hint) {
    auto* box = make<QCheckBox>(name, hint);
    box->setText(QString::fromLatin1(caption));
    return box;
}

QLabel* TOutputPageControl::make_label(const char* text, const char* hint) {
    auto* label = new QLabel(QString::fromLatin1(text));
    set_hint(label, hint);
    controls_.push_back(label);
    return label;
}

QGroupBox* TOutputPageControl::make_group(const char* title) {
    auto* group = new TKIVOGroupBox(QString::fromLatin1(title));
    controls_.push_back(group);
    return group;
}

TKIVOSpinEdit* TOutputPageControl::make_spin(const char* name, const char* hint) {
    return make<TKIVOSpinEdit>(name, hint);
}

TKIVOFloatSpinEdit* TOutputPageControl::make_float_spin(const char* name, const char* hint) {
    return make<TKIVOFloatSpinEdit>(name, hint);
}

QComboBox* TOutputPageControl::make_combo(const char* name, bool editable, const char* hint) {
    auto* combo = make<QComboBox>(name, hint);
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setMaxVisibleItems(16);
    return combo;
}

TOutputPageControl::TOutputPageControl(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("OutputPageControl"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(false);
    build_general_page();
    build_video_page();
    build_audio_page();
    build_advanced_video_page();
    build_codec1_page();
    build_codec2_page();
    build_codec3_page();
    connect_handlers();

    // Start-up state: every box clear but "Start Time: ", "Full Time" chosen, every partner
    // disabled but the start time, and the pad and crop edits disabled until a job shows.
    StartTimeCheckBox->setChecked(true);
    FullTimeCheckRadioBox->setChecked(true);
    apply_box_partner_rule();
    PadEdit->setEnabled(false);
    CropEdit->setEnabled(false);
}

void TOutputPageControl::build_general_page() {
    QGridLayout* grid = add_page(this, "Generial");

    OutputVideoFileEdit = make<QLineEdit>("OutputVideoFileEdit");
    OutputVideoFileEdit->setMinimumWidth(420);
    add_edit_button(OutputVideoFileEdit, QStringLiteral("Choose the output file"));
    GotoFolderBtn = make<QPushButton>("GotoFolderBtn");
    GotoFolderBtn->setText(QStringLiteral("Go to folder"));
    VideoFormatComboBox = make_combo("VideoFormatComboBox", false);
    VideoFormatComboBox->setMinimumContentsLength(36);

    grid->addWidget(make_label("Output Video File:"), 0, 0);
    grid->addWidget(OutputVideoFileEdit, 0, 1, 1, 4);
    grid->addWidget(GotoFolderBtn, 0, 5);
    grid->addWidget(make_label("Output File Format:"), 1, 0);
    grid->addWidget(VideoFormatComboBox, 1, 1, 1, 4, Qt::AlignLeft);

    // Left: the time settings and the size limit; right: the texts of the output file.
    auto* left = new QGridLayout;
    left->setHorizontalSpacing(column_spacing);
    left->setVerticalSpacing(row_spacing);
    QGroupBox* time_group = make_group("Time");
    QGridLayout* time_grid = make_grid(time_group);
    StartTimeCheckBox =
        make_check("StartTimeCheckBox", "Start Time: ", "Set the start time offset");
    StartTimeEdit = make_time_edit(nullptr);
    StartTimeEdit->setObjectName(QStringLiteral("StartTimeEdit"));
    set_hint(StartTimeEdit, "Set the start time to output video.");
    controls_.push_back(StartTimeEdit);
    DurationCheckBox = make<QRadioButton>("DurationCheckBox", "Set the recording time.");
    DurationCheckBox->setText(QStringLiteral("Duration: "));
    FullTimeCheckRadioBox = make<QRadioButton>("FullTimeCheckRadioBox");
    FullTimeCheckRadioBox->setText(QStringLiteral("Full Time"));
    auto* duration_group = new QButtonGroup(this);
    duration_group->addButton(DurationCheckBox);
    duration_group->addButton(FullTimeCheckRadioBox);
    DurationTimeEdit = make_time_edit(nullptr);
    DurationTimeEdit->setObjectName(QStringLiteral("DurationTimeEdit"));
    set_hint(DurationTimeEdit, "Set the recording time.");
    controls_.push_back(DurationTimeEdit);
    time_grid->addWidget(StartTimeCheckBox, 0, 0);
    time_grid->addWidget(StartTimeEdit, 0, 1);
    time_grid->addWidget(DurationCheckBox, 1, 0);
    time_grid->addWidget(DurationTimeEdit, 1, 1);
    time_grid->addWidget(FullTimeCheckRadioBox, 2, 0);
    left->addWidget(time_group, 0, 0, 1, 2);

    TimeStampTimeEdit = make_date_time_edit(nullptr);
    TimeStampTimeEdit->setObjectName(QStringLiteral("TimeStampTimeEdit"));
    set_hint(TimeStampTimeEdit, "Set the timestamp of outputing file.");
    controls_.push_back(TimeStampTimeEdit);
    FSCheckBox = make_check("FSCheckBox", "Limit File Size:", "Set the limit file size(KB).");
    FSSpinEdit = make_spin("FSSpinEdit", "Set the limit file size(KB).");
    left->addWidget(make_label("TimeStamp:", "Set the timestamp of outputing file."), 1, 0);
    left->addWidget(TimeStampTimeEdit, 1, 1, Qt::AlignLeft);
    left->addWidget(FSCheckBox, 2, 0);
    left->addWidget(FSSpinEdit, 2, 1, Qt::AlignLeft);
    left->setRowStretch(3, 1);
    grid->addLayout(left, 2, 0, 1, 2);

    TitileEdit = make<QLineEdit>("TitileEdit", "Set the title of outputing file.");
    AuthorEdit = make<QLineEdit>("AuthorEdit", "Set the author of outputing file.");
    CopyrightEdit = make<QLineEdit>("CopyrightEdit", "Set the copyright of outputing file.");
    CommentEdit = make<QLineEdit>("CommentEdit", "Set the comment of outputing file.");
    auto* texts = new QGridLayout;
    texts->setHorizontalSpacing(column_spacing);
    texts->setVerticalSpacing(row_spacing);
    int row = 0;
    for (auto [label, hint, edit] :
         {std::tuple{"Title:", "Set the title of outputing file.", TitileEdit},
          std::tuple{"Author:", "Set the author of outputing file.", AuthorEdit},
          std::tuple{"Copyright:", "Set the copyright of outputing file.", CopyrightEdit},
          std::tuple{"Comment:", "Set the comment of outputing file.", CommentEdit}}) {
        edit->setMinimumWidth(260);
        texts->addWidget(make_label(label, hint), row, 0);
        texts->addWidget(edit, row, 1);
        ++row;
    }
    texts->setRowStretch(row, 1);
    add_column_gap(grid, 2);
    grid->addLayout(texts, 2, 3, 1, 3);
}

void TOutputPageControl::build_video_page() {
    QGridLayout* grid = add_page(this, "Video");

    VideoCodecComboBox =
        make_combo("VideoCodecComboBox", false, "force video codec ('copy' to copy stream).");
    DVCheckBox = make_check("DVCheckBox", "Disable Video");
    TargetComboBox = make_combo("TargetComboBox", false, "Specify target file type");
    PassSpinEdit = make_spin("PassSpinEdit", "select the pass number (1 or 2)");
    PassSpinEdit->set_designed_range(1, 2);
    PassSpinEdit->setValue(1);

    auto* top = new QGridLayout;
    top->setHorizontalSpacing(column_spacing);
    top->addWidget(make_label("Video Codec:", "Force video codec ('copy' to copy stream)."), 0, 0);
    top->addWidget(VideoCodecComboBox, 0, 1);
    top->addWidget(DVCheckBox, 0, 2);
    top->setColumnMinimumWidth(3, column_gap);
    top->addWidget(make_label("Video Specification:", "Specify target file type"), 0, 4);
    top->addWidget(TargetComboBox, 0, 5);
    top->setColumnMinimumWidth(6, column_gap);
    top->addWidget(make_label("Pass:", "select the pass number (1 or 2)"), 0, 7);
    top->addWidget(PassSpinEdit, 0, 8);
    grid->addLayout(top, 0, 0, 1, 2, Qt::AlignLeft);

    QGroupBox* bitrate_group = make_group("Bitrate Setting");
    QGridLayout* bitrate_grid = make_grid(bitrate_group);
    BitrateComboBox = make_combo("BitrateComboBox", true, "set video bitrate (in kbit/s).");
    BitrateComboBox->setMinimumContentsLength(8);
    bitrate_grid->addWidget(make_label("Bitrate:", "set video bitrate (in kbit/s)."), 0, 0);
    bitrate_grid->addWidget(BitrateComboBox, 0, 1);
    const BoxedEditRow<TKIVOSpinEdit> bitrate_rows[] = {
        {MBCheckBox, "MBCheckBox", MBSpinEdit, "MBSpinEdit",
         "Min Bitrate:", "set min video bitrate tolerance (in kbit/s)"},
        {MaxbrCheckBox, "MaxbrCheckBox", MaxbrSpinEdit, "MaxbrSpinEdit",
         "Max Bitrate:", "set max video bitrate tolerance (in kbit/s)"},
        {ToleranceCheckBox, "ToleranceCheckBox", ToleranceSpinEdit, "ToleranceSpinEdit",
         "Tolerance:", "Set video bitrate tolerance (in kbit/s)"},
        {BufSizeCheckBox, "BufSizeCheckBox", BufSizeSpinEdit, "BufSizeSpinEdit",
         "Buffer Size:", "Set ratecontrol buffer size (in kByte)."},
    };
    add_boxed_edits(bitrate_grid, bitrate_rows, 1, 0);
    // Shown in kbit/s (and 1024-bit steps): kept to what fits the field once multiplied.
    for (TKIVOSpinEdit* spin : {MBSpinEdit, MaxbrSpinEdit, ToleranceSpinEdit})
        spin->setRange(INT_MIN / 1000, INT_MAX / 1000);
    BufSizeSpinEdit->setRange(INT_MIN / 1024, INT_MAX / 1024);
    grid->addWidget(bitrate_group, 1, 0, Qt::AlignTop);

    QGroupBox* frame_group = make_group("Frame Setting");
    QGridLayout* frame_grid = make_grid(frame_group);
    const char* rate_hint = "Set frame rate (Hz value, fraction or abbreviation)";
    const char* size_hint = "set frame size (WxH or abbreviation)";
    FrameRateComboBox = make_combo("FrameRateComboBox", true, rate_hint);
    FrameSizeComboBox = make_combo("FrameSizeComboBox", true, size_hint);
    FrameSizeComboBox->setMinimumContentsLength(24);
    const char* aspect_hint = "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)";
    AspectCheckBox = make_check("AspectCheckBox", "Aspect:", aspect_hint);
    AspectEdit = make<QLineEdit>("AspectEdit", aspect_hint);
    SQCheckBox = make_check("SQCheckBox", "Use same video quality as source (implies VBR).");
    PadEdit = make<QLineEdit>("PadEdit", "Set pad band size (in pixels).");
    add_edit_button(PadEdit, QStringLiteral("Set Rectangle"));
    PadColorComboBox = make<TKIVOColorComboBox>("PadColorComboBox", "set color of pad bands .");
    CropEdit = make<QLineEdit>("CropEdit", "Set crop band size (in pixels).");
    add_edit_button(CropEdit, QStringLiteral("Set Rectangle"));
    frame_grid->addWidget(make_label("Frame Rate:", rate_hint), 0, 0);
    frame_grid->addWidget(FrameRateComboBox, 0, 1);
    frame_grid->addWidget(make_label("Frame Size:", size_hint), 1, 0);
    frame_grid->addWidget(FrameSizeComboBox, 1, 1);
    frame_grid->addWidget(AspectCheckBox, 2, 0);
    frame_grid->addWidget(AspectEdit, 2, 1);
    frame_grid->addWidget(make_label("Pad:", "Set pad band size (in pixels)."), 3, 0);
    frame_grid->addWidget(PadEdit, 3, 1);
    frame_grid->setColumnMinimumWidth(2, column_gap);
    frame_grid->addWidget(make_label("Pad Color:", "set color of pad bands ."), 3, 3);
    frame_grid->addWidget(PadColorComboBox, 3, 4);
    frame_grid->addWidget(make_label("Crop:", "Set crop band size (in pixels)."), 4, 0);
    frame_grid->addWidget(CropEdit, 4, 1);
    frame_grid->addWidget(SQCheckBox, 5, 0, 1, 5);
    grid->addWidget(frame_group, 1, 1, Qt::AlignTop);

    QGroupBox* encoder_group = make_group("Encoder Setting");
    QGridLayout* encoder_grid = make_grid(encoder_group);
    const char* crf_hint = "Quality of H.264, HEVC, VP9 and AV1 (lower is better); off: bitrate";
    const char* speed_hint = "Encoder speed preset (x264/x265 name, VP9 cpu-used, SVT-AV1 preset)";
    CRFCheckBox = make_check("CRFCheckBox", "Quality (CRF):", crf_hint);
    CRFSpinEdit = make_float_spin("CRFSpinEdit", crf_hint);
    CRFSpinEdit->set_designed_range(0, 63);
    CRFSpinEdit->setDecimals(1);
    SpeedComboBox = make_combo("SpeedComboBox", true, speed_hint);
    SpeedComboBox->setMinimumContentsLength(9);
    DeadlineComboBox = make_combo("DeadlineComboBox", true, "VP9 deadline");
    DeadlineComboBox->setMinimumContentsLength(8);
    VideoProfileComboBox = make_combo("VideoProfileComboBox", true, "H.264 or HEVC profile");
    VideoProfileComboBox->setMinimumContentsLength(8);
    LevelComboBox = make_combo("LevelComboBox", true, "H.264, HEVC or VP9 level");
    LevelComboBox->setMinimumContentsLength(4);
    TenBitCheckBox =
        make_check("TenBitCheckBox", "10-bit Output", "10-bit pictures where the encoder has them");
    encoder_grid->addWidget(CRFCheckBox, 0, 0);
    encoder_grid->addWidget(CRFSpinEdit, 0, 1);
    encoder_grid->setColumnMinimumWidth(2, column_gap);
    encoder_grid->addWidget(make_label("Speed Preset:", speed_hint), 0, 3);
    encoder_grid->addWidget(SpeedComboBox, 0, 4);
    encoder_grid->setColumnMinimumWidth(5, column_gap);
    encoder_grid->addWidget(make_label("Deadline:", "VP9 deadline"), 0, 6);
    encoder_grid->addWidget(DeadlineComboBox, 0, 7);
    encoder_grid->addWidget(make_label("Profile:", "H.264 or HEVC profile"), 1, 0);
    encoder_grid->addWidget(VideoProfileComboBox, 1, 1);
    encoder_grid->addWidget(make_label("Level:", "H.264, HEVC or VP9 level"), 1, 3);
    encoder_grid->addWidget(LevelComboBox, 1, 4);
    encoder_grid->addWidget(TenBitCheckBox, 1, 6, 1, 2);
    grid->addWidget(encoder_group, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
}

void TOutputPageControl::build_audio_page() {
    QGridLayout* grid = add_page(this, "Audio");

    AudioComboBox = make_combo("AudioComboBox", false);
    DACheckBox = make_check("DACheckBox", "Disable Audio");
    const char* bitrate_hint = "set audio bitrate (in kbit/s).";
    AudioBitrateComboBox = make_combo("AudioBitrateComboBox", true, bitrate_hint);
    const char* quality_hint = "Set audio quality (codec-specific)";
    QualityCheckBox = make_check("QualityCheckBox", "Quality:", quality_hint);
    QualitySpinEdit = make_float_spin("QualitySpinEdit", quality_hint);
    const char* rate_hint = "set audio sampling rate (in Hz)";
    SampleRateComboBox = make_combo("SampleRateComboBox", true, rate_hint);
    ChannelComboBox = make_combo("ChannelComboBox", true);
    const char* volume_hint = "change audio volume (256=normal)";
    VolumeSpinEdit = make_spin("VolumeSpinEdit", volume_hint);

    grid->addWidget(make_label("Audio Codec:", "Force audio codec ('copy' to copy stream)."), 0, 0);
    grid->addWidget(AudioComboBox, 0, 1);
    grid->addWidget(make_label("Bitrate:", bitrate_hint), 1, 0);
    grid->addWidget(AudioBitrateComboBox, 1, 1);
    grid->addWidget(QualityCheckBox, 2, 0);
    grid->addWidget(QualitySpinEdit, 2, 1, Qt::AlignLeft);
    grid->addWidget(DACheckBox, 3, 0, 1, 2);
    add_column_gap(grid, 2);
    grid->addWidget(make_label("Sample Rate:", rate_hint), 0, 3);
    grid->addWidget(SampleRateComboBox, 0, 4);
    grid->addWidget(make_label("Channel:", "set number of audio channels"), 1, 3);
    grid->addWidget(ChannelComboBox, 1, 4);
    grid->addWidget(make_label("Volume:", volume_hint), 2, 3);
    grid->addWidget(VolumeSpinEdit, 2, 4, Qt::AlignLeft);
}

void TOutputPageControl::build_advanced_video_page() {
    QGridLayout* grid = add_page(this, "Advance Video");

    IntraFrameCheckBox = make_check("IntraFrameCheckBox", "Use only intra frames.");
    PFCheckBox = make_check("PFCheckBox", "Pixel Format: ", "Set pixel format.");
    PFComboBox = make_combo("PFComboBox", false, "Set pixel format");
    const char* gop_hint = "Set the group of picture size.";
    GOPCheckBox = make_check("GOPCheckBox", "GOP Size: ", gop_hint);
    GOPSpinEdit = make_spin("GOPSpinEdit", gop_hint);
    const char* squish_hint = "How to keep quantiser between qmin and qmax.";
    SquishCheckBox = make_check("SquishCheckBox", "Squish:", squish_hint);
    SquishSpinEdit = make_float_spin("SquishSpinEdit", squish_hint);
    SquishSpinEdit->set_designed_range(std::nullopt, 99.0);
    const char* scale_hint = "Use fixed video quantiser scale (VBR).";
    ScaleSpinEdit = make_float_spin("ScaleSpinEdit", scale_hint);
    ScaleSpinEdit->set_designed_range(0.01, 255.0);
    ScaleSpinEdit->setSingleStep(0.01);
    ScaleSpinEdit->setValue(0.01);
    const char* diff_hint = "Max difference between the quantiser scale (VBR).";
    MaxDiffSpinEdit = make_spin("MaxDiffSpinEdit", diff_hint);
    MaxDiffSpinEdit->set_designed_range(1, 31);
    MaxDiffSpinEdit->setValue(1);
    const char* blur_hint = "Video quantiser scale blur (VBR).";
    BlurSpinEdit = make_float_spin("BlurSpinEdit", blur_hint);
    const char* compression_hint = "Video quantiser scale compression (VBR).";
    CompressionSpinEdit = make_float_spin("CompressionSpinEdit", compression_hint);

    grid->addWidget(IntraFrameCheckBox, 0, 0, 1, 2);
    grid->addWidget(PFCheckBox, 1, 0);
    grid->addWidget(PFComboBox, 1, 1);
    grid->addWidget(GOPCheckBox, 2, 0);
    grid->addWidget(GOPSpinEdit, 2, 1);
    grid->addWidget(SquishCheckBox, 3, 0);
    grid->addWidget(SquishSpinEdit, 3, 1);
    add_column_gap(grid, 2);
    grid->addWidget(make_label("Scale:", scale_hint), 0, 3);
    grid->addWidget(ScaleSpinEdit, 0, 4);
    grid->addWidget(make_label("Max Diff:", diff_hint), 1, 3);
    grid->addWidget(MaxDiffSpinEdit, 1, 4);
    grid->addWidget(make_label("Blur:", blur_hint), 2, 3);
    grid->addWidget(BlurSpinEdit, 2, 4);
    grid->addWidget(make_label("Compression:", compression_hint), 3, 3);
    grid->addWidget(CompressionSpinEdit, 3, 4);

    // Three groups of a maximum and a minimum side by side below.
    auto add_limits = [&](const char* title, int column, TKIVOSpinEdit*& maximum,
                          const char* maximum_name, const char* maximum_hint,
                          TKIVOSpinEdit*& minimum, const char* minimum_name,
                          const char* minimum_hint) {
        QGroupBox* group = make_group(title);
        QGridLayout* limits = make_grid(group);
        maximum = make_spin(maximum_name, maximum_hint);
        minimum = make_spin(minimum_name, minimum_hint);
        limits->addWidget(make_label("Max:", maximum_hint), 0, 0);
        limits->addWidget(maximum, 0, 1);
        limits->addWidget(make_label("Min:", minimum_hint), 1, 0);
        limits->addWidget(minimum, 1, 1);
        grid->addWidget(group, 4, column, 1, 2, Qt::AlignTop);
    };
    add_limits("Quantiser Scale", 0, MaxScaleSpinEdit, "MaxScaleSpinEdit",
               "Max video quantiser scale (VBR).", MinScaleSpinEdit, "MinScaleSpinEdit",
               "min video quantiser scale (VBR).");
    add_limits("Lagrange Factor ", 3, MaxLFSpinEdit, "MaxLFSpinEdit",
               "Max video lagrange factor (VBR).", MinLFSpinEdit, "MinLFSpinEdit",
               "Min video lagrange factor (VBR)");
    add_column_gap(grid, 5);
    add_limits("Macroblock Quantiser Scale ", 6, MaxMQSSpinEdit, "MaxMQSSpinEdit",
               "Max macroblock quantiser scale (VBR).", MinMQSSpinEdit, "MinMQSSpinEdit",
               "Min macroblock quantiser scale (VBR).");
    for (TKIVOSpinEdit* spin : {MaxScaleSpinEdit, MinScaleSpinEdit}) {
        spin->set_designed_range(1, 31);
        spin->setValue(1);
    }
    // Shown in quantiser units, kept in lagrange units (x 118) without a check.
    for (TKIVOSpinEdit* spin : {MaxLFSpinEdit, MinLFSpinEdit})
        spin->setRange(INT_MIN / 118, INT_MAX / 118);
}

void TOutputPageControl::build_codec1_page() {
    QGridLayout* grid = add_page(this, "Codec 1");

    struct FloatRow {
        TKIVOFloatSpinEdit*& spin;
        const char* name;
        const char* label;
        const char* hint;
    };
    const FloatRow float_rows[] = {
        {ComplexitySpinEdit, "ComplexitySpinEdit",
         "Complexity:", "initial complexity for 1-pass encoding."},
        {BQFactorSpinEdit, "BQFactorSpinEdit", "b_qfactor:", "qp factor between p and b frames"},
        {IQFactorSpinEdit, "IQFactorSpinEdit", "i_qfactor:", "qp factor between p and i frames"},
        {BQOffsetSpinEdit, "BQOffsetSpinEdit", "b_qoffset:", "qp offset between p and b frames"},
        {IQOffsetSpinEdit, "IQOffsetSpinEdit", "i_qoffset:", "qp offset between p and i frames"},
    };
    int row = 0;
    for (const FloatRow& entry : float_rows) {
        entry.spin = make_float_spin(entry.name, entry.hint);
        grid->addWidget(make_label(entry.label, entry.hint), row, 0);
        grid->addWidget(entry.spin, row, 1);
        ++row;
    }
    RCEQEdit = make<QLineEdit>("RCEQEdit", "set rate control equation");
    grid->addWidget(make_label("rc_eq:", "set rate control equation"), row, 0);
    grid->addWidget(RCEQEdit, row, 1);
    ++row;
    DeinterlaceCheckBox =
        make_check("DeinterlaceCheckBox", "Deinterlace Pictures", "deinterlace pictures");
    grid->addWidget(DeinterlaceCheckBox, row, 0, 1, 2);
    ++row;
    CalcPSNRCheckBox =
        make_check("CalcPSNRCheckBox", "Calculate PSNR", "calculate PSNR of compressed frames");
    grid->addWidget(CalcPSNRCheckBox, row, 0, 1, 2);

    const BoxedEditRow<TKIVOSpinEdit> box_rows[] = {
        {IBiasCheckBox, "IBiasCheckBox", IBiasSpinEdit, "IBiasSpinEdit",
         "ibias:", "intra quant bias"},
        {PBiasCheckBox, "PBiasCheckBox", PBiasSpinEdit, "PBiasSpinEdit",
         "pbias:", "inter quant bias"},
        {METhresholdCheckBox, "METhresholdCheckBox", METhresholdSpinEdit, "METhresholdSpinEdit",
         "me_threshold:", "motion estimaton threshold"},
        {MBThresholdCheckBox, "MBThresholdCheckBox", MBThresholdSpinEdit, "MBThresholdSpinEdit",
         "mb_threshold:", "macroblock threshold"},
        {BFramesCheckBox, "BFramesCheckBox", BFramesSpinEdit, "BFramesSpinEdit",
         "B frames:", "Use 'frames' B frames"},
        {PreMECheckBox, "PreMECheckBox", PreMESpinEdit, "PreMESpinEdit",
         "preme:", "pre motion estimation"},
        {SCThresholdCheckBox, "SCThresholdCheckBox", SCThresholdSpinEdit, "SCThresholdSpinEdit",
         "sc_threshold:", "scene change threshold."},
        {MERangeCheckBox, "MERangeCheckBox", MERangeSpinEdit, "MERangeSpinEdit",
         "me_range:", "Limit motion vectors range (1023 for DivX player)."},
    };
    add_column_gap(grid, 2);
    add_boxed_edits(grid, box_rows, 0, 3);

    add_column_gap(grid, 5);
    MEComboBox = make_combo("MEComboBox", false, "set motion estimation method");
    MEComboBox->setMinimumContentsLength(8);
    grid->addWidget(make_label("motion estimation:", "set motion estimation method"), 0, 6);
    grid->addWidget(MEComboBox, 0, 7);
    const BoxedEditRow<QLineEdit> text_rows[] = {
        {RCOverrideCheckBox, "RCOverrideCheckBox", RCOverrideEdit, "RCOverrideEdit",
         "rc_override:", "rate control override for specific intervals"},
        {IntrMaxtrixCheckBox, "IntrMaxtrixCheckBox", IntrMaxtrixEdit, "IntrMaxtrixEdit",
         "intra_matrix:", "specify intra matrix coeffs."},
        {InterMatrixCheckBox, "InterMatrixCheckBox", InterMatrixEdit, "InterMatrixEdit",
         "inter_matrix:", "specify inter matrix coeffs"},
    };
    add_boxed_edits(grid, text_rows, 1, 6);
    for (const auto& entry : text_rows)
        entry.edit->setMinimumWidth(160);
}

void TOutputPageControl::build_codec2_page() {
    QGridLayout* grid = add_page(this, "Codec 2");

    DCSpinEdit = make_spin("DCSpinEdit", "intra dc precision.");
    MEPCSpinEdit = make_spin("MEPCSpinEdit", "Motion estimation bitrate penalty compensation.");
    GPTSCheckBox = make_check("GPTSCheckBox", "Generate PTS");
    grid->addWidget(make_label("dc_precision:", "intra dc precision."), 0, 0);
    grid->addWidget(DCSpinEdit, 0, 1);
    grid->addWidget(make_label("mepc:"), 1, 0);
    grid->addWidget(MEPCSpinEdit, 1, 1);
    grid->addWidget(GPTSCheckBox, 2, 0, 1, 2);

    const BoxedEditRow<TKIVOSpinEdit> skip_rows[] = {
        {SkipThresholdCheckBox, "SkipThresholdCheckBox", SkipThresholdSpinEdit,
         "SkipThresholdSpinEdit", "skip_threshold:", "frame skip threshold."},
        {SkipFactorCheckBox, "SkipFactorCheckBox", SkipFactorSpinEdit, "SkipFactorSpinEdit",
         "skip_factor:", "frame skip factor.", true},
        {SkipExpCheckBox, "SkipExpCheckBox", SkipExpSpinEdit, "SkipExpSpinEdit",
         "skip_exp:", "frame skip exponent."},
    };
    add_column_gap(grid, 2);
    add_boxed_edits(grid, skip_rows, 0, 3);

    struct FlagRow {
        QCheckBox*& box;
        const char* box_name;
        const char* caption;
        const char* rule;
        const char* hint;
    };
    const FlagRow flag_rows[] = {
        {AIVCheckBox, "AIVCheckBox", "Enable AIV", "aiv", "Enable h263+ alternative inter vlc."},
        {AICCheckBox, "AICCheckBox", "Enable AIC", "aic", "Enable h263+ advanced intra coding."},
        {CBPCheckBox, "CBPCheckBox", "Enable CBP", "cbp",
         "Enable rate distortion optimization for cbp."},
        {UMVCheckBox, "UMVCheckBox", "Enable UMV", "umv",
         "Enable unlimited motion vectors(H263+)."},
        {QPRDCheckBox, "QPRDCheckBox", "Enable QPRD", "qprd",
         "use rate distortion optimization for qp selection."},
        {SliceCheckBox, "SliceCheckBox", "Enable slice(H263+)", "slice",
         "Enable Slice structure mode(h263+)"},
        {ILMECheckBox, "ILMECheckBox", "Enable ILME", "ilme", "interlaced motion estimation"},
        {ALTCheckBox, "ALTCheckBox", "Enable  ALT(MPEG2/MPEG4)", "alt",
         "Enable alternate scantable (mpeg2/mpeg4)"},
        {MV4CheckBox, "MV4CheckBox", "Enable MV4(MPEG4)", "mv4",
         "Enable four motion vector by macroblock (MPEG4)"},
        {OBMCCheckBox, "OBMCCheckBox", "Enable OBMC(h263+)", "obmc",
         "use overlapped block motion compensation (h263+)"},
        {QPELCheckBox, "QPELCheckBox", "Enable QPEL", "qpel",
         "Enable 1/4 pel motion compensation."},
        {LOOPCheckBox, "LOOPCheckBox", "Enable LOOP", "loop", "Enable loop filter."},
        {GMCCheckBox, "GMCCheckBox", "Enable GMC", "gmc", "Enable GMC."},
        {PARTCheckBox, "PARTCheckBox", "Enable PART", "part", "Enable data partitioning"},
        {MV0CheckBox, "MV0CheckBox", "Enable MV0", "mv0", "Always try a mb with mv=<0,0>"},
        {ScanOffsetCheckBox, "ScanOffsetCheckBox", "Enable Scan Offset", "scan-offset",
         "Will reserve space for svcd scan offset user data."},
        {CGOPCheckBox, "CGOPCheckBox", "Enable CGOP", "cgop", "Closed GOP."},
        {TRELLCheckBox, "TRELLCheckBox", "Enable TRELL", "trell", "Use trellis quantization"},
    };
    QGroupBox* flags = make_group("");
    QGridLayout* flag_grid = make_grid(flags);
    constexpr int flag_columns = 4;
    int index = 0;
    for (const FlagRow& entry : flag_rows) {
        entry.box = make_check(entry.box_name, entry.caption, entry.hint);
        flag_options_.push_back({entry.box, &setting_rule(entry.rule)});
        flag_grid->addWidget(entry.box, index / flag_columns, index % flag_columns);
        ++index;
    }
    grid->addWidget(flags, 3, 0, 1, 5);
}

void TOutputPageControl::build_codec3_page() {
    QGridLayout* grid = add_page(this, "Codec 3");

    struct OptionRow {
        QCheckBox*& box;
        const char* box_name;
        TKIVOSpinEdit** spin;
        TKIVOFloatSpinEdit** float_spin;
        const char* spin_name;
        const char* caption;
        const char* rule;
        const char* hint;
    };
    const OptionRow option_rows[] = {
        {CMPCheckBox, "CMPCheckBox", &CMPSpinEdit, nullptr, "CMPSpinEdit", "CMP:", "cmp",
         "full pel me compare function"},
        {SUBCMPCheckBox, "SUBCMPCheckBox", &SUBCMPSpinEdit, nullptr, "SUBCMPSpinEdit",
         "SUBCMP:", "subcmp", "sub pel me compare function"},
        {MBCMPCheckBox, "MBCMPCheckBox", &MBCMPSpinEdit, nullptr, "MBCMPSpinEdit",
         "MBCMP:", "mbcmp", "Macroblock compare function"},
        {ILDCTCMPCheckBox, "ILDCTCMPCheckBox", &ILDCTCMPSpinEdit, nullptr, "ILDCTCMPSpinEdit",
         "ILDCTCMP:", "ildctcmp", "Interlaced dct compare function"},
        {NSSEWCheckBox, "NSSEWCheckBox", &NSSEWSpinEdit, nullptr, "NSSEWSpinEdit",
         "NSSEW:", "nssew", "nsse weight"},
        {PRECMPCheckBox, "PRECMPCheckBox", &PRECMPSpinEdit, nullptr, "PRECMPSpinEdit",
         "PRECMP:", "precmp", "pre motion estimation compare function"},
        {LUMIMaskCheckBox, "LUMIMaskCheckBox", nullptr, &LUMIMaskSpinEdit, "LUMIMaskSpinEdit",
         "lumi_mask:", "lumi-mask", "lumimasking"},
        {TCPLXMaskCheckBox, "TCPLXMaskCheckBox", nullptr, &TCPLXMaskSpinEdit, "TCPLXMaskSpinEdit",
         "tcplx_mask:", "tcplx-mask", "temporal complexity masking"},
        {SCPLXMaskCheckBox, "SCPLXMaskCheckBox", nullptr, &SCPLXMaskSpinEdit, "SCPLXMaskSpinEdit",
         "scplx_mask:", "scplx-mask", "spatial complexity masking"},
        {PMaskCheckBox, "PMaskCheckBox", nullptr, &PMaskSpinEdit, "PMaskSpinEdit",
         "p_mask:", "p-mask", "inter masking"},
        {DarkMaskCheckBox, "DarkMaskCheckBox", nullptr, &DarkMaskSpinEdit, "DarkMaskSpinEdit",
         "dark_mask:", "dark-mask", "darkness masking"},
        {ErrorRateCheckBox, "ErrorRateCheckBox", &ErrorRateSpinEdit, nullptr, "ErrorRateSpinEdit",
         "Error rate:", "error-rate", "Error rate"},
        {QNSCheckBox, "QNSCheckBox", &QNSSpinEdit, nullptr, "QNSSpinEdit", "QNS:", "qns",
         "Quantizer noise shaping"},
        {ErrorResilienceCheckBox, "ErrorResilienceCheckBox", &ErrorResilienceSpinEdit, nullptr,
         "ErrorResilienceSpinEdit", "Error resilience:", "error-resilience", "Error resilience"},
        {ErrorConcealmentCheckBox, "ErrorConcealmentCheckBox", &ErrorConcealmentSpinEdit, nullptr,
         "ErrorConcealmentSpinEdit", "Error concealment:", "error-concealment",
         "Error concealment"},
        {DCTALGOCheckBox, "DCTALGOCheckBox", &DCTALGOSpinEdit, nullptr, "DCTALGOSpinEdit",
         "DCT algo:", "dct", "DCT algo"},
        {IDCTALGOCheckBox, "IDCTALGOCheckBox", &IDCTALGOSpinEdit, nullptr, "IDCTALGOSpinEdit",
         "IDCT algo:", "idct", "IDCT algo"},
    };
    constexpr int rows_per_column = 6;
    int index = 0;
    for (const OptionRow& entry : option_rows) {
        entry.box = make_check(entry.box_name, entry.caption, entry.hint);
        QAbstractSpinBox* spin = nullptr;
        if (entry.spin)
            spin = *entry.spin = make_spin(entry.spin_name, entry.hint);
        else
            spin = *entry.float_spin = make_float_spin(entry.spin_name, entry.hint);
        valued_options_.push_back({entry.box, spin, &setting_rule(entry.rule)});
        const int column = (index / rows_per_column) * 3;
        grid->addWidget(entry.box, index % rows_per_column, column);
        grid->addWidget(spin, index % rows_per_column, column + 1);
        if (column > 0)
            add_column_gap(grid, column - 1);
        ++index;
    }
    VLCCheckBox =
        make_check("VLCCheckBox", "Enable VLC", "Enable variable length coder / huffman coder.");
    ACCheckBox = make_check("ACCheckBox", "Enable arithmetic coder", "Enable arithmetic coder.");
    flag_options_.push_back({VLCCheckBox, &setting_rule("vlc")});
    flag_options_.push_back({ACCheckBox, &setting_rule("arithmetic-coder")});
    grid->addWidget(VLCCheckBox, rows_per_column, 0, 1, 2);
    grid->addWidget(ACCheckBox, rows_per_column, 3, 1, 2);
}
