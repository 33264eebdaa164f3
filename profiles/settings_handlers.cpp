// The way back from the pages into the job: every control's store handler with its
// conversion, its check and its refusal message.

#include "KIVOVideoRectForm.h"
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
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int max_b_frames_limit = 8;
constexpr int max_macroblock_quantiser = 32767 / FF_QP2LAMBDA; // 277

// The decimal integer at the start of the text (blanks and a sign allowed); 0 without
// digits, saturated when it does not fit.
long long leading_integer(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::strtoll(bytes.constData(), nullptr, 10);
}

int clamp_to_int(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string format_option_value(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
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

    add_boxed_int(FSCheckBox, FSSpinEdit, &_JOB_BLOCK::file_size_limit, 1, 0, true);
    add_boxed_int(MBCheckBox, MBSpinEdit, &_JOB_BLOCK::rc_min_rate, 1000, 0, true);
    add_boxed_int(MaxbrCheckBox, MaxbrSpinEdit, &_JOB_BLOCK::rc_max_rate, 1000, 0, true);
    add_boxed_int(ToleranceCheckBox, ToleranceSpinEdit, &_JOB_BLOCK::video_bitrate_tolerance, 1000,
                  0, true);
    add_boxed_int(BufSizeCheckBox, BufSizeSpinEdit, &_JOB_BLOCK::rc_buffer_size, 1024, 0, false);
    add_boxed_int(GOPCheckBox, GOPSpinEdit, &_JOB_BLOCK::gop_size, 1, 0, false);
    add_boxed_int(IBiasCheckBox, IBiasSpinEdit, &_JOB_BLOCK::intra_quant_bias, 1,
                  QUANT_BIAS_DEFAULT, false);
    add_boxed_int(PBiasCheckBox, PBiasSpinEdit, &_JOB_BLOCK::inter_quant_bias, 1,
                  QUANT_BIAS_DEFAULT, false);
    add_boxed_int(METhresholdCheckBox, METhresholdSpinEdit, &_JOB_BLOCK::me_threshold, 1, 0, false);
    add_boxed_int(MBThresholdCheckBox, MBThresholdSpinEdit, &_JOB_BLOCK::mb_threshold, 1, 0, false);
    add_boxed_int(PreMECheckBox, PreMESpinEdit, &_JOB_BLOCK::pre_me, 1, 0, false);
    add_boxed_int(SCThresholdCheckBox, SCThresholdSpinEdit, &_JOB_BLOCK::sc_threshold, 1, 0, false);
    add_boxed_int(MERangeCheckBox, MERangeSpinEdit, &_JOB_BLOCK::me_range, 1, 0, false);
    add_boxed_int(SkipThresholdCheckBox, SkipThresholdSpinEdit, &_JOB_BLOCK::frame_skip_threshold,
                  1, 0, false);
    add_boxed_int(SkipFactorCheckBox, SkipFactorSpinEdit, &_JOB_BLOCK::frame_skip_factor, 1, 0,
                  false);
    add_boxed_int(SkipExpCheckBox, SkipExpSpinEdit, &_JOB_BLOCK::frame_skip_exp, 1, 0, false);
    for (std::size_t i = 0; i < boxed_ints_.size(); ++i) {
        add_box(boxed_ints_[i].box, boxed_ints_[i].spin,
                [this, i] { store_boxed_int(boxed_ints_[i]); });
        on_spin_exit(boxed_ints_[i].spin, [this, i] { store_boxed_int(boxed_ints_[i]); });
    }
    for (std::size_t i = 0; i < valued_options_.size(); ++i) {
        add_box(valued_options_[i].box, valued_options_[i].spin,
                [this, i] { store_valued_option(valued_options_[i]); });
        on_spin_exit(valued_options_[i].spin,
                     [this, i] { store_valued_option(valued_options_[i]); });
    }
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

    // Plain check boxes.
    connect(DVCheckBox, &QCheckBox::toggled, this, &TOutputPageControl::DVCheckBoxClick);
    connect(SQCheckBox, &QCheckBox::toggled, this, &TOutputPageControl::SQCheckBoxClick);
    connect(DACheckBox, &QCheckBox::toggled, this, &TOutputPageControl::DACheckBoxClick);
    connect(IntraFrameCheckBox, &QCheckBox::toggled, this,
            &TOutputPageControl::IntraFrameCheckBoxClick);
    connect(DeinterlaceCheckBox, &QCheckBox::toggled, this,
            &TOutputPageControl::DeinterlaceCheckBoxClick);
    connect(CalcPSNRCheckBox, &QCheckBox::toggled, this,
            &TOutputPageControl::CalcPSNRCheckBoxClick);
    connect(GPTSCheckBox, &QCheckBox::toggled, this, &TOutputPageControl::GPTSCheckBoxClick);

    // Lists that store when their selection changes.
    connect(VideoFormatComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::VideoFormatComboBoxChange);
    connect(VideoCodecComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::VideoCodecComboBoxChange);
    connect(AudioComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::AudioComboBoxChange);
    connect(TargetComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::TargetComboBoxChange);
    connect(PFComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::PFComboBoxChange);
    connect(PadColorComboBox, &QComboBox::currentIndexChanged, this,
            &TOutputPageControl::PadColorComboBoxChange);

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

    // The buttons inside the edits.
    connect(OutputVideoFileEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::OutputVideoFileEditButtonClick);
    connect(PadEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::PadEditButtonClick);
    connect(CropEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::CropEditButtonClick);
}

_JOB_BLOCK* TOutputPageControl::job_for_store(QWidget* control) {
    _JOB_BLOCK* job = current_job_;
    if (job && job->state == JOB_CONVERTING) {
        refuse(control, QStringLiteral("The settings of a job can't be changed while it is "
                                       "being converted."));
        return nullptr;
    }
    return job;
}

void TOutputPageControl::refuse(QWidget* control, const QString& text) {
    show_settings_error(window(), text);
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
    entry.store();
}

void TOutputPageControl::store_boxed_int(const BoxedIntSetting& setting) {
    _JOB_BLOCK* job = job_for_store(setting.spin);
    if (!job)
        return;
    const int value =
        setting.box->isChecked() ? setting.spin->value() * setting.scale : setting.off_value;
    if (setting.when_different && job->*setting.field == value)
        return;
    job->*setting.field = value;
}

void TOutputPageControl::store_flag_option(const FlagOption& option) {
    _JOB_BLOCK* job = job_for_store(option.box);
    if (!job)
        return;
    if (option.box->isChecked())
        add_or_replace_option(job->named_options, option.name, "");
    else
        remove_option(job->named_options, option.name);
}

void TOutputPageControl::store_valued_option(const ValuedOption& option) {
    _JOB_BLOCK* job = job_for_store(option.spin);
    if (!job)
        return;
    if (!option.box->isChecked()) {
        remove_option(job->named_options, option.name);
        return;
    }
    std::string value;
    if (auto* float_spin = qobject_cast<TKIVOFloatSpinEdit*>(option.spin))
        value = format_option_value(float_spin->value());
    else if (auto* spin = qobject_cast<TKIVOSpinEdit*>(option.spin))
        value = std::to_string(spin->value());
    if (value.size() >= OPT_TEXT_SIZE) {
        refuse(option.spin, QStringLiteral("The value of the option \"%1\" can't be longer than "
                                           "%2 characters.")
                                .arg(QString::fromLatin1(option.name))
                                .arg(OPT_TEXT_SIZE - 1));
        return;
    }
    add_or_replace_option(job->named_options, option.name, value.c_str());
}

void TOutputPageControl::store_float(TKIVOFloatSpinEdit* spin, float _JOB_BLOCK::*field) {
    if (_JOB_BLOCK* job = job_for_store(spin))
        job->*field = static_cast<float>(spin->value());
}

void TOutputPageControl::store_trunc(TKIVOSpinEdit* spin, int _JOB_BLOCK::*field) {
    if (_JOB_BLOCK* job = job_for_store(spin))
        job->*field = spin->value();
}

void TOutputPageControl::store_scale_limit(TKIVOSpinEdit* spin, int _JOB_BLOCK::*field,
                                           const char* message) {
    _JOB_BLOCK* job = job_for_store(spin);
    if (!job)
        return;
    const int value = spin->value();
    if (value < 1 || value > 31) {
        refuse(spin, QString::fromLatin1(message));
        return;
    }
    job->*field = value;
}

void TOutputPageControl::store_macroblock_limit(TKIVOSpinEdit* spin, int _JOB_BLOCK::*field,
                                                const char* message) {
    _JOB_BLOCK* job = job_for_store(spin);
    if (!job)
        return;
    const double lagrange = spin->value() * static_cast<double>(FF_QP2LAMBDA);
    if (lagrange < 1 || lagrange > 32767) {
        refuse(spin, QString::asprintf(message, max_macroblock_quantiser));
        return;
    }
    job->*field = static_cast<int>(lagrange);
}

void TOutputPageControl::store_bitrate(QComboBox* combo, int _JOB_BLOCK::*field,
                                       const char* message) {
    _JOB_BLOCK* job = job_for_store(combo);
    if (!job)
        return;
    // The rate must fit the field: a larger number would wrap into a wrong rate.
    const long long kilobits = leading_integer(combo->currentText());
    if (kilobits == 0 || kilobits > INT_MAX / 1000 || kilobits < INT_MIN / 1000) {
        refuse(combo, QString::fromLatin1(message));
        return;
    }
    job->*field = static_cast<int>(kilobits * 1000);
}

void TOutputPageControl::store_text(QLineEdit* edit, std::string _JOB_BLOCK::*field) {
    if (_JOB_BLOCK* job = job_for_store(edit))
        job->*field = edit->text().toStdString();
}

void TOutputPageControl::store_boxed_text(QCheckBox* box, QLineEdit* edit,
                                          std::string _JOB_BLOCK::*field) {
    _JOB_BLOCK* job = job_for_store(edit);
    if (!job)
        return;
    (job->*field).clear();
    if (box->isChecked() && !edit->text().isEmpty())
        job->*field = edit->text().toStdString();
}

void TOutputPageControl::store_after_parse(QWidget* control) {
    if (current_job_ && current_job_->parse_error)
        refuse(control, QString::fromLocal8Bit(current_job_->error_text));
}

void TOutputPageControl::store_rectangle(QLineEdit* edit, int _JOB_BLOCK::*left,
                                         int _JOB_BLOCK::*top, int _JOB_BLOCK::*right,
                                         int _JOB_BLOCK::*bottom, const char* message) {
    _JOB_BLOCK* job = job_for_store(edit);
    if (!job)
        return;
    const QByteArray text = edit->text().toLocal8Bit();
    const std::optional<FrameRectangle> rectangle = parse_rectangle(text.constData());
    if (!rectangle) {
        refuse(edit, QString::fromLatin1(message));
        return;
    }
    job->*left = rectangle->left;
    job->*top = rectangle->top;
    job->*right = rectangle->right;
    job->*bottom = rectangle->bottom;
}

void TOutputPageControl::edit_rectangle(QLineEdit* edit) {
    const QByteArray text = edit->text().toLocal8Bit();
    const FrameRectangle rectangle = parse_rectangle(text.constData()).value_or(FrameRectangle{});
    TKIVORectForm dialog(window(), rectangle.left, rectangle.top, rectangle.right,
                         rectangle.bottom);
    if (dialog.exec() == QDialog::Accepted)
        edit->setText(
            QString::asprintf("%d;%d;%d;%d", dialog.left, dialog.top, dialog.right, dialog.bottom));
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
    _JOB_BLOCK* job = job_for_store(VideoFormatComboBox);
    if (!job || VideoFormatComboBox->currentIndex() < 0)
        return;
    const auto* format = reinterpret_cast<const AVOutputFormat*>(
        VideoFormatComboBox->currentData().value<quintptr>());
    if (format == job->output_format)
        return;
    job->output_format = format;
    emit job_row_changed(job);
}

void TOutputPageControl::VideoFormatComboBoxExit() {
    VideoFormatComboBoxChange();
}

void TOutputPageControl::StartTimeEditExit() {
    _JOB_BLOCK* job = job_for_store(StartTimeEdit);
    if (!job)
        return;
    const QByteArray text =
        StartTimeCheckBox->isChecked() ? StartTimeEdit->text().toLatin1() : QByteArray("00:00:00");
    set_start_offset(job, text.constData());
}

void TOutputPageControl::DurationCheckBoxClick() {
    DurationTimeEdit->setEnabled(DurationCheckBox->isChecked());
    DurationTimeEditExit();
}

void TOutputPageControl::DurationTimeEditExit() {
    _JOB_BLOCK* job = job_for_store(DurationTimeEdit);
    if (!job)
        return;
    const QByteArray text = DurationCheckBox->isChecked() ? DurationTimeEdit->text().toLatin1()
                                                          : QByteArray("00:00:00");
    set_duration_limit(job, text.constData());
}

void TOutputPageControl::TimeStampTimeEditExit() {
    _JOB_BLOCK* job = job_for_store(TimeStampTimeEdit);
    if (!job)
        return;
    const QByteArray text = TimeStampTimeEdit->text().toLatin1();
    set_output_timestamp(job, text.constData());
}

void TOutputPageControl::TitileEditExit() {
    store_text(TitileEdit, &_JOB_BLOCK::title);
}
void TOutputPageControl::AuthorEditExit() {
    store_text(AuthorEdit, &_JOB_BLOCK::author);
}
void TOutputPageControl::CopyrightEditExit() {
    store_text(CopyrightEdit, &_JOB_BLOCK::copyright);
}
void TOutputPageControl::CommentEditExit() {
    store_text(CommentEdit, &_JOB_BLOCK::comment);
}

// Page "Video".

void TOutputPageControl::VideoCodecComboBoxChange() {
    _JOB_BLOCK* job = job_for_store(VideoCodecComboBox);
    if (!job || VideoCodecComboBox->currentIndex() < 0)
        return;
    const int id = VideoCodecComboBox->currentData().toInt();
    if (id != job->video_codec_id)
        job->video_codec_id = id;
}

void TOutputPageControl::DVCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(DVCheckBox))
        job->video_disable = DVCheckBox->isChecked() ? 1 : 0;
}

