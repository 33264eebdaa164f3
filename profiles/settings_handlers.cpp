// The way back from the pages into the job: every control hands its value to the rule of
// its setting (settings_rules.h), which checks and stores it; the pages show the refusal.

#include "KIVOVideoRectForm.h"
#include "encoder_setting_rules.h"
#include "option_parsers.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_message.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>

namespace {

SettingValue text_of(const QString& text, bool on = true) {
    return {on, text.toStdString(), 0.0};
}

SettingValue number_of(double number, bool on = true) {
    return {on, {}, number};
}

// What a list-only combo box holds: the selected line's text, or none.
SettingValue line_of(const QComboBox* combo, bool on = true) {
    return text_of(combo->currentIndex() >= 0 ? combo->currentText() : QString(), on);
}

double spin_number(const QAbstractSpinBox* spin) {
    if (const auto* float_spin = qobject_cast<const TKIVOFloatSpinEdit*>(spin))
        return float_spin->value();
    return qobject_cast<const TKIVOSpinEdit*>(spin)->value();
}

} // namespace

void TOutputPageControl::connect_handlers() {
    // Boxes in front of a setting.
    add_box(StartTimeCheckBox, StartTimeEdit, [this] { StartTimeEditExit(); });
    add_box(DurationCheckBox, DurationTimeEdit, [this] { DurationTimeEditExit(); });
    add_box(AspectCheckBox, AspectEdit, [this] { AspectEditExit(); });
    add_box(QualityCheckBox, QualitySpinEdit, [this] { QualitySpinEditEditExit(); });
    add_box(PFCheckBox, PFComboBox, [this] { PFComboBoxChange(); });
    add_box(SquishCheckBox, SquishSpinEdit, [this] { SquishSpinEditEditExit(); });
    add_box(RCOverrideCheckBox, RCOverrideEdit, [this] { RCOverrideEditExit(); });
    add_box(IntrMaxtrixCheckBox, IntrMaxtrixEdit, [this] { IntrMaxtrixEditExit(); });
    add_box(InterMatrixCheckBox, InterMatrixEdit, [this] { InterMatrixEditExit(); });
    add_box(BFramesCheckBox, BFramesSpinEdit, [this] { BFramesSpinEditEditExit(); });
    add_box(CRFCheckBox, CRFSpinEdit, [this] { CRFSpinEditEditExit(); });

    add_boxed_int(FSCheckBox, FSSpinEdit, "fs");
    add_boxed_int(MBCheckBox, MBSpinEdit, "minrate");
    add_boxed_int(MaxbrCheckBox, MaxbrSpinEdit, "maxrate");
    add_boxed_int(ToleranceCheckBox, ToleranceSpinEdit, "tolerance");
    add_boxed_int(BufSizeCheckBox, BufSizeSpinEdit, "bufsize");
    add_boxed_int(GOPCheckBox, GOPSpinEdit, "gop");
    add_boxed_int(IBiasCheckBox, IBiasSpinEdit, "ibias");
    add_boxed_int(PBiasCheckBox, PBiasSpinEdit, "pbias");
    add_boxed_int(METhresholdCheckBox, METhresholdSpinEdit, "me-threshold");
    add_boxed_int(MBThresholdCheckBox, MBThresholdSpinEdit, "mb-threshold");
    add_boxed_int(PreMECheckBox, PreMESpinEdit, "preme");
    add_boxed_int(SCThresholdCheckBox, SCThresholdSpinEdit, "sc-threshold");
    add_boxed_int(MERangeCheckBox, MERangeSpinEdit, "me-range");
    add_boxed_int(SkipThresholdCheckBox, SkipThresholdSpinEdit, "skip-threshold");
    add_boxed_int(SkipFactorCheckBox, SkipFactorSpinEdit, "skip-factor");
    add_boxed_int(SkipExpCheckBox, SkipExpSpinEdit, "skip-exp");
    // A spin behind a box stores when the box is clicked and when the spin is left.
    const auto add_boxed_spin = [this](QAbstractButton* box, QAbstractSpinBox* spin,
                                       const std::function<void()>& store) {
        add_box(box, spin, store);
        on_spin_exit(spin, store);
    };
    for (std::size_t i = 0; i < boxed_ints_.size(); ++i)
        add_boxed_spin(boxed_ints_[i].box, boxed_ints_[i].spin,
                       [this, i] { store_boxed_int(boxed_ints_[i]); });
    for (std::size_t i = 0; i < valued_options_.size(); ++i)
        add_boxed_spin(valued_options_[i].box, valued_options_[i].spin,
                       [this, i] { store_valued_option(valued_options_[i]); });
    for (std::size_t i = 0; i < box_partners_.size(); ++i) {
        if (box_partners_[i].box == DurationCheckBox)
            continue; // a radio box: both of its group run the same handler
        connect(box_partners_[i].box, &QAbstractButton::toggled, this,
                [this, i] { box_click(box_partners_[i]); });
    }
    for (QRadioButton* radio : {DurationCheckBox, FullTimeCheckRadioBox})
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                DurationCheckBoxClick();
        });
    for (std::size_t i = 0; i < flag_options_.size(); ++i)
        connect(flag_options_[i].box, &QCheckBox::toggled, this,
                [this, i] { store_flag_option(flag_options_[i]); });

    using Pages = TOutputPageControl;
    using Handler = void (TOutputPageControl::*)();
    // Plain check boxes.
    for (const auto& [box, handler] : std::initializer_list<std::pair<QCheckBox*, Handler>>{
             {DVCheckBox, &Pages::DVCheckBoxClick},
             {SQCheckBox, &Pages::SQCheckBoxClick},
             {DACheckBox, &Pages::DACheckBoxClick},
             {IntraFrameCheckBox, &Pages::IntraFrameCheckBoxClick},
             {DeinterlaceCheckBox, &Pages::DeinterlaceCheckBoxClick},
             {CalcPSNRCheckBox, &Pages::CalcPSNRCheckBoxClick},
             {GPTSCheckBox, &Pages::GPTSCheckBoxClick},
             {TenBitCheckBox, &Pages::TenBitCheckBoxClick},
         })
        connect(box, &QCheckBox::toggled, this, handler);

    // Lists that store when their selection changes.
    for (const auto& [list, handler] : std::initializer_list<std::pair<QComboBox*, Handler>>{
             {VideoFormatComboBox, &Pages::VideoFormatComboBoxChange},
             {VideoCodecComboBox, &Pages::VideoCodecComboBoxChange},
             {AudioComboBox, &Pages::AudioComboBoxChange},
             {TargetComboBox, &Pages::TargetComboBoxChange},
             {PFComboBox, &Pages::PFComboBoxChange},
             {PadColorComboBox, &Pages::PadColorComboBoxChange},
         })
        connect(list, &QComboBox::currentIndexChanged, this, handler);

    // Controls that store when they are left.
    on_exit(OutputVideoFileEdit, [this] { OutputVideoFileEditExit(); });
    on_exit(VideoFormatComboBox, [this] { VideoFormatComboBoxExit(); });
    on_exit(StartTimeEdit, [this] { StartTimeEditExit(); });
    on_exit(DurationTimeEdit, [this] { DurationTimeEditExit(); });
    on_exit(TimeStampTimeEdit, [this] { TimeStampTimeEditExit(); });
    on_exit(TitileEdit, [this] { TitileEditExit(); });
    on_exit(AuthorEdit, [this] { AuthorEditExit(); });
    on_exit(CopyrightEdit, [this] { CopyrightEditExit(); });
    on_exit(CommentEdit, [this] { CommentEditExit(); });
    on_exit(BitrateComboBox, [this] { BitrateComboBoxExit(); });
    on_exit(FrameRateComboBox, [this] { FrameRateComboBoxExit(); });
    on_exit(FrameSizeComboBox, [this] { FrameSizeComboBoxExit(); });
    on_exit(AspectEdit, [this] { AspectEditExit(); });
    on_exit(PadEdit, [this] { PadEditExit(); });
    on_exit(CropEdit, [this] { CropEditExit(); });
    on_exit(AudioBitrateComboBox, [this] { AudioBitrateComboBoxExit(); });
    on_exit(SampleRateComboBox, [this] { SampleRateComboBoxExit(); });
    on_exit(ChannelComboBox, [this] { ChannelComboBoxExit(); });
    on_exit(RCEQEdit, [this] { RCEQEditExit(); });
    on_exit(RCOverrideEdit, [this] { RCOverrideEditExit(); });
    on_exit(IntrMaxtrixEdit, [this] { IntrMaxtrixEditExit(); });
    on_exit(InterMatrixEdit, [this] { InterMatrixEditExit(); });
    on_exit(MEComboBox, [this] { MEComboBoxExit(); });
    on_exit(SpeedComboBox, [this] { SpeedComboBoxExit(); });
    on_exit(DeadlineComboBox, [this] { DeadlineComboBoxExit(); });
    on_exit(VideoProfileComboBox, [this] { VideoProfileComboBoxExit(); });
    on_exit(LevelComboBox, [this] { LevelComboBoxExit(); });

    on_spin_exit(PassSpinEdit, [this] { PassSpinEditEditExit(); });
    on_spin_exit(QualitySpinEdit, [this] { QualitySpinEditEditExit(); });
    on_spin_exit(VolumeSpinEdit, [this] { VolumeSpinEditEditExit(); });
    on_spin_exit(SquishSpinEdit, [this] { SquishSpinEditEditExit(); });
    on_spin_exit(MaxScaleSpinEdit, [this] { MaxScaleSpinEditEditExit(); });
    on_spin_exit(MinScaleSpinEdit, [this] { MinScaleSpinEditEditExit(); });
    on_spin_exit(ScaleSpinEdit, [this] { ScaleSpinEditEditExit(); });
    on_spin_exit(MaxDiffSpinEdit, [this] { MaxDiffSpinEditEditExit(); });
    on_spin_exit(BlurSpinEdit, [this] { BlurSpinEditEditExit(); });
    on_spin_exit(CompressionSpinEdit, [this] { CompressionSpinEditEditExit(); });
    on_spin_exit(MaxLFSpinEdit, [this] { MaxLFSpinEditEditExit(); });
    on_spin_exit(MinLFSpinEdit, [this] { MinLFSpinEditEditExit(); });
    on_spin_exit(MaxMQSSpinEdit, [this] { MaxMQSSpinEditEditExit(); });
    on_spin_exit(MinMQSSpinEdit, [this] { MinMQSSpinEditEditExit(); });
    on_spin_exit(ComplexitySpinEdit, [this] { ComplexitySpinEditEditExit(); });
    on_spin_exit(BQFactorSpinEdit, [this] { BQFactorSpinEditEditExit(); });
    on_spin_exit(IQFactorSpinEdit, [this] { IQFactorSpinEditEditExit(); });
    on_spin_exit(BQOffsetSpinEdit, [this] { BQOffsetSpinEditEditExit(); });
    on_spin_exit(IQOffsetSpinEdit, [this] { IQOffsetSpinEditEditExit(); });
    on_spin_exit(BFramesSpinEdit, [this] { BFramesSpinEditEditExit(); });
    on_spin_exit(DCSpinEdit, [this] { DCSpinEditEditExit(); });
    on_spin_exit(MEPCSpinEdit, [this] { MEPCSpinEditEditExit(); });
    on_spin_exit(CRFSpinEdit, [this] { CRFSpinEditEditExit(); });

    // The buttons inside the edits.
    connect(OutputVideoFileEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::OutputVideoFileEditButtonClick);
    connect(PadEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::PadEditButtonClick);
    connect(CropEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::CropEditButtonClick);
}

