#pragma once

// `OutputPageControl`: the seven settings pages below the job list. They show every encoding
// setting of one job (`show_job_settings`), offer the choice lists of the job's page family
// (`prepare_pages`) and store each control's value back into that job, refusing wrong values
// with a message (the handlers, in settings_handlers.cpp).
//
// While the shown job converts, the pages show it with every control disabled and the
// handlers store nothing into it; show the job again when its state changes.

#include "opt_block.h"
#include "output_profiles.h"
#include "settings_rules.h"

#include <QTabWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class QAbstractButton;
class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TKIVOColorComboBox;
class TKIVOFloatSpinEdit;
class TKIVOSpinEdit;

class TOutputPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TOutputPageControl(QWidget* parent = nullptr);

    // Start-up lists: every output container, the twelve targets, no codecs.
    void fill_initial_lists();
    // Enables the target list and "Disable Video", then fills the lists of the profile's
    // page family.
    void prepare_pages(const OutputProfile* profile);
    // Copies the job into every control while no job is attached, then attaches it.
    // A null job changes nothing.
    void show_job_settings(_JOB_BLOCK* job);
    // Every control of every page, labels and groups included.
    void set_pages_enabled(bool enabled);

    _JOB_BLOCK* current_job() const { return current_job_; }
    // After the last row was deselected: the handlers store into no job.
    void clear_current_job() { current_job_ = nullptr; }

    // "pal-vcd", "ntsc-svcd", ...: the target a job's container and frame rate amount to;
    // empty when they amount to none.
    static QString target_line(const _JOB_BLOCK* job);

    // Page "Generial".
    QLineEdit* OutputVideoFileEdit;
    QPushButton* GotoFolderBtn;
    QComboBox* VideoFormatComboBox;
    QCheckBox* StartTimeCheckBox;
    QLineEdit* StartTimeEdit;
    QRadioButton* DurationCheckBox;
    QRadioButton* FullTimeCheckRadioBox;
    QLineEdit* DurationTimeEdit;
    QLineEdit* TimeStampTimeEdit;
    QLineEdit* TitileEdit;
    QLineEdit* AuthorEdit;
    QLineEdit* CopyrightEdit;
    QLineEdit* CommentEdit;
    QCheckBox* FSCheckBox;
    TKIVOSpinEdit* FSSpinEdit;

    // Page "Video".
    QComboBox* VideoCodecComboBox;
    QCheckBox* DVCheckBox;
    QComboBox* BitrateComboBox;
    QCheckBox* MBCheckBox;
    TKIVOSpinEdit* MBSpinEdit;
    QCheckBox* MaxbrCheckBox;
    TKIVOSpinEdit* MaxbrSpinEdit;
    QCheckBox* ToleranceCheckBox;
    TKIVOSpinEdit* ToleranceSpinEdit;
    QCheckBox* BufSizeCheckBox;
    TKIVOSpinEdit* BufSizeSpinEdit;
    QComboBox* FrameRateComboBox;
    QComboBox* FrameSizeComboBox;
    QCheckBox* AspectCheckBox;
    QLineEdit* AspectEdit;
    QCheckBox* SQCheckBox;
    QLineEdit* PadEdit;
    TKIVOColorComboBox* PadColorComboBox;
    QLineEdit* CropEdit;
    TKIVOSpinEdit* PassSpinEdit;
    QComboBox* TargetComboBox;
    // Group "Encoder Setting": today's encoders.
    QCheckBox* CRFCheckBox;
    TKIVOFloatSpinEdit* CRFSpinEdit;
    QComboBox* SpeedComboBox;
    QComboBox* DeadlineComboBox;
    QComboBox* VideoProfileComboBox;
    QComboBox* LevelComboBox;
    QCheckBox* TenBitCheckBox;

    // Page "Audio".
    QComboBox* AudioComboBox;
    QCheckBox* DACheckBox;
    QComboBox* AudioBitrateComboBox;
    QCheckBox* QualityCheckBox;
    TKIVOFloatSpinEdit* QualitySpinEdit;
    QComboBox* SampleRateComboBox;
    QComboBox* ChannelComboBox;
    TKIVOSpinEdit* VolumeSpinEdit;

    // Page "Advance Video".
    QCheckBox* IntraFrameCheckBox;
    QCheckBox* PFCheckBox;
    QComboBox* PFComboBox;
    QCheckBox* GOPCheckBox;
    TKIVOSpinEdit* GOPSpinEdit;
    QCheckBox* SquishCheckBox;
    TKIVOFloatSpinEdit* SquishSpinEdit;
    TKIVOSpinEdit* MaxScaleSpinEdit;
    TKIVOSpinEdit* MinScaleSpinEdit;
    TKIVOFloatSpinEdit* ScaleSpinEdit;
    TKIVOSpinEdit* MaxDiffSpinEdit;
    TKIVOFloatSpinEdit* BlurSpinEdit;
    TKIVOFloatSpinEdit* CompressionSpinEdit;
    TKIVOSpinEdit* MaxLFSpinEdit;
    TKIVOSpinEdit* MinLFSpinEdit;
    TKIVOSpinEdit* MaxMQSSpinEdit;
    TKIVOSpinEdit* MinMQSSpinEdit;

    // Page "Codec 1".
    TKIVOFloatSpinEdit* ComplexitySpinEdit;
    TKIVOFloatSpinEdit* BQFactorSpinEdit;
    TKIVOFloatSpinEdit* IQFactorSpinEdit;
    TKIVOFloatSpinEdit* BQOffsetSpinEdit;
    TKIVOFloatSpinEdit* IQOffsetSpinEdit;
    QCheckBox* IBiasCheckBox;
    TKIVOSpinEdit* IBiasSpinEdit;
    QCheckBox* PBiasCheckBox;
    TKIVOSpinEdit* PBiasSpinEdit;
    QLineEdit* RCEQEdit;
    QCheckBox* RCOverrideCheckBox;
    QLineEdit* RCOverrideEdit;
    QComboBox* MEComboBox;
    QCheckBox* METhresholdCheckBox;
    TKIVOSpinEdit* METhresholdSpinEdit;
    QCheckBox* MBThresholdCheckBox;
    TKIVOSpinEdit* MBThresholdSpinEdit;
    QCheckBox* BFramesCheckBox;
    TKIVOSpinEdit* BFramesSpinEdit;
    QCheckBox* PreMECheckBox;
    TKIVOSpinEdit* PreMESpinEdit;
    QCheckBox* SCThresholdCheckBox;
    TKIVOSpinEdit* SCThresholdSpinEdit;
    QCheckBox* MERangeCheckBox;
    TKIVOSpinEdit* MERangeSpinEdit;
    QCheckBox* DeinterlaceCheckBox;
    QCheckBox* CalcPSNRCheckBox;
    QCheckBox* IntrMaxtrixCheckBox;
    QLineEdit* IntrMaxtrixEdit;
    QCheckBox* InterMatrixCheckBox;
    QLineEdit* InterMatrixEdit;

    // Page "Codec 2".
    TKIVOSpinEdit* DCSpinEdit;
    TKIVOSpinEdit* MEPCSpinEdit;
    QCheckBox* SkipThresholdCheckBox;
    TKIVOSpinEdit* SkipThresholdSpinEdit;
    QCheckBox* SkipFactorCheckBox;
    TKIVOSpinEdit* SkipFactorSpinEdit;
    QCheckBox* SkipExpCheckBox;
    TKIVOSpinEdit* SkipExpSpinEdit;
    QCheckBox* GPTSCheckBox;
    QCheckBox* AIVCheckBox;
    QCheckBox* AICCheckBox;
    QCheckBox* CBPCheckBox;
    QCheckBox* UMVCheckBox;
    QCheckBox* QPRDCheckBox;
    QCheckBox* SliceCheckBox;
    QCheckBox* ILMECheckBox;
    QCheckBox* ALTCheckBox;
    QCheckBox* MV4CheckBox;
    QCheckBox* OBMCCheckBox;
    QCheckBox* QPELCheckBox;
    QCheckBox* LOOPCheckBox;
    QCheckBox* GMCCheckBox;
    QCheckBox* PARTCheckBox;
    QCheckBox* MV0CheckBox;
    QCheckBox* ScanOffsetCheckBox;
    QCheckBox* CGOPCheckBox;
    QCheckBox* TRELLCheckBox;

    // Page "Codec 3".
    QCheckBox* VLCCheckBox;
    QCheckBox* ACCheckBox;
    QCheckBox* CMPCheckBox;
    TKIVOSpinEdit* CMPSpinEdit;
    QCheckBox* SUBCMPCheckBox;
    TKIVOSpinEdit* SUBCMPSpinEdit;
    QCheckBox* MBCMPCheckBox;
    TKIVOSpinEdit* MBCMPSpinEdit;
    QCheckBox* ILDCTCMPCheckBox;
    TKIVOSpinEdit* ILDCTCMPSpinEdit;
    QCheckBox* NSSEWCheckBox;
    TKIVOSpinEdit* NSSEWSpinEdit;
    QCheckBox* PRECMPCheckBox;
    TKIVOSpinEdit* PRECMPSpinEdit;
    QCheckBox* LUMIMaskCheckBox;
    TKIVOFloatSpinEdit* LUMIMaskSpinEdit;
    QCheckBox* TCPLXMaskCheckBox;
    TKIVOFloatSpinEdit* TCPLXMaskSpinEdit;
    QCheckBox* SCPLXMaskCheckBox;
    TKIVOFloatSpinEdit* SCPLXMaskSpinEdit;
    QCheckBox* PMaskCheckBox;
    TKIVOFloatSpinEdit* PMaskSpinEdit;
    QCheckBox* DarkMaskCheckBox;
    TKIVOFloatSpinEdit* DarkMaskSpinEdit;
    QCheckBox* ErrorRateCheckBox;
    TKIVOSpinEdit* ErrorRateSpinEdit;
    QCheckBox* QNSCheckBox;
    TKIVOSpinEdit* QNSSpinEdit;
    QCheckBox* ErrorResilienceCheckBox;
    TKIVOSpinEdit* ErrorResilienceSpinEdit;
    QCheckBox* ErrorConcealmentCheckBox;
    TKIVOSpinEdit* ErrorConcealmentSpinEdit;
    QCheckBox* DCTALGOCheckBox;
    TKIVOSpinEdit* DCTALGOSpinEdit;
    QCheckBox* IDCTALGOCheckBox;
    TKIVOSpinEdit* IDCTALGOSpinEdit;