void TOutputPageControl::BitrateComboBoxExit() {
    store_bitrate(BitrateComboBox, &_JOB_BLOCK::video_bitrate, "Invalid Video Bitrate!");
}

void TOutputPageControl::FrameRateComboBoxExit() {
    _JOB_BLOCK* job = job_for_store(FrameRateComboBox);
    if (!job)
        return;
    clear_parse_error(job);
    set_frame_rate(job, FrameRateComboBox->currentText().toLatin1().constData());
    store_after_parse(FrameRateComboBox);
}

void TOutputPageControl::FrameSizeComboBoxExit() {
    _JOB_BLOCK* job = job_for_store(FrameSizeComboBox);
    if (!job)
        return;
    clear_parse_error(job);
    set_frame_size(job, FrameSizeComboBox->currentText().toLatin1().constData());
    store_after_parse(FrameSizeComboBox);
}

void TOutputPageControl::AspectEditExit() {
    _JOB_BLOCK* job = job_for_store(AspectEdit);
    if (!job)
        return;
    if (!AspectCheckBox->isChecked()) {
        job->frame_aspect = 0.0f;
        return;
    }
    clear_parse_error(job);
    set_frame_aspect(job, AspectEdit->text().toLatin1().constData());
    if (job->parse_error) {
        store_after_parse(AspectEdit);
        return;
    }
    AspectEdit->setText(QString::asprintf("%.2f", static_cast<double>(job->frame_aspect)));
}