bool TOutputPageControl::unchanged(bool same_as_job) const {
    // A converting job still hears that it keeps its settings.
    return same_as_job && current_job_->state != JOB_CONVERTING;
}

_JOB_BLOCK* TOutputPageControl::job_for_store(QWidget* control) {
    _JOB_BLOCK* job = current_job_;
    if (job && job->state == JOB_CONVERTING) {
        refuse(control, QStringLiteral("The settings of a job can't be changed while it is "
                                       "being converted."));
        return nullptr;
    }
    if (job)
        emit job_settings_changed(job);
    return job;
}

void TOutputPageControl::refuse(QWidget* control, const QString& text) {
    show_settings_error(window(), text);
    // The control still holds what was refused: it shows the job's value again, which the
    // refusal kept.
    if (current_job_ && !storing_from_box_)
        show_job_settings(current_job_);
    return_focus(control);
}

void TOutputPageControl::return_focus(QWidget* control) {
    // A refusal mostly runs while the focus moves on to another control: take it back once
    // that move is done. The control left this way was not left by the user, so it stores
    // nothing.
    QTimer::singleShot(0, control, [this, control] {
        refocusing_ = true;
        control->setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
    });
}

void TOutputPageControl::box_click(const BoxPartner& entry) {
    entry.partner->setEnabled(entry.box->isChecked());
    storing_from_box_ = true;
    entry.store();
    storing_from_box_ = false;
}

