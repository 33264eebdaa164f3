// The way back from the pages into the job: every control hands its value to the rule of
// its setting (settings_rules.h), which checks and stores it; the pages show the refusal.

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
#include <cstring>

namespace {

// Packs a text setting for its rule: the text goes over as UTF-8 and the number stays 0.0. `on`
// carries the state of the check box in front of the control; a setting without such a box leaves
// it true.
SettingValue text_of(const QString& text, bool on = true) {
    return {on, text.toStdString(), 0.0};
}

// The counterpart of text_of for numeric and yes/no settings, with an empty text. A yes/no setting
// passes 0.0 as a placeholder and gives its whole answer in `on`, as store_flag_option does.
SettingValue number_of(double number, bool on = true) {
    return {on, {}, number};
}

// What a list-only combo box holds: the selected line's text, or none.
SettingValue line_of(const QComboBox* combo, bool on = true) {
    // With no line selected the index is -1 and an empty text is passed on, so it is the rule that
    // decides what an empty choice means.
    return text_of(combo->currentIndex() >= 0 ? combo->currentText() : QString(), on);
}

// QAbstractSpinBox has no value() of its own, so the concrete class has to be found first. The
// float kind is tried, and anything else is taken to be a TKIVOSpinEdit: the second cast is used
// unchecked, so a spin box of a third class must get its own branch here.
double spin_number(const QAbstractSpinBox* spin) {
    if (const auto* float_spin = qobject_cast<const TKIVOFloatSpinEdit*>(spin))
        return float_spin->value();
    return qobject_cast<const TKIVOSpinEdit*>(spin)->value();
}

} // namespace

// Wires one row of the settings table in two steps: it builds a single `store` closure from
// row.store_by, then attaches that closure to the box, if there is one, and to whichever signal
// suits the control's class. Both triggers therefore end in the same store.
void TOutputPageControl::connect_setting(const SettingControls& row, QWidget* control,
                                         QAbstractButton* box) {
    // The records below keep this address for as long as the pages live, so the rule it points to
    // must not move or be destroyed before them.
    const SettingRule* rule = &setting_rule(row.rule);
    std::function<void()> store;
    switch (row.store_by) {
    case StoreBy::handler:
        // The member pointer is copied into the closure, so the closure doesn't depend on `row`
        // after this call returns.
        store = [this, handler = row.store] { (this->*handler)(); };
        break;
    case StoreBy::boxed_int:
        // The casts are not checked at run time: a row stored this way must come with a QCheckBox
        // as its box and a TKIVOSpinEdit as its control.
        boxed_ints_.push_back(
            {static_cast<QCheckBox*>(box), static_cast<TKIVOSpinEdit*>(control), rule});
        // The closure keeps the index of the record just added, not a reference, because later
        // rows add to the same container and may move its elements. The index has to be taken
        // after push_back: the first record gets 1 - 1 = 0.
        store = [this, i = boxed_ints_.size() - 1] { store_boxed_int(boxed_ints_[i]); };
        break;
    case StoreBy::valued_option:
        // Here the control may be either spin class, since store_valued_option reads it through
        // spin_number.
        valued_options_.push_back(
            {static_cast<QCheckBox*>(box), static_cast<QAbstractSpinBox*>(control), rule});
        store = [this, i = valued_options_.size() - 1] { store_valued_option(valued_options_[i]); };
        break;
    case StoreBy::flag_option:
        // For a flag the control itself is the check box, so `box` plays no part in the record.
        flag_options_.push_back({static_cast<QCheckBox*>(control), rule});
        store = [this, i = flag_options_.size() - 1] { store_flag_option(flag_options_[i]); };
        break;
    }
    // A box in front stores when it is clicked, its control when it is left or picked.
    if (box)
        add_box(box, control, store);
    // The first matching class decides, so one control gets one kind of trigger. A check box has
    // its complete value as soon as it is toggled and need not wait for the focus to leave.
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        connect(check, &QCheckBox::toggled, this, [store] { store(); });
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        on_spin_exit(spin, store);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // by_kind chooses by whether the user can type: a list-only combo box stores when a line
        // is picked, an editable one when it is left, because half-typed text would be refused.
        // picked_and_left connects both, so its store must bear being run twice for one choice.
        const bool by_kind = row.store_when == StoreWhen::by_kind;
        const bool both = row.store_when == StoreWhen::picked_and_left;
        if (both || (by_kind && !combo->isEditable()))
            connect(combo, &QComboBox::currentIndexChanged, this, [store] { store(); });
        if (both || row.store_when == StoreWhen::left || (by_kind && combo->isEditable()))
            on_exit(combo, store);
    } else {
        // Line edits and the other remaining controls store when they are left, once the typing is
        // finished.
        on_exit(control, store);
    }
}