void TOutputPageControl::SQCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(SQCheckBox))
        job->keep_source_quality = SQCheckBox->isChecked() ? 1 : 0;
}

void TOutputPageControl::PadEditButtonClick() {
    edit_rectangle(PadEdit);
}

void TOutputPageControl::PadEditExit() {
    store_rectangle(PadEdit, &_JOB_BLOCK::pad_left, &_JOB_BLOCK::pad_top, &_JOB_BLOCK::pad_right,
                    &_JOB_BLOCK::pad_bottom, "Invalidate Pad value!");
}

void TOutputPageControl::CropEditButtonClick() {
    edit_rectangle(CropEdit);
}

void TOutputPageControl::CropEditExit() {
    store_rectangle(CropEdit, &_JOB_BLOCK::crop_left, &_JOB_BLOCK::crop_top,
                    &_JOB_BLOCK::crop_right, &_JOB_BLOCK::crop_bottom, "Invalidate Crop value!");
}

void TOutputPageControl::PadColorComboBoxChange() {
    if (_JOB_BLOCK* job = job_for_store(PadColorComboBox))
        job->pad_color = PadColorComboBox->selected_color();
}

void TOutputPageControl::PassSpinEditEditExit() {
    _JOB_BLOCK* job = job_for_store(PassSpinEdit);
    if (!job)
        return;
    const int pass = PassSpinEdit->value();
    // A single-pass job shows 0: passing through the spin without changing it is no error.
    if (pass == job->pass)
        return;
    if (pass == 1 || pass == 2) {
        job->pass = pass;
        return;
    }
    show_settings_error(window(), QStringLiteral("pass number can be only 1 or 2."));
    PassSpinEdit->setValue(1);
    return_focus(PassSpinEdit);
}

