// The seven settings pages: their groups and grids, the controls that are no setting's,
// and the row of each setting's controls: where they go, their names and hints, and how
// they store (the rule table gives the page and the label).

#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Appends to the rows it is given and leaves those already there alone. A row carries the address
// of a member pointer, not the control: this function makes no control for those members, so
// nothing here may call through them. The addresses point into this object, so the rows must not
// be used once it is gone.
void TOutputPageControl::build_general_page(SettingRows& rows) {
    // add_settings_page appends its tab, so the order in which the page builders run is the order
    // of the tabs. The grid it returns sits on a content widget held at the top left of the page's
    // scroller, so what is placed below keeps its own size when the window grows.
    QGridLayout* grid = add_settings_page(this, "Generial");
    // Unlike the members whose addresses go into the rows, this one is assigned at once, because
    // the lines below already size it and place it in the grid.
    OutputVideoFileEdit = make<QLineEdit>("OutputVideoFileEdit");
    // This widens the page's preferred size but not the window's minimum: the page's scroller
    // leaves the content's width out of its own minimum, so a narrower window scrolls the page
    // sideways.
    OutputVideoFileEdit->setMinimumWidth(420);
    add_edit_button(OutputVideoFileEdit, QStringLiteral("Choose the output file"));
    GotoFolderBtn = make<QPushButton>("GotoFolderBtn");
    GotoFolderBtn->setText(QStringLiteral("Go to folder"));
    grid->addWidget(make_label("Output Video File:"), 0, 0);
    // Columns 1 to 4 take in the gap column 2, so the edit crosses both halves of the page and the
    // button lands in column 5, the last one of the text half. The format row in row 1 gives the
    // same 4 in its place.
    grid->addWidget(OutputVideoFileEdit, 0, 1, 1, 4);
    grid->addWidget(GotoFolderBtn, 0, 5);

    // Left: the time settings and the size limit; right: the texts of the output file.
    QGridLayout* left = make_inner_grid();
    // Row 2, as row 1 belongs to the format row. The inner grid has no parent until addLayout
    // adopts it; left out, it would be owned by nobody and its contents would not appear on the
    // page. Being nested, its column widths do not depend on the file row above, except through
    // the total of columns 0 and 1.
    grid->addLayout(left, 2, 0, 1, 2);
    QGroupBox* time_group = make_group("Time");
    QGridLayout* time_grid = make_page_grid(time_group);
    // The group spans both columns of the left grid, which the time stamp and the size limit use
    // below it in rows 1 and 2.
    left->addWidget(time_group, 0, 0, 1, 2);
    // Rows 0 to 2 hold the group, the time stamp and the size limit. Row 3 stays empty and is the
    // only one with a stretch factor, so it takes the spare height when the texts beside it are
    // taller; without it the three rows would be spread apart.
    left->setRowStretch(3, 1);
    FullTimeCheckRadioBox = make<QRadioButton>("FullTimeCheckRadioBox");
    FullTimeCheckRadioBox->setText(QStringLiteral("Full Time"));
    // The start and duration rows name rows 0 and 1 of this same grid in their places, so the
    // button goes into row 2. A third time setting would have to move it.
    time_grid->addWidget(FullTimeCheckRadioBox, 2, 0);
    QGridLayout* texts = make_inner_grid();
    add_column_gap(grid, 2);
    // Columns 3 to 5 lie right of the gap and end under the folder button, so the texts may use
    // the button's width as well.
    grid->addLayout(texts, 2, 3, 1, 3);
    // The same device as in the left grid: the four texts fill rows 0 to 3 and the empty row 4
    // takes the spare height. A fifth text needs row 4 for itself and the stretch moved to row 5.
    texts->setRowStretch(4, 1);

    using P = TOutputPageControl;
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "format", .control = &VideoFormatComboBox, .name = "VideoFormatComboBox",
         .place = {grid, 1, 0, 4, Qt::AlignLeft}, .store = &P::VideoFormatComboBoxChange,
         .store_when = StoreWhen::picked_and_left, .contents = 36},
        {.rule = "start", .control = &StartTimeEdit, .name = "StartTimeEdit",
         .hint = "Set the start time to output video.", .place = {time_grid, 0, 0},
         .box = &StartTimeCheckBox, .box_name = "StartTimeCheckBox",
         .label_hint = "Set the start time offset", .store = &P::StartTimeEditExit,
         .make_edit = make_time_edit},
        {.rule = "duration", .control = &DurationTimeEdit, .name = "DurationTimeEdit",
         .hint = "Set the recording time.", .place = {time_grid, 1, 0},
         .box = &DurationCheckBox, .box_name = "DurationCheckBox",
         .store = &P::DurationTimeEditExit, .make_edit = make_time_edit},
        {.rule = "timestamp", .control = &TimeStampTimeEdit, .name = "TimeStampTimeEdit",
         .hint = "Set the timestamp of outputing file.", .place = {left, 1, 0, 1, Qt::AlignLeft},
         .store = &P::TimeStampTimeEditExit, .make_edit = make_date_time_edit},
        {.rule = "fs", .control = &FSSpinEdit, .name = "FSSpinEdit",
         .hint = "Set the limit file size(KB).", .place = {left, 2, 0, 1, Qt::AlignLeft},
         .box = &FSCheckBox, .box_name = "FSCheckBox", .store_by = StoreBy::boxed_int},
        {.rule = "title", .control = &TitileEdit, .name = "TitileEdit",
         .hint = "Set the title of outputing file.", .place = {texts, 0, 0},
         .store = &P::TitileEditExit, .min_width = 260},
        {.rule = "author", .control = &AuthorEdit, .name = "AuthorEdit",
         .hint = "Set the author of outputing file.", .place = {texts, 1, 0},
         .store = &P::AuthorEditExit, .min_width = 260},
        {.rule = "copyright", .control = &CopyrightEdit, .name = "CopyrightEdit",
         .hint = "Set the copyright of outputing file.", .place = {texts, 2, 0},
         .store = &P::CopyrightEditExit, .min_width = 260},
        {.rule = "comment", .control = &CommentEdit, .name = "CommentEdit",
         .hint = "Set the comment of outputing file.", .place = {texts, 3, 0},
         .store = &P::CommentEditExit, .min_width = 260},
    });
    // clang-format on
}

