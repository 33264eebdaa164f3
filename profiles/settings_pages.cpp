// Showing a job on the pages: the choice lists of its page family, the enable rules and the
// copy of every field into its control.

#include "settings_pages.h"

#include "encoder_setting_rules.h"
#include "settings_pages_controls.h"
#include "settings_pages_families.h"
#include "settings_pages_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Whole seconds only, so a fraction is cut off: 5,400,900,000 microseconds give 5400 s and
// "01:30:00". Hours don't wrap at a day: 90000 s give "25:00:00".
QString format_duration(int64_t microseconds) {
    const int64_t seconds = microseconds / 1000000;
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                             static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
}

// The stored timestamp is whole seconds since 1970, shown as the local date and time that the
// store handler reads back. 0 is "not set" and shows nothing.
QString format_timestamp(int64_t seconds) {
    if (seconds == 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A container is identified by the address of its libavformat entry, held as an integer. Filling
// the list and looking a job's format up must both go through here, or findData compares unlike
// values.
QVariant format_data(const AVOutputFormat* format) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(format));
}

// Signals are blocked while the list is rebuilt, so clearing and adding lines reaches no change
// handler.
template <typename Lines> void fill_lines(QComboBox* combo, const Lines& lines) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const char* line : lines)
        combo->addItem(QString::fromLatin1(line));
    // Qt selects the first line by itself when one is added to an empty combo box; this takes that
    // selection back, so no line looks chosen before a job is shown.
    combo->setCurrentIndex(-1);
}

// The codec id, not the encoder name, is each line's data. Encoders that share an id are told
// apart by text alone, and select_data picks the first of them.
void fill_encoders(QComboBox* combo, const std::vector<const AVCodec*>& encoders) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const AVCodec* encoder : encoders)
        combo->addItem(QString::fromLatin1(encoder->name), static_cast<int>(encoder->id));
    combo->setCurrentIndex(-1);
}

void fill_formats(QComboBox* combo, const std::vector<const AVOutputFormat*>& formats) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const AVOutputFormat* format : formats)
        combo->addItem(
            QString::asprintf("%s - %s", format->name, format->long_name ? format->long_name : ""),
            format_data(format));
    combo->setCurrentIndex(-1);
}

// Selects the line carrying `data`, or none; an editable combo then shows no text.
void select_data(QComboBox* combo, const QVariant& data) {
    // findData gives -1 for a value the list lacks, so a job value outside the page family leaves
    // the box without a selection instead of keeping the previous job's line.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(combo->findData(data));
    if (combo->currentIndex() < 0 && combo->isEditable())
        combo->setEditText(QString());
}