void TOutputPageControl::TargetComboBoxChange() {
    _JOB_BLOCK* job = job_for_store(TargetComboBox);
    if (!job || TargetComboBox->currentIndex() < 0)
        return;
    clear_parse_error(job);
    apply_target(job, TargetComboBox->currentText().toLatin1().constData());
    emit job_row_changed(job);
    show_job_settings(job);
}

// Page "Audio".

void TOutputPageControl::AudioComboBoxChange() {
    _JOB_BLOCK* job = job_for_store(AudioComboBox);
    if (!job || AudioComboBox->currentIndex() < 0)
        return;
    const int id = AudioComboBox->currentData().toInt();
    if (id != job->audio_codec_id)
        job->audio_codec_id = id;
}

void TOutputPageControl::DACheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(DACheckBox))
        job->audio_disable = DACheckBox->isChecked() ? 1 : 0;
}

void TOutputPageControl::AudioBitrateComboBoxExit() {
    store_bitrate(AudioBitrateComboBox, &_JOB_BLOCK::audio_bitrate, "Invalid Audio Bitrate!");
}

void TOutputPageControl::QualitySpinEditEditExit() {
    if (_JOB_BLOCK* job = job_for_store(QualitySpinEdit))
        job->audio_qscale = QualityCheckBox->isChecked()
                                ? static_cast<float>(QualitySpinEdit->value())
                                : AUDIO_QSCALE_UNSET;
}