TOutputPageControl::Stored TOutputPageControl::store_setting(QWidget* control,
                                                             std::string_view rule,
                                                             const SettingValue& value) {
    _JOB_BLOCK* job = job_for_store(control);
    if (!job)
        return Stored::no_job;
    const std::string refusal = setting_rule(rule).kind.store(*job, value);
    if (refusal.empty())
        return Stored::stored;
    refuse(control, QString::fromStdString(refusal));
    return Stored::refused;
}

void TOutputPageControl::store_boxed_int(const BoxedIntSetting& setting) {
    store_setting(setting.spin, setting.rule->name,
                  number_of(setting.spin->value(), setting.box->isChecked()));
}

void TOutputPageControl::store_flag_option(const FlagOption& option) {
    store_setting(option.box, option.rule->name, number_of(0.0, option.box->isChecked()));
}

void TOutputPageControl::store_valued_option(const ValuedOption& option) {
    store_setting(option.spin, option.rule->name,
                  number_of(spin_number(option.spin), option.box->isChecked()));
}

bool TOutputPageControl::edit_rectangle(QLineEdit* edit) {
    const QByteArray text = edit->text().toLocal8Bit();
    const FrameRectangle rectangle = parse_rectangle(text.constData()).value_or(FrameRectangle{});
    TKIVORectForm dialog(window(), rectangle.left, rectangle.top, rectangle.right,
                         rectangle.bottom);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    edit->setText(
        QString::asprintf("%d;%d;%d;%d", dialog.left, dialog.top, dialog.right, dialog.bottom));
    return true;
}