// Stacks three bands in a grid of two columns: the codec line, the bitrate and frame groups side
// by side, and the encoder group. Each row below gives either a store method or a store_by kind,
// never both. A box does not decide which: "minrate" has one and is stored as boxed_int, while
// "aspect" and "crf" have one and still name a method of their own.
void TOutputPageControl::build_video_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Video");
    // The codec line has more columns than the page's two. In a grid of its own it can have them
    // without splitting the columns that the groups below share.
    QGridLayout* top = make_inner_grid();
    // The line spans both group columns; the left alignment keeps it at its natural width instead
    // of pulling its controls apart over the whole span.
    grid->addLayout(top, 0, 0, 1, 2, Qt::AlignLeft);
    // The line runs as codec in columns 0 and 1, "vn" in 2, a gap in 3, target in 4 and 5, a gap
    // in 6 and pass from 7. A control added in the middle shifts the gap numbers and the places
    // after it together.
    add_column_gap(top, 3);
    add_column_gap(top, 6);

    QGroupBox* bitrate_group = make_group("Bitrate Setting");
    QGridLayout* bitrate = make_page_grid(bitrate_group);
    // The bitrate group has five rows and the frame group six. Aligned to the top, the shorter one
    // keeps its height and its rows stay close together; without the flag it would be stretched to
    // the height of its neighbour.
    grid->addWidget(bitrate_group, 1, 0, Qt::AlignTop);
    QGroupBox* frame_group = make_group("Frame Setting");
    QGridLayout* frame = make_page_grid(frame_group);
    // Only the pad row uses the second pair: the size starts in column 0 and the colour in column
    // 3, with this gap between them. "sameq" gives 5 in its place, which is the full width of
    // columns 0 to 4.
    add_column_gap(frame, 2);
    grid->addWidget(frame_group, 1, 1, Qt::AlignTop);
    QGroupBox* encoder_group = make_group("Encoder Setting");
    QGridLayout* encoder = make_page_grid(encoder_group);
    // Three pairs start at columns 0, 3 and 6, so the gaps are 2 and 5. The first line holds
    // "crf", "preset" and "deadline", the second "vprofile", "vlevel" and "10bit"; the last is a
    // lone check box and takes both columns of its pair.
    add_column_gap(encoder, 2);
    add_column_gap(encoder, 5);
    // Spans the two groups above, yet the alignment leaves it at its natural size, so its right
    // edge need not meet that of the frame group.
    grid->addWidget(encoder_group, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);

    using P = TOutputPageControl;
    // These are string literals, which live as long as the program, so the rows may keep the
    // pointers after this function has returned. A hint taken from a local string would be left
    // dangling there.
    const char* pass_hint = "select the pass number (1 or 2)";
    const char* target_hint = "Specify target file type";
    // The unit is part of what the user reads, and it is not the same for the whole group: the
    // rates are given in kbit/s, the "bufsize" row in kByte. A change of unit in how a value is
    // stored has to be made in its hint too.
    const char* bitrate_hint = "set video bitrate (in kbit/s).";
    // The rate and size combo boxes are editable and accept several notations, so what reaches
    // their store methods is text as typed and not necessarily an item of the list.
    const char* rate_hint = "Set frame rate (Hz value, fraction or abbreviation)";
    const char* size_hint = "set frame size (WxH or abbreviation)";
    const char* aspect_hint = "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)";
    const char* pad_hint = "Set pad band size (in pixels).";
    const char* pad_colour_hint = "set color of pad bands .";
    const char* crop_hint = "Set crop band size (in pixels).";
    const char* crf_hint = "Quality of H.264, HEVC, VP9 and AV1 (lower is better); off: bitrate";
    // The "preset", "deadline", "vprofile" and "vlevel" combo boxes are editable as well. Their
    // names and numbers differ from encoder to encoder, so the store methods have to expect typed
    // text that no list offers.
    const char* speed_hint = "Encoder speed preset (x264/x265 name, VP9 cpu-used, SVT-AV1 preset)";
    const char* profile_hint = "H.264 or HEVC profile";
    const char* level_hint = "H.264, HEVC or VP9 level";
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "vcodec", .control = &VideoCodecComboBox, .name = "VideoCodecComboBox",
         .hint = "force video codec ('copy' to copy stream).", .place = {top, 0, 0},
         .label_hint = "Force video codec ('copy' to copy stream).",
         .store = &P::VideoCodecComboBoxChange},
        {.rule = "vn", .control = &DVCheckBox, .name = "DVCheckBox", .place = {top, 0, 2},
         .store = &P::DVCheckBoxClick},
        {.rule = "target", .control = &TargetComboBox, .name = "TargetComboBox",
         .hint = target_hint, .place = {top, 0, 4}, .store = &P::TargetComboBoxChange},
        {.rule = "pass", .control = &PassSpinEdit, .name = "PassSpinEdit", .hint = pass_hint,
         .place = {top, 0, 7}, .store = &P::PassSpinEditEditExit},
        {.rule = "vbitrate", .control = &BitrateComboBox, .name = "BitrateComboBox",
         .hint = bitrate_hint, .place = {bitrate, 0, 0}, .store = &P::BitrateComboBoxExit,
         .editable = true, .contents = 8},
        {.rule = "minrate", .control = &MBSpinEdit, .name = "MBSpinEdit",
         .hint = "set min video bitrate tolerance (in kbit/s)", .place = {bitrate, 1, 0},
         .box = &MBCheckBox, .box_name = "MBCheckBox", .store_by = StoreBy::boxed_int},
        {.rule = "maxrate", .control = &MaxbrSpinEdit, .name = "MaxbrSpinEdit",
         .hint = "set max video bitrate tolerance (in kbit/s)", .place = {bitrate, 2, 0},
         .box = &MaxbrCheckBox, .box_name = "MaxbrCheckBox", .store_by = StoreBy::boxed_int},
        {.rule = "tolerance", .control = &ToleranceSpinEdit, .name = "ToleranceSpinEdit",
         .hint = "Set video bitrate tolerance (in kbit/s)", .place = {bitrate, 3, 0},
         .box = &ToleranceCheckBox, .box_name = "ToleranceCheckBox",
         .store_by = StoreBy::boxed_int},
        {.rule = "bufsize", .control = &BufSizeSpinEdit, .name = "BufSizeSpinEdit",
         .hint = "Set ratecontrol buffer size (in kByte).", .place = {bitrate, 4, 0},
         .box = &BufSizeCheckBox, .box_name = "BufSizeCheckBox", .store_by = StoreBy::boxed_int},
        {.rule = "rate", .control = &FrameRateComboBox, .name = "FrameRateComboBox",
         .hint = rate_hint, .place = {frame, 0, 0}, .store = &P::FrameRateComboBoxExit,
         .editable = true},
        {.rule = "size", .control = &FrameSizeComboBox, .name = "FrameSizeComboBox",
         .hint = size_hint, .place = {frame, 1, 0}, .store = &P::FrameSizeComboBoxExit,
         .editable = true, .contents = 24},
        {.rule = "aspect", .control = &AspectEdit, .name = "AspectEdit", .hint = aspect_hint,
         .place = {frame, 2, 0}, .box = &AspectCheckBox, .box_name = "AspectCheckBox",
         .store = &P::AspectEditExit},
        {.rule = "pad", .control = &PadEdit, .name = "PadEdit", .hint = pad_hint,
         .place = {frame, 3, 0}, .store = &P::PadEditExit},
        {.rule = "pad-color", .control = &PadColorComboBox, .name = "PadColorComboBox",
         .hint = pad_colour_hint, .place = {frame, 3, 3}, .store = &P::PadColorComboBoxChange},
        {.rule = "crop", .control = &CropEdit, .name = "CropEdit", .hint = crop_hint,
         .place = {frame, 4, 0}, .store = &P::CropEditExit},
        {.rule = "sameq", .control = &SQCheckBox, .name = "SQCheckBox", .place = {frame, 5, 0, 5},
         .store = &P::SQCheckBoxClick},
        {.rule = "crf", .control = &CRFSpinEdit, .name = "CRFSpinEdit", .hint = crf_hint,
         .place = {encoder, 0, 0}, .box = &CRFCheckBox, .box_name = "CRFCheckBox",
         .store = &P::CRFSpinEditEditExit},
        {.rule = "preset", .control = &SpeedComboBox, .name = "SpeedComboBox",
         .hint = speed_hint, .place = {encoder, 0, 3}, .store = &P::SpeedComboBoxExit,
         .editable = true, .contents = 9},
        {.rule = "deadline", .control = &DeadlineComboBox, .name = "DeadlineComboBox",
         .hint = "VP9 deadline", .place = {encoder, 0, 6}, .store = &P::DeadlineComboBoxExit,
         .editable = true, .contents = 8},
        {.rule = "vprofile", .control = &VideoProfileComboBox, .name = "VideoProfileComboBox",
         .hint = profile_hint, .place = {encoder, 1, 0}, .store = &P::VideoProfileComboBoxExit,
         .editable = true, .contents = 8},
        {.rule = "vlevel", .control = &LevelComboBox, .name = "LevelComboBox",
         .hint = level_hint, .place = {encoder, 1, 3}, .store = &P::LevelComboBoxExit,
         .editable = true, .contents = 4},
        {.rule = "10bit", .control = &TenBitCheckBox, .name = "TenBitCheckBox",
         .hint = "10-bit pictures where the encoder has them", .place = {encoder, 1, 6, 2},
         .store = &P::TenBitCheckBoxClick},
    });
    // clang-format on
}