signals:
    // A handler changed what the job's row shows (output name, format, target preset).
    void job_row_changed(_JOB_BLOCK* job);
    // A handler is about to store a control's value into the job (it may still refuse it).
    void job_settings_changed(_JOB_BLOCK* job);
    // `show_job_settings` found this profile by the job's `profile_name` (null: none), for
    // the profile list of the main window to select its line.
    void job_profile_shown(const OutputProfile* profile);

public slots:
    // Page "Generial".
    void OutputVideoFileEditExit();
    void OutputVideoFileEditButtonClick();
    void VideoFormatComboBoxChange();
    void VideoFormatComboBoxExit();
    void StartTimeEditExit();
    void DurationCheckBoxClick();
    void DurationTimeEditExit();
    void TimeStampTimeEditExit();
    void TitileEditExit();
    void AuthorEditExit();
    void CopyrightEditExit();
    void CommentEditExit();

    // Page "Video".
    void VideoCodecComboBoxChange();
    void DVCheckBoxClick();
    void BitrateComboBoxExit();
    void FrameRateComboBoxExit();
    void FrameSizeComboBoxExit();
    void AspectEditExit();
    void SQCheckBoxClick();
    void PadEditButtonClick();
    void PadEditExit();
    void CropEditButtonClick();
    void CropEditExit();
    void PadColorComboBoxChange();
    void PassSpinEditEditExit();
    void TargetComboBoxChange();
    void CRFSpinEditEditExit();
    void SpeedComboBoxExit();
    void DeadlineComboBoxExit();
    void VideoProfileComboBoxExit();
    void LevelComboBoxExit();
    void TenBitCheckBoxClick();

    // Page "Audio".
    void AudioComboBoxChange();
    void DACheckBoxClick();
    void AudioBitrateComboBoxExit();
    void QualitySpinEditEditExit();
    void SampleRateComboBoxExit();
    void ChannelComboBoxExit();
    void VolumeSpinEditEditExit();

    // Page "Advance Video".
    void IntraFrameCheckBoxClick();
    void PFComboBoxChange();
    void SquishSpinEditEditExit();
    void MaxScaleSpinEditEditExit();
    void MinScaleSpinEditEditExit();
    void ScaleSpinEditEditExit();
    void MaxDiffSpinEditEditExit();
    void BlurSpinEditEditExit();
    void CompressionSpinEditEditExit();
    void MaxLFSpinEditEditExit();
    void MinLFSpinEditEditExit();
    void MaxMQSSpinEditEditExit();
    void MinMQSSpinEditEditExit();

    // Page "Codec 1".
    void ComplexitySpinEditEditExit();
    void BQFactorSpinEditEditExit();
    void IQFactorSpinEditEditExit();
    void BQOffsetSpinEditEditExit();
    void IQOffsetSpinEditEditExit();
    void RCEQEditExit();
    void RCOverrideEditExit();
    void IntrMaxtrixEditExit();
    void InterMatrixEditExit();
    void MEComboBoxExit();
    void BFramesSpinEditEditExit();
    void DeinterlaceCheckBoxClick();
    void CalcPSNRCheckBoxClick();

    // Page "Codec 2".
    void DCSpinEditEditExit();
    void MEPCSpinEditEditExit();
    void GPTSCheckBoxClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A box in front of a setting: its partner is enabled exactly when it is checked, and
    // a click stores the partner's value (or the setting's off value).
    struct BoxPartner {
        QAbstractButton* box;
        QWidget* partner;
        std::function<void()> store;
    };
    // Settings that the pages show and store by their rule alone: an integer spin behind a
    // box, a flag of `named_options`, a valued option of `named_options` behind a box.
    struct BoxedIntSetting {
        QCheckBox* box;
        TKIVOSpinEdit* spin;
        const SettingRule* rule;
    };
    struct FlagOption {
        QCheckBox* box;
        const SettingRule* rule;
    };
    struct ValuedOption {
        QCheckBox* box;
        QAbstractSpinBox* spin;
        const SettingRule* rule;
    };
    enum class Stored { no_job, stored, refused };
    // Where a setting's label, or the box in front of it, goes; its control takes the next
    // column. A check box that is the setting's control takes the cell itself.
    struct ControlPlace {
        QGridLayout* grid = nullptr;
        int row = 0;
        int column = 0;
        int span = 1;                 // the control's columns
        Qt::Alignment alignment = {}; // the control's
    };
    using ControlSlot = std::variant<QLineEdit**, QComboBox**, TKIVOColorComboBox**,
                                     TKIVOSpinEdit**, TKIVOFloatSpinEdit**, QCheckBox**>;
    using BoxSlot = std::variant<std::monostate, QCheckBox**, QRadioButton**>;
    // How a control's value reaches the setting's rule: through the control's handler, or
    // by the rule alone.
    enum class StoreBy { handler, boxed_int, valued_option, flag_option };
    // When a list stores: as its kind does (an editable one when left, another when a line
    // is picked), only when left, or both.
    enum class StoreWhen { by_kind, left, picked_and_left };
    // The controls of one setting: the setting's rule names their page and the text of the
    // label, or the caption of the box in front or of the check box; the row holds what the
    // rule does not.
    struct SettingControls {
        const char* rule;
        ControlSlot control;
        const char* name;
        const char* hint = nullptr;
        ControlPlace place;
        BoxSlot box = {};
        const char* box_name = nullptr;
        std::optional<const char*> label_hint = {}; // of the label or box; none: the control's
        void (TOutputPageControl::*store)() = nullptr;
        StoreBy store_by = StoreBy::handler;
        StoreWhen store_when = StoreWhen::by_kind;
        bool editable = false;                              // a combo box takes typed text
        int contents = 12;                                  // a combo box's width, in characters
        int min_width = 0;                                  // a line edit's
        QLineEdit* (*make_edit)(QWidget* parent) = nullptr; // a line edit of a kind of its own
    };
    using SettingRows = std::vector<SettingControls>;

    // Each page: its groups and grids, the controls that are no setting's, and the rows of
    // its settings' controls.
    void build_general_page(SettingRows& rows);
    void build_video_page(SettingRows& rows);
    void build_audio_page(SettingRows& rows);
    void build_advanced_video_page(SettingRows& rows);
    void build_codec1_page(SettingRows& rows);
    void build_codec2_page(SettingRows& rows);
    void build_codec3_page(SettingRows& rows);
    // Makes, places and connects the controls of every rule of the table, in its order.
    void build_setting_controls(const SettingRows& rows);
    void build_setting(const SettingRule& rule, const SettingControls& row);
    void connect_setting(const SettingControls& row, QWidget* control, QAbstractButton* box);
    // The ranges, first values and buttons that some controls have beyond their kind's.
    void finish_setting_controls();
    void connect_handlers();

    // Control makers: each names the control, gives it its hint and registers it for
    // `set_pages_enabled`.
    template <typename Control> Control* make(const char* name, const char* hint = nullptr);
    QCheckBox* make_check(const char* name, const char* caption, const char* hint = nullptr);
    QLabel* make_label(const char* text, const char* hint = nullptr);
    QGroupBox* make_group(const char* title);
    TKIVOSpinEdit* make_spin(const char* name, const char* hint = nullptr);
    TKIVOFloatSpinEdit* make_float_spin(const char* name, const char* hint = nullptr);
    QComboBox* make_combo(const char* name, bool editable, const char* hint = nullptr);
    // `store` runs when the control is left (edits, editable combos, MEComboBox).
    void on_exit(QWidget* control, std::function<void()> store);
    void on_spin_exit(QAbstractSpinBox* spin, std::function<void()> store);
    void add_box(QAbstractButton* box, QWidget* partner, std::function<void()> store);

    void apply_box_partner_rule();
    void show_general_page(const _JOB_BLOCK& job);
    void show_video_page(const _JOB_BLOCK& job);
    // The encoder group: its lists offer what the job's encoder takes.
    void show_encoder_settings(const _JOB_BLOCK& job);
    // The same, and the pixel format, after a handler changed them: the job is detached
    // meanwhile, so that the filling stores nothing.
    void reshow_encoder_settings(_JOB_BLOCK* job);
    void show_audio_page(const _JOB_BLOCK& job);
    void show_advanced_video_page(const _JOB_BLOCK& job);
    void show_codec_pages(const _JOB_BLOCK& job);

    // The job the handlers may store into: none while the pages are filled or the job
    // converts (the latter is refused with a message at `control`).
    _JOB_BLOCK* job_for_store(QWidget* control);
    // Whether a list's line is the job's own already (`same_as_job`), so that picking it
    // stores nothing: not for a converting job, which is told that it keeps its settings.
    bool unchanged(bool same_as_job) const;
    // Shows the refusal, then gives the focus back to the control.
    void refuse(QWidget* control, const QString& text);
    void return_focus(QWidget* control);
    void box_click(const BoxPartner& entry);
    // Stores the value through the setting's rule; a refusal is shown and the focus goes
    // back to `control`.
    Stored store_setting(QWidget* control, std::string_view rule, const SettingValue& value);
    // Stores the combo box's text; once stored, the box shows the number the job holds.
    void store_shown_as_number(QComboBox* combo, std::string_view rule, int _JOB_BLOCK::*field);
    void store_boxed_int(const BoxedIntSetting& setting);
    void store_flag_option(const FlagOption& option);
    void store_valued_option(const ValuedOption& option);
    // Runs the rectangle dialog on the edit's text; true when it wrote the edit (OK).
    bool edit_rectangle(QLineEdit* edit);

    _JOB_BLOCK* current_job_ = nullptr;
    std::vector<QWidget*> controls_;
    std::vector<BoxPartner> box_partners_;
    std::vector<BoxedIntSetting> boxed_ints_;
    std::vector<FlagOption> flag_options_;
    std::vector<ValuedOption> valued_options_;
    std::vector<std::pair<QObject*, std::function<void()>>> exit_handlers_;
    bool refocusing_ = false; // the pages move the focus themselves: nothing is left
    // A box in front of a setting was clicked: the value its partner holds is the user's next
    // thing to change, and a refusal leaves both as they are.
    bool storing_from_box_ = false;
};