void TOutputPageControl::SampleRateComboBoxExit() {
    _JOB_BLOCK* job = job_for_store(SampleRateComboBox);
    if (!job)
        return;
    job->audio_sample_rate = clamp_to_int(leading_integer(SampleRateComboBox->currentText()));
    SampleRateComboBox->setCurrentIndex(-1);
    SampleRateComboBox->setEditText(QString::number(job->audio_sample_rate));
}

void TOutputPageControl::ChannelComboBoxExit() {
    _JOB_BLOCK* job = job_for_store(ChannelComboBox);
    if (!job)
        return;
    job->audio_channels = clamp_to_int(leading_integer(ChannelComboBox->currentText()));
    ChannelComboBox->setCurrentIndex(-1);
    ChannelComboBox->setEditText(QString::number(job->audio_channels));
}

void TOutputPageControl::VolumeSpinEditEditExit() {
    store_trunc(VolumeSpinEdit, &_JOB_BLOCK::audio_volume);
}

// Page "Advance Video".

void TOutputPageControl::IntraFrameCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(IntraFrameCheckBox))
        job->intra_only = IntraFrameCheckBox->isChecked() ? 1 : 0;
}

void TOutputPageControl::PFComboBoxChange() {
    _JOB_BLOCK* job = job_for_store(PFComboBox);
    if (!job)
        return;
    job->pixel_format = PFCheckBox->isChecked() && PFComboBox->currentIndex() >= 0
                            ? PFComboBox->currentData().toInt()
                            : -1;
}