// Page "Generial".

void TOutputPageControl::OutputVideoFileEditExit() {
    _JOB_BLOCK* job = job_for_store(OutputVideoFileEdit);
    if (!job)
        return;
    const QByteArray name = OutputVideoFileEdit->text().toLocal8Bit();
    if (name.size() >= TEXT_SIZE) {
        refuse(OutputVideoFileEdit,
               QStringLiteral("The output file name can't be longer than %1 characters.")
                   .arg(TEXT_SIZE - 1));
        return;
    }
    if (std::strcmp(name.constData(), job->output_file_name) == 0)
        return;
    copy_text(job->output_file_name, name.constData());
    emit job_row_changed(job);
}

void TOutputPageControl::OutputVideoFileEditButtonClick() {
    const QString name =
        QFileDialog::getSaveFileName(window(), QStringLiteral("Output Video File"),
                                     OutputVideoFileEdit->text(), QStringLiteral("All files (*)"));
    if (name.isEmpty())
        return;
    OutputVideoFileEdit->setText(name);
    OutputVideoFileEditExit();
}

void TOutputPageControl::VideoFormatComboBoxChange() {
    if (VideoFormatComboBox->currentIndex() < 0)
        return;
    const auto* format = reinterpret_cast<const AVOutputFormat*>(
        VideoFormatComboBox->currentData().value<quintptr>());
    if (unchanged(current_job_ && format == current_job_->output_format))
        return;
    if (store_setting(VideoFormatComboBox, "format", text_of(QString::fromLatin1(format->name))) ==
        Stored::stored)
        emit job_row_changed(current_job_);
}

void TOutputPageControl::VideoFormatComboBoxExit() {
    VideoFormatComboBoxChange();
}

void TOutputPageControl::StartTimeEditExit() {
    store_setting(StartTimeEdit, "start",
                  text_of(StartTimeEdit->text(), StartTimeCheckBox->isChecked()));
}

void TOutputPageControl::DurationCheckBoxClick() {
    DurationTimeEdit->setEnabled(DurationCheckBox->isChecked());
    DurationTimeEditExit();
}

void TOutputPageControl::DurationTimeEditExit() {
    store_setting(DurationTimeEdit, "duration",
                  text_of(DurationTimeEdit->text(), DurationCheckBox->isChecked()));
}

