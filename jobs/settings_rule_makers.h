#pragma once

// The kinds of rule the settings share: most settings differ only in the field they write,
// the unit of their control and the limits they keep. Each maker gives the kind of one row
// of the rule table. `what` names the setting in the refusals the makers word themselves.

#include "settings_rules.h"

// Limits of a control's value, in the control's unit, with the refusal for a value outside.
struct ValueLimits {
    double minimum;
    double maximum;
    const char* refusal;
};

// A whole number stored as the control shows it ("Volume:").
SettingKind integer_setting(int _JOB_BLOCK::*field);
// A whole number within limits ("Max:" of the quantiser scale: 1 to 31).
SettingKind limited_integer_setting(int _JOB_BLOCK::*field, ValueLimits limits);
// A whole number stored multiplied by `scale` ("Max:" of the lagrange factor, x 118); a
// product that does not fit the field is refused.
SettingKind scaled_integer_setting(int _JOB_BLOCK::*field, int scale, const char* what);
// A box in front of a whole number: checked stores the value x `scale` (refused when it does
// not fit, or outside `limits` when given), clear stores `off_value`.
SettingKind boxed_integer_setting(int _JOB_BLOCK::*field, int scale, int off_value,
                                  const char* what,
                                  std::optional<ValueLimits> limits = std::nullopt);
// A number stored as a float.
SettingKind real_setting(float _JOB_BLOCK::*field);
// A box in front of a number: checked stores it (within `limits` when given), clear stores
// `off_value`.
SettingKind boxed_real_setting(float _JOB_BLOCK::*field, float off_value,
                               std::optional<ValueLimits> limits = std::nullopt);
// A check box: 1 when checked, 0 when clear.
SettingKind flag_setting(int _JOB_BLOCK::*field);
// A text stored as it is; an empty one gives an empty text.
SettingKind text_setting(std::string _JOB_BLOCK::*field);
// A box in front of a text: checked and not empty stores it, otherwise the text is absent.
SettingKind boxed_text_setting(std::string _JOB_BLOCK::*field);
// A text through one of the option parsers, which say why they refuse it.
SettingKind parsed_setting(void (*parser)(_JOB_BLOCK*, const char*));
// A named codec option without a value: checked sets it, clear removes it.
SettingKind named_flag_setting(const char* option);
// A named codec option with a value behind a box: checked sets it to the control's number
// ("%d" of an integer, "%f" of a real), clear removes it.
SettingKind named_value_setting(const char* option, SettingInput input);
// A setting whose rule is its own.
SettingKind custom_setting(SettingInput input, bool boxed, SettingStore store);