// The place puts a control into the grid, not its position in the list: "an" comes second below
// but sits in row 3, under codec, bitrate and quality in rows 0 to 2. The three editable combo
// boxes store through an Exit method, the codec list, which is not editable, through a Change
// method.
void TOutputPageControl::build_audio_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Audio");
    // The left pair is columns 0 and 1, the right one, with sample rate, channels and volume,
    // starts at column 3. There is no group here, so all the rows share this one grid and its
    // column widths.
    add_column_gap(grid, 2);

    using P = TOutputPageControl;
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "acodec", .control = &AudioComboBox, .name = "AudioComboBox",
         .place = {grid, 0, 0}, .label_hint = "Force audio codec ('copy' to copy stream).",
         .store = &P::AudioComboBoxChange},
        {.rule = "an", .control = &DACheckBox, .name = "DACheckBox", .place = {grid, 3, 0, 2},
         .store = &P::DACheckBoxClick},
        {.rule = "abitrate", .control = &AudioBitrateComboBox, .name = "AudioBitrateComboBox",
         .hint = "set audio bitrate (in kbit/s).", .place = {grid, 1, 0},
         .store = &P::AudioBitrateComboBoxExit, .editable = true},
        {.rule = "aquality", .control = &QualitySpinEdit, .name = "QualitySpinEdit",
         .hint = "Set audio quality (codec-specific)", .place = {grid, 2, 0, 1, Qt::AlignLeft},
         .box = &QualityCheckBox, .box_name = "QualityCheckBox",
         .store = &P::QualitySpinEditEditExit},
        {.rule = "ar", .control = &SampleRateComboBox, .name = "SampleRateComboBox",
         .hint = "set audio sampling rate (in Hz)", .place = {grid, 0, 3},
         .store = &P::SampleRateComboBoxExit, .editable = true},
        {.rule = "ac", .control = &ChannelComboBox, .name = "ChannelComboBox",
         .place = {grid, 1, 3}, .label_hint = "set number of audio channels",
         .store = &P::ChannelComboBoxExit, .editable = true},
        {.rule = "volume", .control = &VolumeSpinEdit, .name = "VolumeSpinEdit",
         .hint = "change audio volume (256=normal)", .place = {grid, 2, 3, 1, Qt::AlignLeft},
         .store = &P::VolumeSpinEditEditExit},
    });
    // clang-format on
}