void TOutputPageControl::SquishSpinEditEditExit() {
    _JOB_BLOCK* job = job_for_store(SquishSpinEdit);
    if (!job)
        return;
    if (!SquishCheckBox->isChecked()) {
        job->video_qsquish = 0.0f;
        return;
    }
    const double value = SquishSpinEdit->value();
    if (value < 0.0 || value > 99.0) {
        refuse(SquishSpinEdit, QStringLiteral("quantiser must be >= 0.0 and <= 99.0\n"));
        return;
    }
    job->video_qsquish = static_cast<float>(value);
}

void TOutputPageControl::MaxScaleSpinEditEditExit() {
    store_scale_limit(MaxScaleSpinEdit, &_JOB_BLOCK::video_qmax,
                      "Max Quantiser Scale must be >= 1 and <= 31");
}

void TOutputPageControl::MinScaleSpinEditEditExit() {
    store_scale_limit(MinScaleSpinEdit, &_JOB_BLOCK::video_qmin,
                      "Min Quantiser Scale must be >= 1 and <= 31");
}

void TOutputPageControl::ScaleSpinEditEditExit() {
    _JOB_BLOCK* job = job_for_store(ScaleSpinEdit);
    if (!job)
        return;
    const double value = ScaleSpinEdit->value();
    if (value < 0.01 || value > 255.0) {
        refuse(ScaleSpinEdit, QStringLiteral("Quantiser Scale must be >= 0.01 and <= 255"));
        return;
    }
    job->video_qscale = static_cast<float>(value);
}

void TOutputPageControl::MaxDiffSpinEditEditExit() {
    store_scale_limit(MaxDiffSpinEdit, &_JOB_BLOCK::video_max_qdiff,
                      "Max difference between the quantiser scale must be >= 1 and <= 31");
}

void TOutputPageControl::BlurSpinEditEditExit() {
    store_float(BlurSpinEdit, &_JOB_BLOCK::video_qblur);
}

void TOutputPageControl::CompressionSpinEditEditExit() {
    store_float(CompressionSpinEdit, &_JOB_BLOCK::video_qcompress);
}

void TOutputPageControl::MaxLFSpinEditEditExit() {
    if (_JOB_BLOCK* job = job_for_store(MaxLFSpinEdit))
        job->video_lmax = MaxLFSpinEdit->value() * FF_QP2LAMBDA;
}

void TOutputPageControl::MinLFSpinEditEditExit() {
    if (_JOB_BLOCK* job = job_for_store(MinLFSpinEdit))
        job->video_lmin = MinLFSpinEdit->value() * FF_QP2LAMBDA;
}

void TOutputPageControl::MaxMQSSpinEditEditExit() {
    store_macroblock_limit(MaxMQSSpinEdit, &_JOB_BLOCK::mb_lmax,
                           "Max macroblock quantiser scale must be >= 1 and <= %d");
}