void TOutputPageControl::TimeStampTimeEditExit() {
    store_setting(TimeStampTimeEdit, "timestamp", text_of(TimeStampTimeEdit->text()));
}

void TOutputPageControl::TitileEditExit() {
    store_setting(TitileEdit, "title", text_of(TitileEdit->text()));
}
void TOutputPageControl::AuthorEditExit() {
    store_setting(AuthorEdit, "author", text_of(AuthorEdit->text()));
}
void TOutputPageControl::CopyrightEditExit() {
    store_setting(CopyrightEdit, "copyright", text_of(CopyrightEdit->text()));
}
void TOutputPageControl::CommentEditExit() {
    store_setting(CommentEdit, "comment", text_of(CommentEdit->text()));
}

// Page "Video".

void TOutputPageControl::VideoCodecComboBoxChange() {
    if (VideoCodecComboBox->currentIndex() < 0 ||
        unchanged(current_job_ &&
                  VideoCodecComboBox->currentData().toInt() == current_job_->video_codec_id))
        return;
    // The line names the encoder; what the earlier one took may mean nothing to it.
    if (store_setting(VideoCodecComboBox, "vcodec", line_of(VideoCodecComboBox)) == Stored::stored)
        reshow_encoder_settings(current_job_);
}

void TOutputPageControl::DVCheckBoxClick() {
    store_setting(DVCheckBox, "vn", number_of(0.0, DVCheckBox->isChecked()));
}

void TOutputPageControl::BitrateComboBoxExit() {
    // A bit rate switches the rate control from quality to bit rate: passing through the
    // control without changing what it shows is no such choice.
    const _JOB_BLOCK* job = current_job_;
    if (job && job->video_quality != VIDEO_QUALITY_UNSET &&
        BitrateComboBox->currentText().trimmed() == QString::number(job->video_bitrate / 1000))
        return;
    if (store_setting(BitrateComboBox, "vbitrate", text_of(BitrateComboBox->currentText())) ==
        Stored::stored)
        reshow_encoder_settings(current_job_);
}

void TOutputPageControl::FrameRateComboBoxExit() {
    store_setting(FrameRateComboBox, "rate", text_of(FrameRateComboBox->currentText()));
}

void TOutputPageControl::FrameSizeComboBoxExit() {
    store_setting(FrameSizeComboBox, "size", text_of(FrameSizeComboBox->currentText()));
}

void TOutputPageControl::AspectEditExit() {
    const bool on = AspectCheckBox->isChecked();
    if (store_setting(AspectEdit, "aspect", text_of(AspectEdit->text(), on)) == Stored::stored &&
        on)
        AspectEdit->setText(
            QString::asprintf("%.2f", static_cast<double>(current_job_->frame_aspect)));
}

void TOutputPageControl::SQCheckBoxClick() {
    store_setting(SQCheckBox, "sameq", number_of(0.0, SQCheckBox->isChecked()));
}

void TOutputPageControl::PadEditButtonClick() {
    // The dialog's values are the user's edit: stored at once, not when the edit is left.
    if (edit_rectangle(PadEdit))
        PadEditExit();
}

void TOutputPageControl::PadEditExit() {
    store_setting(PadEdit, "pad", text_of(PadEdit->text()));
}

void TOutputPageControl::CropEditButtonClick() {
    if (edit_rectangle(CropEdit))
        CropEditExit();
}

void TOutputPageControl::CropEditExit() {
    store_setting(CropEdit, "crop", text_of(CropEdit->text()));
}