// Single settings fill rows 0 to 3 in two column pairs, and the groups of limits stand below them
// in row 4. The groups must exist before the rows are listed, because the rows copy the pointers
// to the groups' grids into their places.
void TOutputPageControl::build_advanced_video_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Advance Video");
    add_column_gap(grid, 2);
    // Three groups of a maximum and a minimum side by side below.
    const auto limits_group = [&](const char* title, int column) {
        QGroupBox* group = make_group(title);
        // Row 4 is the first free one under the single settings, which use rows 0 to 3 in both
        // pairs. A fifth setting in either pair needs a larger number here, or it would share a
        // cell with a group. The two columns match a label and its control, so each group lines up
        // with the pair above it.
        grid->addWidget(group, 4, column, 1, 2, Qt::AlignTop);
        // The caller gets the grid inside the group, not the page's. That is why all three groups
        // can put their maximum in row 0 and their minimum in row 1 of column 0 without meeting
        // each other.
        return make_page_grid(group);
    };
    // The column given is the first of a pair: 0 and 3 lie under the single settings, 6 under none
    // of them.
    QGridLayout* scale = limits_group("Quantiser Scale", 0);
    QGridLayout* lagrange = limits_group("Lagrange Factor ", 3);
    // Needed for the third group alone: columns 6 and 7 hold no single setting, so the gap at 2 is
    // enough for the rows above.
    add_column_gap(grid, 5);
    QGridLayout* macroblock = limits_group("Macroblock Quantiser Scale ", 6);

    using P = TOutputPageControl;
    // The "gop" row is the only one of this page stored as boxed_int. "pix-fmt" and "squish" have
    // a box too but go through their own methods, so giving them the common kind would bypass
    // whatever those methods do.
    const char* gop_hint = "Set the group of picture size.";
    const char* squish_hint = "How to keep quantiser between qmin and qmax.";
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "intra", .control = &IntraFrameCheckBox, .name = "IntraFrameCheckBox",
         .place = {grid, 0, 0, 2}, .store = &P::IntraFrameCheckBoxClick},
        {.rule = "pix-fmt", .control = &PFComboBox, .name = "PFComboBox",
         .hint = "Set pixel format", .place = {grid, 1, 0}, .box = &PFCheckBox,
         .box_name = "PFCheckBox", .label_hint = "Set pixel format.",
         .store = &P::PFComboBoxChange},
        {.rule = "gop", .control = &GOPSpinEdit, .name = "GOPSpinEdit", .hint = gop_hint,
         .place = {grid, 2, 0}, .box = &GOPCheckBox, .box_name = "GOPCheckBox",
         .store_by = StoreBy::boxed_int},
        {.rule = "squish", .control = &SquishSpinEdit, .name = "SquishSpinEdit",
         .hint = squish_hint, .place = {grid, 3, 0}, .box = &SquishCheckBox,
         .box_name = "SquishCheckBox", .store = &P::SquishSpinEditEditExit},
        {.rule = "qmax", .control = &MaxScaleSpinEdit, .name = "MaxScaleSpinEdit",
         .hint = "Max video quantiser scale (VBR).", .place = {scale, 0, 0},
         .store = &P::MaxScaleSpinEditEditExit},
        {.rule = "qmin", .control = &MinScaleSpinEdit, .name = "MinScaleSpinEdit",
         .hint = "min video quantiser scale (VBR).", .place = {scale, 1, 0},
         .store = &P::MinScaleSpinEditEditExit},
        {.rule = "qscale", .control = &ScaleSpinEdit, .name = "ScaleSpinEdit",
         .hint = "Use fixed video quantiser scale (VBR).", .place = {grid, 0, 3},
         .store = &P::ScaleSpinEditEditExit},
        {.rule = "qdiff", .control = &MaxDiffSpinEdit, .name = "MaxDiffSpinEdit",
         .hint = "Max difference between the quantiser scale (VBR).", .place = {grid, 1, 3},
         .store = &P::MaxDiffSpinEditEditExit},
        {.rule = "qblur", .control = &BlurSpinEdit, .name = "BlurSpinEdit",
         .hint = "Video quantiser scale blur (VBR).", .place = {grid, 2, 3},
         .store = &P::BlurSpinEditEditExit},
        {.rule = "qcomp", .control = &CompressionSpinEdit, .name = "CompressionSpinEdit",
         .hint = "Video quantiser scale compression (VBR).", .place = {grid, 3, 3},
         .store = &P::CompressionSpinEditEditExit},
        {.rule = "lmax", .control = &MaxLFSpinEdit, .name = "MaxLFSpinEdit",
         .hint = "Max video lagrange factor (VBR).", .place = {lagrange, 0, 0},
         .store = &P::MaxLFSpinEditEditExit},
        {.rule = "lmin", .control = &MinLFSpinEdit, .name = "MinLFSpinEdit",
         .hint = "Min video lagrange factor (VBR)", .place = {lagrange, 1, 0},
         .store = &P::MinLFSpinEditEditExit},
        {.rule = "mblmax", .control = &MaxMQSSpinEdit, .name = "MaxMQSSpinEdit",
         .hint = "Max macroblock quantiser scale (VBR).", .place = {macroblock, 0, 0},
         .store = &P::MaxMQSSpinEditEditExit},
        {.rule = "mblmin", .control = &MinMQSSpinEdit, .name = "MinMQSSpinEdit",
         .hint = "Min macroblock quantiser scale (VBR).", .place = {macroblock, 1, 0},
         .store = &P::MinMQSSpinEditEditExit},
    });
    // clang-format on
}