void TOutputPageControl::MinMQSSpinEditEditExit() {
    store_macroblock_limit(MinMQSSpinEdit, &_JOB_BLOCK::mb_lmin,
                           "Min macroblock quantiser scale must be >= 1 and <= %d");
}

// Page "Codec 1".

void TOutputPageControl::ComplexitySpinEditEditExit() {
    store_float(ComplexitySpinEdit, &_JOB_BLOCK::rc_initial_cplx);
}
void TOutputPageControl::BQFactorSpinEditEditExit() {
    store_float(BQFactorSpinEdit, &_JOB_BLOCK::b_qfactor);
}
void TOutputPageControl::IQFactorSpinEditEditExit() {
    store_float(IQFactorSpinEdit, &_JOB_BLOCK::i_qfactor);
}
void TOutputPageControl::BQOffsetSpinEditEditExit() {
    store_float(BQOffsetSpinEdit, &_JOB_BLOCK::b_qoffset);
}
void TOutputPageControl::IQOffsetSpinEditEditExit() {
    store_float(IQOffsetSpinEdit, &_JOB_BLOCK::i_qoffset);
}

void TOutputPageControl::RCEQEditExit() {
    if (_JOB_BLOCK* job = job_for_store(RCEQEdit))
        job->rc_equation = RCEQEdit->text().toStdString();
}

void TOutputPageControl::RCOverrideEditExit() {
    store_boxed_text(RCOverrideCheckBox, RCOverrideEdit, &_JOB_BLOCK::rc_override_text);
}

void TOutputPageControl::IntrMaxtrixEditExit() {
    store_boxed_text(IntrMaxtrixCheckBox, IntrMaxtrixEdit, &_JOB_BLOCK::intra_matrix_text);
}

void TOutputPageControl::InterMatrixEditExit() {
    store_boxed_text(InterMatrixCheckBox, InterMatrixEdit, &_JOB_BLOCK::inter_matrix_text);
}

void TOutputPageControl::MEComboBoxExit() {
    if (_JOB_BLOCK* job = job_for_store(MEComboBox))
        job->me_method = MEComboBox->currentIndex() >= 0 ? MEComboBox->currentIndex() + 1 : 5;
}

void TOutputPageControl::BFramesSpinEditEditExit() {
    _JOB_BLOCK* job = job_for_store(BFramesSpinEdit);
    if (!job)
        return;
    if (!BFramesCheckBox->isChecked()) {
        job->max_b_frames = 0;
        return;
    }
    const int frames = BFramesSpinEdit->value();
    if (frames >= 1 && frames <= max_b_frames_limit) {
        job->max_b_frames = frames;
        return;
    }
    // 0 is stored and still refused: it turns B frames off although the box is checked.
    if (frames == 0)
        job->max_b_frames = 0;
    refuse(BFramesSpinEdit,
           QString::asprintf("Number of B frames must be >= 1 and <= %d", max_b_frames_limit));
}

void TOutputPageControl::DeinterlaceCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(DeinterlaceCheckBox))
        job->deinterlace = DeinterlaceCheckBox->isChecked() ? 1 : 0;
}

void TOutputPageControl::CalcPSNRCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(CalcPSNRCheckBox))
        job->compute_psnr = CalcPSNRCheckBox->isChecked() ? 1 : 0;
}

// Page "Codec 2".

void TOutputPageControl::DCSpinEditEditExit() {
    store_trunc(DCSpinEdit, &_JOB_BLOCK::intra_dc_precision);
}

void TOutputPageControl::MEPCSpinEditEditExit() {
    store_trunc(MEPCSpinEdit, &_JOB_BLOCK::me_penalty_compensation);
}

void TOutputPageControl::GPTSCheckBoxClick() {
    if (_JOB_BLOCK* job = job_for_store(GPTSCheckBox))
        job->generate_pts = GPTSCheckBox->isChecked() ? 1 : 0;
}