void TOutputPageControl::PadColorComboBoxChange() {
    const int colour = PadColorComboBox->selected_color();
    store_setting(PadColorComboBox, "pad-color",
                  text_of(QString::asprintf("#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                                            (colour >> 16) & 0xFF)));
}

void TOutputPageControl::PassSpinEditEditExit() {
    // The spin shows 1 again before the focus comes back to it.
    if (store_setting(PassSpinEdit, "pass", number_of(PassSpinEdit->value())) == Stored::refused)
        PassSpinEdit->setValue(1);
}

void TOutputPageControl::TargetComboBoxChange() {
    if (TargetComboBox->currentIndex() < 0 ||
        store_setting(TargetComboBox, "target", line_of(TargetComboBox)) != Stored::stored)
        return;
    emit job_row_changed(current_job_);
    show_job_settings(current_job_);
}

void TOutputPageControl::CRFSpinEditEditExit() {
    store_setting(CRFSpinEdit, "crf", number_of(CRFSpinEdit->value(), CRFCheckBox->isChecked()));
}

void TOutputPageControl::SpeedComboBoxExit() {
    store_setting(SpeedComboBox, "preset", text_of(SpeedComboBox->currentText()));
}

void TOutputPageControl::DeadlineComboBoxExit() {
    store_setting(DeadlineComboBox, "deadline", text_of(DeadlineComboBox->currentText()));
}

void TOutputPageControl::VideoProfileComboBoxExit() {
    store_setting(VideoProfileComboBox, "vprofile", text_of(VideoProfileComboBox->currentText()));
}

void TOutputPageControl::LevelComboBoxExit() {
    store_setting(LevelComboBox, "vlevel", text_of(LevelComboBox->currentText()));
}

void TOutputPageControl::TenBitCheckBoxClick() {
    // The profile may move to its 10-bit counterpart and the pixel format changes.
    if (store_setting(TenBitCheckBox, "10bit", number_of(0.0, TenBitCheckBox->isChecked())) ==
        Stored::stored) {
        reshow_encoder_settings(current_job_);
    }
}

// Page "Audio".

void TOutputPageControl::AudioComboBoxChange() {
    if (AudioComboBox->currentIndex() < 0 ||
        unchanged(current_job_ &&
                  AudioComboBox->currentData().toInt() == current_job_->audio_codec_id))
        return;
    store_setting(AudioComboBox, "acodec", line_of(AudioComboBox));
}

void TOutputPageControl::DACheckBoxClick() {
    store_setting(DACheckBox, "an", number_of(0.0, DACheckBox->isChecked()));
}

void TOutputPageControl::AudioBitrateComboBoxExit() {
    store_setting(AudioBitrateComboBox, "abitrate", text_of(AudioBitrateComboBox->currentText()));
}

void TOutputPageControl::QualitySpinEditEditExit() {
    store_setting(QualitySpinEdit, "aquality",
                  number_of(QualitySpinEdit->value(), QualityCheckBox->isChecked()));
}

void TOutputPageControl::store_shown_as_number(QComboBox* combo, std::string_view rule,
                                               int _JOB_BLOCK::*field) {
    if (store_setting(combo, rule, text_of(combo->currentText())) != Stored::stored)
        return;
    combo->setCurrentIndex(-1);
    combo->setEditText(QString::number(current_job_->*field));
}

// The two combo boxes then show the number that was stored.
void TOutputPageControl::SampleRateComboBoxExit() {
    store_shown_as_number(SampleRateComboBox, "ar", &_JOB_BLOCK::audio_sample_rate);
}

void TOutputPageControl::ChannelComboBoxExit() {
    store_shown_as_number(ChannelComboBox, "ac", &_JOB_BLOCK::audio_channels);
}

void TOutputPageControl::VolumeSpinEditEditExit() {
    store_setting(VolumeSpinEdit, "volume", number_of(VolumeSpinEdit->value()));
}

// Page "Advance Video".

void TOutputPageControl::IntraFrameCheckBoxClick() {
    store_setting(IntraFrameCheckBox, "intra", number_of(0.0, IntraFrameCheckBox->isChecked()));
}

void TOutputPageControl::PFComboBoxChange() {
    store_setting(PFComboBox, "pix-fmt", line_of(PFComboBox, PFCheckBox->isChecked()));
}

void TOutputPageControl::SquishSpinEditEditExit() {
    store_setting(SquishSpinEdit, "squish",
                  number_of(SquishSpinEdit->value(), SquishCheckBox->isChecked()));
}

void TOutputPageControl::MaxScaleSpinEditEditExit() {
    store_setting(MaxScaleSpinEdit, "qmax", number_of(MaxScaleSpinEdit->value()));
}

void TOutputPageControl::MinScaleSpinEditEditExit() {
    store_setting(MinScaleSpinEdit, "qmin", number_of(MinScaleSpinEdit->value()));
}

void TOutputPageControl::ScaleSpinEditEditExit() {
    store_setting(ScaleSpinEdit, "qscale", number_of(ScaleSpinEdit->value()));
}

void TOutputPageControl::MaxDiffSpinEditEditExit() {
    store_setting(MaxDiffSpinEdit, "qdiff", number_of(MaxDiffSpinEdit->value()));
}

void TOutputPageControl::BlurSpinEditEditExit() {
    store_setting(BlurSpinEdit, "qblur", number_of(BlurSpinEdit->value()));
}

void TOutputPageControl::CompressionSpinEditEditExit() {
    store_setting(CompressionSpinEdit, "qcomp", number_of(CompressionSpinEdit->value()));
}

void TOutputPageControl::MaxLFSpinEditEditExit() {
    store_setting(MaxLFSpinEdit, "lmax", number_of(MaxLFSpinEdit->value()));
}

void TOutputPageControl::MinLFSpinEditEditExit() {
    store_setting(MinLFSpinEdit, "lmin", number_of(MinLFSpinEdit->value()));
}

void TOutputPageControl::MaxMQSSpinEditEditExit() {
    store_setting(MaxMQSSpinEdit, "mblmax", number_of(MaxMQSSpinEdit->value()));
}

void TOutputPageControl::MinMQSSpinEditEditExit() {
    store_setting(MinMQSSpinEdit, "mblmin", number_of(MinMQSSpinEdit->value()));
}

// Page "Codec 1".

void TOutputPageControl::ComplexitySpinEditEditExit() {
    store_setting(ComplexitySpinEdit, "complexity", number_of(ComplexitySpinEdit->value()));
}
void TOutputPageControl::BQFactorSpinEditEditExit() {
    store_setting(BQFactorSpinEdit, "b-qfactor", number_of(BQFactorSpinEdit->value()));
}
void TOutputPageControl::IQFactorSpinEditEditExit() {
    store_setting(IQFactorSpinEdit, "i-qfactor", number_of(IQFactorSpinEdit->value()));
}
void TOutputPageControl::BQOffsetSpinEditEditExit() {
    store_setting(BQOffsetSpinEdit, "b-qoffset", number_of(BQOffsetSpinEdit->value()));
}
void TOutputPageControl::IQOffsetSpinEditEditExit() {
    store_setting(IQOffsetSpinEdit, "i-qoffset", number_of(IQOffsetSpinEdit->value()));
}

void TOutputPageControl::RCEQEditExit() {
    store_setting(RCEQEdit, "rc-eq", text_of(RCEQEdit->text()));
}

void TOutputPageControl::RCOverrideEditExit() {
    store_setting(RCOverrideEdit, "rc-override",
                  text_of(RCOverrideEdit->text(), RCOverrideCheckBox->isChecked()));
}

void TOutputPageControl::IntrMaxtrixEditExit() {
    store_setting(IntrMaxtrixEdit, "intra-matrix",
                  text_of(IntrMaxtrixEdit->text(), IntrMaxtrixCheckBox->isChecked()));
}

void TOutputPageControl::InterMatrixEditExit() {
    store_setting(InterMatrixEdit, "inter-matrix",
                  text_of(InterMatrixEdit->text(), InterMatrixCheckBox->isChecked()));
}

void TOutputPageControl::MEComboBoxExit() {
    store_setting(MEComboBox, "me", line_of(MEComboBox));
}

void TOutputPageControl::BFramesSpinEditEditExit() {
    store_setting(BFramesSpinEdit, "bframes",
                  number_of(BFramesSpinEdit->value(), BFramesCheckBox->isChecked()));
}

void TOutputPageControl::DeinterlaceCheckBoxClick() {
    store_setting(DeinterlaceCheckBox, "deinterlace",
                  number_of(0.0, DeinterlaceCheckBox->isChecked()));
}

void TOutputPageControl::CalcPSNRCheckBoxClick() {
    store_setting(CalcPSNRCheckBox, "psnr", number_of(0.0, CalcPSNRCheckBox->isChecked()));
}

// Page "Codec 2".

void TOutputPageControl::DCSpinEditEditExit() {
    store_setting(DCSpinEdit, "dc-precision", number_of(DCSpinEdit->value()));
}

void TOutputPageControl::MEPCSpinEditEditExit() {
    store_setting(MEPCSpinEdit, "mepc", number_of(MEPCSpinEdit->value()));
}

void TOutputPageControl::GPTSCheckBoxClick() {
    store_setting(GPTSCheckBox, "gen-pts", number_of(0.0, GPTSCheckBox->isChecked()));
}