// Fills three column pairs of one grid, starting at columns 0, 3 and 6: eight rows in the first,
// eight in the second and four in the third. All the rows of the second pair have a box, and all
// but "bframes" come from the helper below.
void TOutputPageControl::build_codec1_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Codec 1");
    // The gap columns lie between the pairs: 0 and 1, gap 2, 3 and 4, gap 5, then 6 and 7.
    add_column_gap(grid, 2);
    add_column_gap(grid, 5);

    using P = TOutputPageControl;
    // A spin behind a box, stored by its rule alone, in the middle column.
    const auto boxed = [grid](const char* rule, TKIVOSpinEdit** spin, const char* name,
                              QCheckBox** box, const char* box_name, const char* hint, int row) {
        // Fixes what these rows have in common: column 3, a box and the boxed_int kind, leaving
        // the caller the rule, the two members with their names, the hint and the row. "bframes"
        // is written out in full at row 4 because it names a store method, for which there is no
        // parameter here. Designated initialisers have to follow the order in which
        // SettingControls declares its members, so a field added here must be put at its right
        // place among the others.
        return SettingControls{.rule = rule,
                               .control = spin,
                               .name = name,
                               .hint = hint,
                               .place = {grid, row, 3},
                               .box = box,
                               .box_name = box_name,
                               .store_by = StoreBy::boxed_int};
    };
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "complexity", .control = &ComplexitySpinEdit, .name = "ComplexitySpinEdit",
         .hint = "initial complexity for 1-pass encoding.", .place = {grid, 0, 0},
         .store = &P::ComplexitySpinEditEditExit},
        {.rule = "b-qfactor", .control = &BQFactorSpinEdit, .name = "BQFactorSpinEdit",
         .hint = "qp factor between p and b frames", .place = {grid, 1, 0},
         .store = &P::BQFactorSpinEditEditExit},
        {.rule = "i-qfactor", .control = &IQFactorSpinEdit, .name = "IQFactorSpinEdit",
         .hint = "qp factor between p and i frames", .place = {grid, 2, 0},
         .store = &P::IQFactorSpinEditEditExit},
        {.rule = "b-qoffset", .control = &BQOffsetSpinEdit, .name = "BQOffsetSpinEdit",
         .hint = "qp offset between p and b frames", .place = {grid, 3, 0},
         .store = &P::BQOffsetSpinEditEditExit},
        {.rule = "i-qoffset", .control = &IQOffsetSpinEdit, .name = "IQOffsetSpinEdit",
         .hint = "qp offset between p and i frames", .place = {grid, 4, 0},
         .store = &P::IQOffsetSpinEditEditExit},
        {.rule = "rc-eq", .control = &RCEQEdit, .name = "RCEQEdit",
         .hint = "set rate control equation", .place = {grid, 5, 0}, .store = &P::RCEQEditExit},
        {.rule = "deinterlace", .control = &DeinterlaceCheckBox, .name = "DeinterlaceCheckBox",
         .hint = "deinterlace pictures", .place = {grid, 6, 0, 2},
         .store = &P::DeinterlaceCheckBoxClick},
        {.rule = "psnr", .control = &CalcPSNRCheckBox, .name = "CalcPSNRCheckBox",
         .hint = "calculate PSNR of compressed frames", .place = {grid, 7, 0, 2},
         .store = &P::CalcPSNRCheckBoxClick},
        boxed("ibias", &IBiasSpinEdit, "IBiasSpinEdit", &IBiasCheckBox, "IBiasCheckBox",
              "intra quant bias", 0),
        boxed("pbias", &PBiasSpinEdit, "PBiasSpinEdit", &PBiasCheckBox, "PBiasCheckBox",
              "inter quant bias", 1),
        boxed("me-threshold", &METhresholdSpinEdit, "METhresholdSpinEdit", &METhresholdCheckBox,
              "METhresholdCheckBox", "motion estimaton threshold", 2),
        boxed("mb-threshold", &MBThresholdSpinEdit, "MBThresholdSpinEdit", &MBThresholdCheckBox,
              "MBThresholdCheckBox", "macroblock threshold", 3),
        {.rule = "bframes", .control = &BFramesSpinEdit, .name = "BFramesSpinEdit",
         .hint = "Use 'frames' B frames", .place = {grid, 4, 3}, .box = &BFramesCheckBox,
         .box_name = "BFramesCheckBox", .store = &P::BFramesSpinEditEditExit},
        boxed("preme", &PreMESpinEdit, "PreMESpinEdit", &PreMECheckBox, "PreMECheckBox",
              "pre motion estimation", 5),
        boxed("sc-threshold", &SCThresholdSpinEdit, "SCThresholdSpinEdit", &SCThresholdCheckBox,
              "SCThresholdCheckBox", "scene change threshold.", 6),
        boxed("me-range", &MERangeSpinEdit, "MERangeSpinEdit", &MERangeCheckBox,
              "MERangeCheckBox", "Limit motion vectors range (1023 for DivX player).", 7),
        {.rule = "me", .control = &MEComboBox, .name = "MEComboBox",
         .hint = "set motion estimation method", .place = {grid, 0, 6},
         .store = &P::MEComboBoxExit, .store_when = StoreWhen::left, .contents = 8},
        {.rule = "rc-override", .control = &RCOverrideEdit, .name = "RCOverrideEdit",
         .hint = "rate control override for specific intervals", .place = {grid, 1, 6},
         .box = &RCOverrideCheckBox, .box_name = "RCOverrideCheckBox",
         .store = &P::RCOverrideEditExit, .min_width = 160},
        {.rule = "intra-matrix", .control = &IntrMaxtrixEdit, .name = "IntrMaxtrixEdit",
         .hint = "specify intra matrix coeffs.", .place = {grid, 2, 6},
         .box = &IntrMaxtrixCheckBox, .box_name = "IntrMaxtrixCheckBox",
         .store = &P::IntrMaxtrixEditExit, .min_width = 160},
        {.rule = "inter-matrix", .control = &InterMatrixEdit, .name = "InterMatrixEdit",
         .hint = "specify inter matrix coeffs", .place = {grid, 3, 6},
         .box = &InterMatrixCheckBox, .box_name = "InterMatrixCheckBox",
         .store = &P::InterMatrixEditExit, .min_width = 160},
    });
    // clang-format on
}