// For editable boxes: setEditText changes the text but not the current index, so the index is
// dropped first. Otherwise it would still point at the line of an earlier value.
void show_text(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

void TOutputPageControl::fill_initial_lists() {
    fill_formats(VideoFormatComboBox, all_output_formats());
    fill_lines(TargetComboBox, all_target_lines);
    fill_encoders(VideoCodecComboBox, {});
    fill_encoders(AudioComboBox, {});
}

// Rebuilds the lists only and leaves them without a selection; the values come afterwards from the
// show methods. It therefore has to run before them, as in show_job_settings.
void TOutputPageControl::prepare_pages(const OutputProfile* profile) {
    TargetComboBox->setVisible(true);
    TargetComboBox->setEnabled(true);
    DVCheckBox->setEnabled(true);
    // Without a profile the lists stay as they are; only the enabling above takes effect.
    if (!profile)
        return;
    const PageFamilyLists& lists = page_family_lists(profile->page_family);

    fill_formats(VideoFormatComboBox, lists.containers);
    fill_lines(TargetComboBox, lists.targets);
    // A family without targets gets a disabled, empty list. The enabling at the top undoes this
    // when the next family has targets again.
    if (lists.targets.empty())
        TargetComboBox->setEnabled(false);
    if (lists.audio_only) {
        // With a job attached this click stores `video_disable` = 1, as the preset does.
        DVCheckBox->setChecked(true);
        DVCheckBox->setEnabled(false);
    }
    fill_encoders(VideoCodecComboBox, lists.video_encoders);
    fill_lines(BitrateComboBox, video_bitrate_lines);
    {
        const QSignalBlocker blocker(FrameRateComboBox);
        FrameRateComboBox->clear();
        // The data holds the exact rate and the text a rounded one. show_video_page compares the
        // data with ==, so the NTSC and FILM rates must stay written as the fractions 30000/1001
        // and 24000/1001.
        FrameRateComboBox->addItem(QStringLiteral("25 - PAL"), 25.0);
        FrameRateComboBox->addItem(QString::asprintf("%.2f - NTSC", 30000.0 / 1001.0),
                                   30000.0 / 1001.0);
        FrameRateComboBox->addItem(QString::asprintf("%.2f - FILM", 24000.0 / 1001.0),
                                   24000.0 / 1001.0);
        FrameRateComboBox->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker blocker(FrameSizeComboBox);
        FrameSizeComboBox->clear();
        for (const FrameSizeLine& line : frame_size_lines)
            FrameSizeComboBox->addItem(QString::fromLatin1(line.text),
                                       QString::fromLatin1(line.size));
        FrameSizeComboBox->setCurrentIndex(-1);
    }
    fill_encoders(AudioComboBox, lists.audio_encoders);
    {
        // Shortens the view from the end until its last line is the limit, which itself stays in:
        // with lines ending 160, 192, 224 and a limit of 160, two lines go. The limit has to be
        // one of the lines, as nothing else ends the loop.
        std::span<const char* const> bitrates = audio_bitrate_lines;
        if (lists.short_audio_bitrates)
            while (std::strcmp(bitrates.back(), mpeg1_last_audio_bitrate) != 0)
                bitrates = bitrates.first(bitrates.size() - 1);
        fill_lines(AudioBitrateComboBox, bitrates);
    }
    fill_lines(SampleRateComboBox, sample_rate_lines);
    {
        const QSignalBlocker blocker(ChannelComboBox);
        ChannelComboBox->clear();
        for (const ValueLine& line : channel_lines)
            ChannelComboBox->addItem(QString::fromLatin1(line.text), line.value);
        ChannelComboBox->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker blocker(PFComboBox);
        PFComboBox->clear();
        // The name is turned into libavutil's number for it, because the job holds the number and
        // select_data searches by it.
        for (const char* name : pixel_format_lines)
            PFComboBox->addItem(QString::fromLatin1(name), static_cast<int>(av_get_pix_fmt(name)));
        PFComboBox->setCurrentIndex(-1);
    }
    fill_lines(MEComboBox, motion_estimation_lines);
}

// Needs both a container named vcd, svcd or dvd and one of three frame rates; the result is the
// prefix of the rate followed by the container's name.
QString TOutputPageControl::target_line(const _JOB_BLOCK* job) {
    if (!job->output_format || job->frame_rate_den == 0)
        return {};
    const char* name = job->output_format->name;
    if (std::strcmp(name, "vcd") != 0 && std::strcmp(name, "svcd") != 0 &&
        std::strcmp(name, "dvd") != 0)
        return {};
    // The rate in thousandths, cut to a whole number: 25/1 gives 25000, 30000/1001 gives 29970 and
    // 24000/1001 gives 23976, while 30/1 gives 30000 and matches no prefix. The product is formed
    // in long long because a numerator above 2147483 would overflow a 32-bit int.
    const long long rate = static_cast<long long>(job->frame_rate_num) * 1000 / job->frame_rate_den;
    const char* prefix = rate == 25000   ? "pal-"
                         : rate == 29970 ? "ntsc-"
                         : rate == 23976 ? "film-"
                                         : nullptr;
    if (!prefix)
        return {};
    return QString::fromLatin1(prefix) + QString::fromLatin1(name);
}

// Treats all registered controls alike, whatever their boxes say. After enabling,
// apply_box_partner_rule has to run again, or partners of unchecked boxes stay enabled.
void TOutputPageControl::set_pages_enabled(bool enabled) {
    // Disabling the focused control moves the focus on; the user left nothing, so the
    // controls passed on the way store nothing (and refuse nothing) meanwhile.
    _JOB_BLOCK* const job = std::exchange(current_job_, nullptr);
    for (QWidget* control : controls_)
        control->setEnabled(enabled);
    current_job_ = job;
}

// Brings the partners in line with boxes that were checked from code. Both callers in this file
// run it with the job detached, since disabling a focused partner moves the focus.
void TOutputPageControl::apply_box_partner_rule() {
    for (const BoxPartner& entry : box_partners_)
        entry.partner->setEnabled(entry.box->isChecked());
}

void TOutputPageControl::show_job_settings(_JOB_BLOCK* job) {
    if (!job)
        return;
    // The setters below can set off change handlers; with no job attached those store nothing, so
    // half-filled pages can't overwrite the job, nor the one shown before.
    current_job_ = nullptr;

    const OutputProfile* profile = find_profile_by_name(job->profile_name);
    // Emitted for a missing profile too, as null. Receivers run while current_job() is still null.
    emit job_profile_shown(profile);
    // A job whose profile isn't found is shown with the lists already there; values they lack
    // appear as typed text or as no selection.
    if (profile)
        prepare_pages(profile);

    show_general_page(*job);
    show_video_page(*job);
    show_audio_page(*job);
    show_advanced_video_page(*job);
    show_codec_pages(*job);
    // Runs after all the pages, because each of them may change boxes the rule reads.
    apply_box_partner_rule();

    // Attached before the disabling below, since set_pages_enabled puts back the job it finds
    // attached.
    current_job_ = job;
    // Comes after the partner rule, which would otherwise enable the partners of checked boxes
    // again. Enabling the pages is not done here: that takes a separate set_pages_enabled(true).
    if (job->state == JOB_CONVERTING)
        set_pages_enabled(false);
}

void TOutputPageControl::show_general_page(const _JOB_BLOCK& job) {
    OutputVideoFileEdit->setText(QString::fromLocal8Bit(job.output_file_name));
    select_data(VideoFormatComboBox, format_data(job.output_format));
    StartTimeCheckBox->setChecked(job.start_offset != 0);
    StartTimeEdit->setText(format_duration(job.start_offset));
    // Checks one radio button or the other instead of unchecking one: in an exclusive group,
    // setChecked(false) on the checked button has no effect.
    if (job.duration_limit != 0)
        DurationCheckBox->setChecked(true);
    else
        FullTimeCheckRadioBox->setChecked(true);
    DurationTimeEdit->setText(format_duration(job.duration_limit));
    TimeStampTimeEdit->setText(format_timestamp(job.output_timestamp));
    TitileEdit->setText(QString::fromStdString(job.title));
    AuthorEdit->setText(QString::fromStdString(job.author));
    CopyrightEdit->setText(QString::fromStdString(job.copyright));
    CommentEdit->setText(QString::fromStdString(job.comment));
}

void TOutputPageControl::show_video_page(const _JOB_BLOCK& job) {
    select_data(VideoCodecComboBox, job.video_codec_id);
    DVCheckBox->setChecked(job.video_disable != 0);
    // Bits per second shown in thousands, with the rest cut off: 1500000 becomes "1500".
    show_text(BitrateComboBox, QString::number(job.video_bitrate / 1000));

    FrameRateComboBox->setCurrentIndex(-1);
    // A zero denominator counts as rate 0, which is shown as "0.00" rather than divided by.
    const double rate = job.frame_rate_den != 0
                            ? static_cast<double>(job.frame_rate_num) / job.frame_rate_den
                            : 0.0;
    int rate_line = -1;
    // Exact comparison works because both sides are the same double division: 30000/1001 finds the
    // NTSC line. A job with 2997/100 differs slightly, matches no line and is shown as the text
    // "29.97".
    for (int i = 0; i < FrameRateComboBox->count() && rate_line < 0; ++i)
        if (FrameRateComboBox->itemData(i).toDouble() == rate)
            rate_line = i;
    if (rate_line >= 0)
        FrameRateComboBox->setCurrentIndex(rate_line);
    else
        FrameRateComboBox->setEditText(QString::asprintf("%.2f", rate));

    FrameSizeComboBox->setCurrentIndex(-1);
    int size_line = -1;
    for (int i = 0; i < FrameSizeComboBox->count() && size_line < 0; ++i) {
        int width = 0;
        int height = 0;
        const QByteArray size = FrameSizeComboBox->itemData(i).toString().toLatin1();
        // The line's size string is parsed and compared as numbers, so a size name FFmpeg knows
        // matches as well as a "WxH" text. A string that fails to parse is passed over, and the
        // first match wins.
        if (av_parse_video_size(&width, &height, size.constData()) >= 0 &&
            width == job.frame_width && height == job.frame_height)
            size_line = i;
    }
    // A job without a picture (a sound source) has no size to show.
    if (size_line >= 0)
        FrameSizeComboBox->setCurrentIndex(size_line);
    else if (job.frame_width == 0 && job.frame_height == 0)
        FrameSizeComboBox->setEditText(QString());
    else
        FrameSizeComboBox->setEditText(
            QString::asprintf("%dx%d", job.frame_width, job.frame_height));

    // An aspect of 0 means none is set: the box is off and the edit reads "0.00".
    AspectCheckBox->setChecked(job.frame_aspect != 0.0f);
    AspectEdit->setText(QString::asprintf("%.2f", static_cast<double>(job.frame_aspect)));
    SQCheckBox->setChecked(job.keep_source_quality != 0);
    // The order is left;top;right;bottom, for the crop below as well: "8;0;8;0" is 8 at the left
    // and 8 at the right.
    PadEdit->setText(
        QString::asprintf("%d;%d;%d;%d", job.pad_left, job.pad_top, job.pad_right, job.pad_bottom));
    PadColorComboBox->select_color(job.pad_color);
    CropEdit->setText(QString::asprintf("%d;%d;%d;%d", job.crop_left, job.crop_top, job.crop_right,
                                        job.crop_bottom));
    PassSpinEdit->setValue(job.pass);
    // findText gives -1 when the family's list lacks the job's target, which clears the selection.
    TargetComboBox->setCurrentIndex(TargetComboBox->findText(target_line(&job)));
    show_encoder_settings(job);
}

// Rebuilds the lists from what encoder_choices gives for this job, so it must run again whenever
// the job's encoder changes. The job has to be detached by the caller, because no signals are
// blocked here.
void TOutputPageControl::show_encoder_settings(const _JOB_BLOCK& job) {
    const EncoderChoices choices = encoder_choices(job);
    const auto fill = [](QComboBox* combo, const std::vector<std::string>& lines,
                         const std::string& text) {
        combo->clear();
        combo->addItem(QString()); // the encoder's own default
        for (const std::string& line : lines)
            combo->addItem(QString::fromStdString(line));
        // The job's value is shown as text even if the encoder's list lacks it, so a setting is
        // never hidden by the rebuilt list.
        show_text(combo, QString::fromStdString(text));
    };
    // The rule turns the job's fields into a checked state and a number; the page needs no
    // knowledge of how the job stores the setting.
    const SettingValue quality = setting_rule("crf").kind.show(job);
    CRFCheckBox->setChecked(quality.on);
    CRFSpinEdit->setValue(quality.number);
    fill(SpeedComboBox, choices.speeds, job.video_speed);
    fill(DeadlineComboBox, choices.deadlines, job.video_deadline);
    fill(VideoProfileComboBox, choices.profiles, job.video_profile);
    fill(LevelComboBox, choices.levels, job.video_level);
    TenBitCheckBox->setChecked(setting_rule("10bit").kind.show(job).on);
}

void TOutputPageControl::reshow_encoder_settings(_JOB_BLOCK* job) {
    if (!job)
        return;
    // Detached for the same reason as in show_job_settings; the job passed in is the one attached
    // at the end.
    current_job_ = nullptr;
    show_encoder_settings(*job);
    // -1 stands for no pixel format set. These two lines repeat those of show_advanced_video_page
    // and have to change together with them.
    PFCheckBox->setChecked(job->pixel_format != -1);
    select_data(PFComboBox, job->pixel_format);
    apply_box_partner_rule();
    current_job_ = job;
}

void TOutputPageControl::show_audio_page(const _JOB_BLOCK& job) {
    select_data(AudioComboBox, job.audio_codec_id);
    DACheckBox->setChecked(job.audio_disable != 0);
    show_text(AudioBitrateComboBox, QString::number(job.audio_bitrate / 1000));
    // The unset marker is separate from 0, so a quality of 0 still checks the box. When unset, the
    // spin gets 0.0 instead of the marker.
    const bool quality_set = job.audio_qscale != AUDIO_QSCALE_UNSET;
    QualityCheckBox->setChecked(quality_set);
    QualitySpinEdit->setValue(quality_set ? job.audio_qscale : 0.0);
    // Shown in full, unlike the bitrate, which is divided by 1000.
    show_text(SampleRateComboBox, QString::number(job.audio_sample_rate));
    select_data(ChannelComboBox, job.audio_channels);
    VolumeSpinEdit->setValue(job.audio_volume);
}

void TOutputPageControl::show_advanced_video_page(const _JOB_BLOCK& job) {
    IntraFrameCheckBox->setChecked(job.intra_only != 0);
    PFCheckBox->setChecked(job.pixel_format != -1);
    select_data(PFComboBox, job.pixel_format);
    SquishCheckBox->setChecked(job.video_qsquish != 0.0f);
    SquishSpinEdit->setValue(job.video_qsquish);
    MaxScaleSpinEdit->setValue(job.video_qmax);
    MinScaleSpinEdit->setValue(job.video_qmin);
    ScaleSpinEdit->setValue(job.video_qscale);
    MaxDiffSpinEdit->setValue(job.video_max_qdiff);
    BlurSpinEdit->setValue(job.video_qblur);
    CompressionSpinEdit->setValue(job.video_qcompress);
    // The job holds these four limits in libavcodec's lambda units, and the page shows quantizer
    // values. FF_QP2LAMBDA is 118, so a stored 3658 is shown as 31.
    MaxLFSpinEdit->setValue(job.video_lmax / FF_QP2LAMBDA);
    MinLFSpinEdit->setValue(job.video_lmin / FF_QP2LAMBDA);
    MaxMQSSpinEdit->setValue(job.mb_lmax / FF_QP2LAMBDA);
    MinMQSSpinEdit->setValue(job.mb_lmin / FF_QP2LAMBDA);
}

// Most settings here are shown through tables of box, control and rule, so one added to a table
// needs no line of its own. Those with their own job fields are copied one by one.
void TOutputPageControl::show_codec_pages(const _JOB_BLOCK& job) {
    for (const BoxedIntSetting& setting : boxed_ints_) {
        const SettingValue shown = setting.rule->kind.show(job);
        setting.box->setChecked(shown.on);
        setting.spin->setValue(static_cast<int>(shown.number));
    }

    BFramesCheckBox->setChecked(job.max_b_frames != 0);
    BFramesSpinEdit->setValue(job.max_b_frames);

    ComplexitySpinEdit->setValue(job.rc_initial_cplx);
    BQFactorSpinEdit->setValue(job.b_qfactor);
    IQFactorSpinEdit->setValue(job.i_qfactor);
    BQOffsetSpinEdit->setValue(job.b_qoffset);
    IQOffsetSpinEdit->setValue(job.i_qoffset);
    RCEQEdit->setText(QString::fromStdString(job.rc_equation));
    RCOverrideCheckBox->setChecked(!job.rc_override_text.empty());
    if (!job.rc_override_text.empty())
        RCOverrideEdit->setText(QString::fromStdString(job.rc_override_text));
    MEComboBox->setCurrentIndex(-1);
    if (job.me_method >= 1 && job.me_method <= MEComboBox->count())
        MEComboBox->setCurrentIndex(job.me_method - 1);
    DeinterlaceCheckBox->setChecked(job.deinterlace != 0);
    CalcPSNRCheckBox->setChecked(job.compute_psnr != 0);
    IntrMaxtrixCheckBox->setChecked(!job.intra_matrix_text.empty());
    IntrMaxtrixEdit->setText(QString::fromStdString(job.intra_matrix_text));
    InterMatrixCheckBox->setChecked(!job.inter_matrix_text.empty());
    InterMatrixEdit->setText(QString::fromStdString(job.inter_matrix_text));

    DCSpinEdit->setValue(job.intra_dc_precision);
    MEPCSpinEdit->setValue(job.me_penalty_compensation);
    GPTSCheckBox->setChecked(job.generate_pts != 0);

    for (const FlagOption& option : flag_options_)
        option.box->setChecked(option.rule->kind.show(job).on);
    for (const ValuedOption& option : valued_options_) {
        const SettingValue shown = option.rule->kind.show(job);
        option.box->setChecked(shown.on);
        // QAbstractSpinBox has no setValue, so the real type is looked up: a float spin takes the
        // number as it is, an integer spin takes it with the fraction cut off.
        if (auto* spin = qobject_cast<TKIVOFloatSpinEdit*>(option.spin))
            spin->setValue(shown.number);
        else if (auto* integer_spin = qobject_cast<TKIVOSpinEdit*>(option.spin))
            integer_spin->setValue(static_cast<int>(shown.number));
    }
}

// Register a control once: eventFilter stops at the first entry for it, so a second store would
// not run.
void TOutputPageControl::on_exit(QWidget* control, std::function<void()> store) {
    control->installEventFilter(this);
    exit_handlers_.emplace_back(control, std::move(store));
}

// Spins report being left through their own edit_left signal rather than the event filter. Spins
// of other types are connected to nothing.
void TOutputPageControl::on_spin_exit(QAbstractSpinBox* spin, std::function<void()> store) {
    auto left = [this, store = std::move(store)] {
        // Tested when the signal arrives, not when it is connected, so focus moves made by the
        // pages themselves store nothing.
        if (!refocusing_)
            store();
    };
    if (auto* integer_spin = qobject_cast<TKIVOSpinEdit*>(spin))
        connect(integer_spin, &TKIVOSpinEdit::edit_left, this, left);
    else if (auto* float_spin = qobject_cast<TKIVOFloatSpinEdit*>(spin))
        connect(float_spin, &TKIVOFloatSpinEdit::edit_left, this, left);
}

bool TOutputPageControl::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, which makes the cast to QFocusEvent valid. is_control_left then
    // decides whether this loss of focus counts as leaving the control.
    if (event->type() == QEvent::FocusOut && !refocusing_ &&
        is_control_left(static_cast<QFocusEvent*>(event))) {
        for (const auto& [control, store] : exit_handlers_)
            if (control == watched) {
                // Runs through a reference into exit_handlers_, so a store must not call on_exit:
                // growing the vector would invalidate it.
                store();
                break;
            }
    }
    // The event is passed on even after a store, so the control still handles its own loss of
    // focus.
    return QTabWidget::eventFilter(watched, event);
}

// Only records the pair; the partner's enabled state isn't touched until apply_box_partner_rule
// runs.
void TOutputPageControl::add_box(QAbstractButton* box, QWidget* partner,
                                 std::function<void()> store) {
    box_partners_.push_back({box, partner, std::move(store)});
}