// Must run once box_partners_ is filled: the loop connects the entries present now, and a box
// added later would get no click handler from here.
void TOutputPageControl::connect_handlers() {
    for (std::size_t i = 0; i < box_partners_.size(); ++i) {
        if (box_partners_[i].box == DurationCheckBox)
            continue; // a radio box: both of its group run the same handler
        // The entry is looked up by index at each click, so the lambda holds no reference into the
        // container.
        connect(box_partners_[i].box, &QAbstractButton::toggled, this,
                [this, i] { box_click(box_partners_[i]); });
    }
    // Switching between the two radio boxes sends toggled twice, once from the box going off and
    // once from the one going on. Acting on the checked one alone stores the duration once per
    // switch.
    for (QRadioButton* radio : {DurationCheckBox, FullTimeCheckRadioBox})
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                DurationCheckBoxClick();
        });

    // The output file name has no rule in the settings table; its handler checks and stores the
    // name itself.
    on_exit(OutputVideoFileEdit, [this] { OutputVideoFileEditExit(); });
    // The buttons inside the edits.
    connect(OutputVideoFileEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::OutputVideoFileEditButtonClick);
    // The edit's first action is taken as its button, so the action must already be added when
    // this runs, and another action placed before it would receive the connection instead.
    connect(PadEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::PadEditButtonClick);
    connect(CropEdit->actions().constFirst(), &QAction::triggered, this,
            &TOutputPageControl::CropEditButtonClick);
}

// True tells a change handler to stop before storing. Callers put the null check of current_job_
// into the argument, so without a job it is false and current_job_ is not dereferenced. For a
// converting job it is false even when the value matches, which lets the handler go on to the
// refusal in job_for_store.
bool TOutputPageControl::unchanged(bool same_as_job) const {
    // A converting job still hears that it keeps its settings.
    return same_as_job && current_job_->state != JOB_CONVERTING;
}

// The gate each store passes first: it returns the job to write to, or null when nothing may be
// written. Having no job is silent, while a converting job brings up a message, so callers just
// return on null.
_JOB_BLOCK* TOutputPageControl::job_for_store(QWidget* control) {
    _JOB_BLOCK* job = current_job_;
    if (job && job->state == JOB_CONVERTING) {
        refuse(control, QStringLiteral("The settings of a job can't be changed while it is "
                                       "being converted."));
        return nullptr;
    }
    // The signal goes out before the caller writes, so a directly connected slot still reads the
    // old settings at this point.
    if (job)
        emit job_settings_changed(job);
    return job;
}

// Shows the message, puts the job's value back on the pages and returns the focus to the control.
// During a box click the pages are not shown again: that would take back the tick the user has
// just made, along with the chance to correct the value beside it.
void TOutputPageControl::refuse(QWidget* control, const QString& text) {
    show_settings_error(window(), text);
    // The control still holds what was refused: it shows the job's value again, which the
    // refusal kept.
    if (current_job_ && !storing_from_box_)
        show_job_settings(current_job_);
    return_focus(control);
}

// `control` is also the context object of the timer, so the call is dropped if the control is
// destroyed before the event loop gets to it.
void TOutputPageControl::return_focus(QWidget* control) {
    // A refusal mostly runs while the focus moves on to another control: take it back once
    // that move is done. The control left this way was not left by the user, so it stores
    // nothing.
    QTimer::singleShot(0, control, [this, control] {
        // The flag has to enclose setFocus, because the other control can get its focus-out event
        // within that call.
        refocusing_ = true;
        control->setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
    });
}