// Two pairs of settings take rows 0 to 2, and a group of check boxes lies below them. The rows are
// appended in two steps, the listed ones first and then one for each entry of the flag table.
void TOutputPageControl::build_codec2_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Codec 2");
    add_column_gap(grid, 2);
    QGroupBox* flags = make_group("");
    // The flags get a grid of their own, so their four equal-ranking columns are independent of
    // the label, control and gap columns of the page.
    QGridLayout* flag_grid = make_page_grid(flags);
    // Row 3 is the first one under the settings, and five columns are the whole width of the page:
    // the pair 0 and 1, the gap 2 and the pair 3 and 4.
    grid->addWidget(flags, 3, 0, 1, 5);

    using P = TOutputPageControl;
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "dc-precision", .control = &DCSpinEdit, .name = "DCSpinEdit",
         .hint = "intra dc precision.", .place = {grid, 0, 0}, .store = &P::DCSpinEditEditExit},
        {.rule = "mepc", .control = &MEPCSpinEdit, .name = "MEPCSpinEdit",
         .hint = "Motion estimation bitrate penalty compensation.", .place = {grid, 1, 0},
         .label_hint = nullptr, .store = &P::MEPCSpinEditEditExit},
        {.rule = "gen-pts", .control = &GPTSCheckBox, .name = "GPTSCheckBox",
         .place = {grid, 2, 0, 2}, .store = &P::GPTSCheckBoxClick},
        {.rule = "skip-threshold", .control = &SkipThresholdSpinEdit,
         .name = "SkipThresholdSpinEdit", .hint = "frame skip threshold.", .place = {grid, 0, 3},
         .box = &SkipThresholdCheckBox, .box_name = "SkipThresholdCheckBox",
         .store_by = StoreBy::boxed_int},
        {.rule = "skip-factor", .control = &SkipFactorSpinEdit, .name = "SkipFactorSpinEdit",
         .place = {grid, 1, 3}, .box = &SkipFactorCheckBox, .box_name = "SkipFactorCheckBox",
         .label_hint = "frame skip factor.", .store_by = StoreBy::boxed_int},
        {.rule = "skip-exp", .control = &SkipExpSpinEdit, .name = "SkipExpSpinEdit",
         .hint = "frame skip exponent.", .place = {grid, 2, 3}, .box = &SkipExpCheckBox,
         .box_name = "SkipExpCheckBox", .store_by = StoreBy::boxed_int},
    });
    // clang-format on

    // The flags of the codec, four to a line.
    const struct {
        // The key that ties the row to its rule. The table holds no label text because the label
        // comes from the rule.
        const char* rule;
        // The check box is itself the control of the setting, so it goes into the row's control
        // and not into its box, which is for a check box in front of another control.
        QCheckBox** box;
        const char* name;
        const char* hint;
    } flag_rows[] = {
        {"aiv", &AIVCheckBox, "AIVCheckBox", "Enable h263+ alternative inter vlc."},
        {"aic", &AICCheckBox, "AICCheckBox", "Enable h263+ advanced intra coding."},
        {"cbp", &CBPCheckBox, "CBPCheckBox", "Enable rate distortion optimization for cbp."},
        {"umv", &UMVCheckBox, "UMVCheckBox", "Enable unlimited motion vectors(H263+)."},
        {"qprd", &QPRDCheckBox, "QPRDCheckBox",
         "use rate distortion optimization for qp selection."},
        {"slice", &SliceCheckBox, "SliceCheckBox", "Enable Slice structure mode(h263+)"},
        {"ilme", &ILMECheckBox, "ILMECheckBox", "interlaced motion estimation"},
        {"alt", &ALTCheckBox, "ALTCheckBox", "Enable alternate scantable (mpeg2/mpeg4)"},
        {"mv4", &MV4CheckBox, "MV4CheckBox", "Enable four motion vector by macroblock (MPEG4)"},
        {"obmc", &OBMCCheckBox, "OBMCCheckBox", "use overlapped block motion compensation (h263+)"},
        {"qpel", &QPELCheckBox, "QPELCheckBox", "Enable 1/4 pel motion compensation."},
        {"loop", &LOOPCheckBox, "LOOPCheckBox", "Enable loop filter."},
        {"gmc", &GMCCheckBox, "GMCCheckBox", "Enable GMC."},
        {"part", &PARTCheckBox, "PARTCheckBox", "Enable data partitioning"},
        {"mv0", &MV0CheckBox, "MV0CheckBox", "Always try a mb with mv=<0,0>"},
        {"scan-offset", &ScanOffsetCheckBox, "ScanOffsetCheckBox",
         "Will reserve space for svcd scan offset user data."},
        {"cgop", &CGOPCheckBox, "CGOPCheckBox", "Closed GOP."},
        {"trell", &TRELLCheckBox, "TRELLCheckBox", "Use trellis quantization"},
    };
    // With 18 flags in the table, four to a line give four full lines and a fifth with two boxes.
    constexpr int flag_columns = 4;
    // Counts the entries and is the only source of the positions: a flag put into the middle of
    // the table moves all the later ones by one cell, and a flag added at the end moves none.
    int index = 0;
    for (const auto& flag : flag_rows) {
        rows.push_back({.rule = flag.rule,
                        .control = flag.box,
                        .name = flag.name,
                        .hint = flag.hint,
                        .place = {flag_grid, index / flag_columns, index % flag_columns},
                        .store_by = StoreBy::flag_option});
        // Advanced after the row is added, so that the first flag gets index 0 and the top left
        // cell.
        ++index;
    }
}

// Lays out 17 options behind boxes column by column from a table, then adds two plain check boxes
// under them. Positions are counted and not written in the table, so the order of the entries
// alone decides where an option appears.
void TOutputPageControl::build_codec3_page(SettingRows& rows) {
    QGridLayout* grid = add_settings_page(this, "Codec 3");

    // Options of the codec behind a box, six to a column.
    const struct {
        const char* rule;
        // Holds the address of a member in the same form as the row's control, which takes edits,
        // combo boxes, spins and check boxes alike, so the loop can pass it on without knowing the
        // class of the control.
        ControlSlot spin;
        const char* spin_name;
        // Here the box is a second control beside the spin, unlike the flag table of the page
        // before, where the box is the whole setting. That is why these rows fill both control and
        // box and use valued_option instead of flag_option.
        QCheckBox** box;
        const char* box_name;
        const char* hint;
    } option_rows[] = {
        {"cmp", &CMPSpinEdit, "CMPSpinEdit", &CMPCheckBox, "CMPCheckBox",
         "full pel me compare function"},
        {"subcmp", &SUBCMPSpinEdit, "SUBCMPSpinEdit", &SUBCMPCheckBox, "SUBCMPCheckBox",
         "sub pel me compare function"},
        {"mbcmp", &MBCMPSpinEdit, "MBCMPSpinEdit", &MBCMPCheckBox, "MBCMPCheckBox",
         "Macroblock compare function"},
        {"ildctcmp", &ILDCTCMPSpinEdit, "ILDCTCMPSpinEdit", &ILDCTCMPCheckBox, "ILDCTCMPCheckBox",
         "Interlaced dct compare function"},
        {"nssew", &NSSEWSpinEdit, "NSSEWSpinEdit", &NSSEWCheckBox, "NSSEWCheckBox", "nsse weight"},
        {"precmp", &PRECMPSpinEdit, "PRECMPSpinEdit", &PRECMPCheckBox, "PRECMPCheckBox",
         "pre motion estimation compare function"},
        {"lumi-mask", &LUMIMaskSpinEdit, "LUMIMaskSpinEdit", &LUMIMaskCheckBox, "LUMIMaskCheckBox",
         "lumimasking"},
        {"tcplx-mask", &TCPLXMaskSpinEdit, "TCPLXMaskSpinEdit", &TCPLXMaskCheckBox,
         "TCPLXMaskCheckBox", "temporal complexity masking"},
        {"scplx-mask", &SCPLXMaskSpinEdit, "SCPLXMaskSpinEdit", &SCPLXMaskCheckBox,
         "SCPLXMaskCheckBox", "spatial complexity masking"},
        {"p-mask", &PMaskSpinEdit, "PMaskSpinEdit", &PMaskCheckBox, "PMaskCheckBox",
         "inter masking"},
        {"dark-mask", &DarkMaskSpinEdit, "DarkMaskSpinEdit", &DarkMaskCheckBox, "DarkMaskCheckBox",
         "darkness masking"},
        {"error-rate", &ErrorRateSpinEdit, "ErrorRateSpinEdit", &ErrorRateCheckBox,
         "ErrorRateCheckBox", "Error rate"},
        {"qns", &QNSSpinEdit, "QNSSpinEdit", &QNSCheckBox, "QNSCheckBox",
         "Quantizer noise shaping"},
        {"error-resilience", &ErrorResilienceSpinEdit, "ErrorResilienceSpinEdit",
         &ErrorResilienceCheckBox, "ErrorResilienceCheckBox", "Error resilience"},
        {"error-concealment", &ErrorConcealmentSpinEdit, "ErrorConcealmentSpinEdit",
         &ErrorConcealmentCheckBox, "ErrorConcealmentCheckBox", "Error concealment"},
        {"dct", &DCTALGOSpinEdit, "DCTALGOSpinEdit", &DCTALGOCheckBox, "DCTALGOCheckBox",
         "DCT algo"},
        {"idct", &IDCTALGOSpinEdit, "IDCTALGOSpinEdit", &IDCTALGOCheckBox, "IDCTALGOCheckBox",
         "IDCT algo"},
    };
    // Also the row of the two check boxes at the end: the options use rows 0 to 5, so row 6 is the
    // first free one in each column. A change of this number moves them along. With 5, for
    // instance, the 17 options would need a fourth pair at column 9, and the boxes would go to row
    // 5.
    constexpr int rows_per_column = 6;
    int index = 0;
    for (const auto& option : option_rows) {
        // Each pair takes three columns: label, control and the gap after it. The integer division
        // gives 0 for indexes 0 to 5, 1 for 6 to 11 and 2 for 12 to 16, so the pairs start at
        // columns 0, 3 and 6.
        const int column = (index / rows_per_column) * 3;
        // The gap lies just left of a pair, so 3 gives column 2 and 6 gives column 5. The first
        // pair has none, and without the test it would ask for column -1. The call is repeated for
        // each option of a pair, which does no harm as it sets the same width again.
        if (column > 0)
            add_column_gap(grid, column - 1);
        // The remainder is the row within the pair: "lumi-mask" with index 6 starts the second
        // pair at row 0, column 3, and "idct" with index 16 ends the table at row 4, column 6. The
        // third pair therefore holds five options and leaves its row 5 empty.
        rows.push_back({.rule = option.rule,
                        .control = option.spin,
                        .name = option.spin_name,
                        .hint = option.hint,
                        .place = {grid, index % rows_per_column, column},
                        .box = option.box,
                        .box_name = option.box_name,
                        .store_by = StoreBy::valued_option});
        // Must stay the last step of the loop, as both the column and the row above are worked out
        // from the index of the current option.
        ++index;
    }
    // clang-format off
    rows.insert(rows.end(), {
        {.rule = "vlc", .control = &VLCCheckBox, .name = "VLCCheckBox",
         .hint = "Enable variable length coder / huffman coder.",
         .place = {grid, rows_per_column, 0, 2}, .store_by = StoreBy::flag_option},
        {.rule = "arithmetic-coder", .control = &ACCheckBox, .name = "ACCheckBox",
         .hint = "Enable arithmetic coder.", .place = {grid, rows_per_column, 3, 2},
         .store_by = StoreBy::flag_option},
    });
    // clang-format on
}