// The partner is enabled before the store, since a refusal sends the focus to it and a disabled
// control can't take focus. The flag is up only while store runs, and refuse reads it in that
// time; the delayed focus return comes after it is cleared.
void TOutputPageControl::box_click(const BoxPartner& entry) {
    entry.partner->setEnabled(entry.box->isChecked());
    storing_from_box_ = true;
    entry.store();
    storing_from_box_ = false;
}

// The common path of the handlers: get the job, let the named rule check and write the value,
// report a refusal at `control`. Follow-up work belongs to Stored::stored alone, and there
// current_job_ is known to be non-null. Stored::no_job also covers a converting job, whose message
// has been shown already.
TOutputPageControl::Stored TOutputPageControl::store_setting(QWidget* control,
                                                             std::string_view rule,
                                                             const SettingValue& value) {
    _JOB_BLOCK* job = job_for_store(control);
    if (!job)
        return Stored::no_job;
    // The rule answers with the text of its refusal; an empty text means the value was accepted.
    const std::string refusal = setting_rule(rule).kind.store(*job, value);
    if (refusal.empty())
        return Stored::stored;
    refuse(control, QString::fromStdString(refusal));
    return Stored::refused;
}

// Box and spin go to the rule together, so the same function serves a click on the box and leaving
// the spin. A refusal is tied to the spin, where the number can be corrected.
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

// Lets the user edit a rectangle in a dialog and writes the result back as text, without storing
// it: the caller does that when true is returned. Text that can't be parsed opens the dialog with
// the values of a default FrameRectangle. On cancel the edit keeps its text.
bool TOutputPageControl::edit_rectangle(QLineEdit* edit) {
    const QByteArray text = edit->text().toLocal8Bit();
    const FrameRectangle rectangle = parse_rectangle(text.constData()).value_or(FrameRectangle{});
    TKIVORectForm dialog(window(), rectangle.left, rectangle.top, rectangle.right,
                         rectangle.bottom);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The order is left, top, right, bottom, so 10, 20, 30 and 40 become "10;20;30;40".
    edit->setText(
        QString::asprintf("%d;%d;%d;%d", dialog.left, dialog.top, dialog.right, dialog.bottom));
    return true;
}

// Page "Generial".

void TOutputPageControl::OutputVideoFileEditExit() {
    _JOB_BLOCK* job = job_for_store(OutputVideoFileEdit);
    if (!job)
        return;
    // The job holds the name in the local 8-bit encoding, so the length test and the comparison
    // below work on bytes of that encoding.
    const QByteArray name = OutputVideoFileEdit->text().toLocal8Bit();
    // A name of exactly TEXT_SIZE bytes is refused too, because the terminating zero needs one;
    // the longest accepted has TEXT_SIZE - 1.
    if (name.size() >= TEXT_SIZE) {
        refuse(OutputVideoFileEdit,
               QStringLiteral("The output file name can't be longer than %1 characters.")
                   .arg(TEXT_SIZE - 1));
        return;
    }
    // Leaving the edit without a change must not announce a changed row.
    if (std::strcmp(name.constData(), job->output_file_name) == 0)
        return;
    copy_text(job->output_file_name, name.constData());
    emit job_row_changed(job);
}

void TOutputPageControl::OutputVideoFileEditButtonClick() {
    const QString name =
        QFileDialog::getSaveFileName(window(), QStringLiteral("Output Video File"),
                                     OutputVideoFileEdit->text(), QStringLiteral("All files (*)"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    OutputVideoFileEdit->setText(name);
    // Setting the text from code doesn't count as leaving the edit, so the store is called here.
    OutputVideoFileEditExit();
}

void TOutputPageControl::VideoFormatComboBoxChange() {
    if (VideoFormatComboBox->currentIndex() < 0)
        return;
    // The item data carries the address of the library's format description as an integer. The
    // test below compares addresses, and the rule is then given the format's name.
    const auto* format = reinterpret_cast<const AVOutputFormat*>(
        VideoFormatComboBox->currentData().value<quintptr>());
    if (unchanged(current_job_ && format == current_job_->output_format))
        return;
    if (store_setting(VideoFormatComboBox, "format", text_of(QString::fromLatin1(format->name))) ==
        Stored::stored)
        emit job_row_changed(current_job_);
}

void TOutputPageControl::VideoFormatComboBoxExit() {
    // Leaving the list without a new choice ends at the unchanged test, unless the job is
    // converting.
    VideoFormatComboBoxChange();
}

void TOutputPageControl::StartTimeEditExit() {
    // The text is passed even when the box is off; `on` tells the rule whether it counts.
    store_setting(StartTimeEdit, "start",
                  text_of(StartTimeEdit->text(), StartTimeCheckBox->isChecked()));
}

void TOutputPageControl::DurationCheckBoxClick() {
    // Both radio boxes end up here: with DurationCheckBox checked the time edit opens and its text
    // counts, with the other one it closes and `on` is false. connect_handlers leaves this pair
    // out of box_click, so the enabling is done here.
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
    // The index is tested first because without a selected line there is no codec number to
    // compare.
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
    // Applies only while a quality is set. With a stored rate of 1500000 the comparison is with
    // "1500", so leaving that text alone keeps the quality, while typing 2000 goes on to the
    // store.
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
    // After a store the edit shows what the job now holds, to two decimals: a ratio of 1.7778
    // reads 1.78. With the box off the user's text is left as it is.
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
    // The lowest byte of the colour is printed first, so 0x336699 becomes "#996633". Passing the
    // number on as plain hexadecimal would swap the outer two components.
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
    // Without a selected line the test stops before the store, so no rule is asked and no message
    // appears.
    if (TargetComboBox->currentIndex() < 0 ||
        store_setting(TargetComboBox, "target", line_of(TargetComboBox)) != Stored::stored)
        return;
    emit job_row_changed(current_job_);
    // The whole job is shown again here, not just the encoder settings as after a change of video
    // codec.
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
    // Picking the codec the job already has stores nothing; a converting job still goes on to its
    // refusal.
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

// Serves combo boxes whose text may differ from the number the job keeps; `field` says which
// number to show afterwards. After a refusal it returns early, since refuse has already dealt with
// the display.
void TOutputPageControl::store_shown_as_number(QComboBox* combo, std::string_view rule,
                                               int _JOB_BLOCK::*field) {
    if (store_setting(combo, rule, text_of(combo->currentText())) != Stored::stored)
        return;
    // The selection is cleared first, because changing the index also rewrites the edit text; in
    // the other order the number would be lost. A stored 48000 then stands as plain "48000" with
    // no line selected.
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
    // The box state goes along with the selected line, so this handler can store both a new pick
    // and the switching off of the setting.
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
    // The equation is passed exactly as typed, an empty one included; accepting it is up to the
    // rule.
    store_setting(RCEQEdit, "rc-eq", text_of(RCEQEdit->text()));
}

void TOutputPageControl::RCOverrideEditExit() {
    store_setting(RCOverrideEdit, "rc-override",
                  text_of(RCOverrideEdit->text(), RCOverrideCheckBox->isChecked()));
}

void TOutputPageControl::IntrMaxtrixEditExit() {
    // The matrix text is handed over whole with the box state, so a refusal concerns the entire
    // text and the stored matrix is kept.
    store_setting(IntrMaxtrixEdit, "intra-matrix",
                  text_of(IntrMaxtrixEdit->text(), IntrMaxtrixCheckBox->isChecked()));
}

void TOutputPageControl::InterMatrixEditExit() {
    store_setting(InterMatrixEdit, "inter-matrix",
                  text_of(InterMatrixEdit->text(), InterMatrixCheckBox->isChecked()));
}

void TOutputPageControl::MEComboBoxExit() {
    // Passes the selected line through line_of, so with nothing selected the rule gets an empty
    // text.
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
    // A pure yes/no setting: the answer lies in `on`, and the 0.0 carries no meaning.
    store_setting(GPTSCheckBox, "gen-pts", number_of(0.0, GPTSCheckBox->isChecked()));
}
