/*
 * Builds the SettingKind behind a row of the rule table: the input type, whether a box stands in
 * front, a store function and, for some kinds, a function that reads the setting back from a job.
 * The field pointer or option name is captured when the maker runs, while the job comes in with
 * each call, so one rule serves any number of jobs. A store returns an empty string on success and
 * the refusal text otherwise. Range checks come before the write, so a value refused by them
 * leaves the job as it was.
 */
#include "settings_rule_makers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The bounds are long long to match "%lld"; callers pass int quotients, which widen without loss.
std::string limits_refusal(const char* what, long long minimum, long long maximum) {
    char text[256];
    std::snprintf(text, sizeof text, "%s must be >= %lld and <= %lld", what, minimum, maximum);
    return text;
}

// Without limits everything passes. With them a NaN fails both comparisons and counts as outside.
bool within(double value, const std::optional<ValueLimits>& limits) {
    return !limits || (value >= limits->minimum && value <= limits->maximum);
}

// A control's whole number times the unit of its field, when the product fits the field.
std::optional<int> scaled(double number, int scale) {
    // The fraction goes before the multiplication, so 2.9 at scale 1000 gives 2000 and not 2900.
    const double product = std::trunc(number) * scale;
    // Tested as a double because converting an out-of-range double to int is undefined. The
    // negated form also sends a NaN to the refusal.
    if (!(product >= INT_MIN && product <= INT_MAX))
        return std::nullopt;
    return static_cast<int>(product);
}

// A real gets six decimals, so 0.5 becomes "0.500000".
std::string format_number(double number, SettingInput input) {
    // "%f" of the largest double has 309 digits before the point, which still fits here; the
    // option's own size limit is checked by the caller.
    char text[512];
    if (input == SettingInput::real)
        std::snprintf(text, sizeof text, "%f", number);
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::trunc(number)));
    return text;
}

} // namespace

SettingKind integer_setting(int _JOB_BLOCK::*field) {
    return {SettingInput::integer, false, [field](_JOB_BLOCK& job, const SettingValue& value) {
                job.*field = static_cast<int>(std::trunc(value.number));
                return std::string();
            }};
}

SettingKind limited_integer_setting(int _JOB_BLOCK::*field, ValueLimits limits) {
    return {SettingInput::integer, false,
            [field, limits](_JOB_BLOCK& job, const SettingValue& value) -> std::string {
                const double number = std::trunc(value.number);
                if (!within(number, limits))
                    return limits.refusal;
                job.*field = static_cast<int>(number);
                return {};
            }};
}

// `scale` must not be 0, as the refusal divides by it. Those quotients round toward zero, so both
// quoted bounds fit: at scale 118 they are -18199013 and 18199013.
SettingKind scaled_integer_setting(int _JOB_BLOCK::*field, int scale, const char* what) {
    return {SettingInput::integer, false,
            [field, scale, what](_JOB_BLOCK& job, const SettingValue& value) -> std::string {
                const std::optional<int> stored = scaled(value.number, scale);
                if (!stored)
                    return limits_refusal(what, INT_MIN / scale, INT_MAX / scale);
                job.*field = *stored;
                return {};
            }};
}

SettingKind boxed_integer_setting(int _JOB_BLOCK::*field, int scale, int off_value,
                                  const char* what, std::optional<ValueLimits> limits) {
    // Copies are captured, but `what` and the refusal inside `limits` are pointers, so their texts
    // must outlive the rule, as string literals do.
    return {SettingInput::integer, true,
            [=](_JOB_BLOCK& job, const SettingValue& value) -> std::string {
                if (!value.on) {
                    job.*field = off_value;
                    return {};
                }
                // Limits apply in the control's unit, before scaling. A false result implies that
                // limits are present, which makes the dereference below valid.
                if (!within(std::trunc(value.number), limits))
                    return limits->refusal;
                const std::optional<int> stored = scaled(value.number, scale);
                if (!stored)
                    return limits_refusal(what, INT_MIN / scale, INT_MAX / scale);
                job.*field = *stored;
                return {};
            },
            [=](const _JOB_BLOCK& job) {
                // `off_value` doubles as the mark of a clear box. The integer division drops what
                // the control can't show: 1150500 at scale 1000 reads back as 1150.
                const int stored = job.*field;
                const bool on = stored != off_value;
                return SettingValue{on, {}, on ? static_cast<double>(stored / scale) : 0.0};
            }};
}

SettingKind real_setting(float _JOB_BLOCK::*field) {
    return {SettingInput::real, false, [field](_JOB_BLOCK& job, const SettingValue& value) {
                job.*field = static_cast<float>(value.number);
                return std::string();
            }};
}

SettingKind boxed_real_setting(float _JOB_BLOCK::*field, float off_value,
                               std::optional<ValueLimits> limits) {
    return {SettingInput::real, true, [=](_JOB_BLOCK& job, const SettingValue& value) {
                if (!value.on) {
                    job.*field = off_value;
                    return std::string();
                }
                // The check uses the double, before narrowing to float. The explicit std::string
                // keeps the lambda's return types equal, which its deduced return type needs.
                if (!within(value.number, limits))
                    return std::string(limits->refusal);
                job.*field = static_cast<float>(value.number);
                return std::string();
            }};
}

SettingKind flag_setting(int _JOB_BLOCK::*field) {
    return {SettingInput::flag, false,
            [field](_JOB_BLOCK& job, const SettingValue& value) {
                job.*field = value.on ? 1 : 0;
                return std::string();
            },
            [field](const _JOB_BLOCK& job) {
                // Any non-zero field reads as checked, even though the store writes just 0 or 1.
                return SettingValue{job.*field != 0, {}, 0.0};
            }};
}

SettingKind text_setting(std::string _JOB_BLOCK::*field) {
    return {SettingInput::text, false, [field](_JOB_BLOCK& job, const SettingValue& value) {
                job.*field = value.text;
                return std::string();
            }};
}

SettingKind boxed_text_setting(std::string _JOB_BLOCK::*field) {
    return {SettingInput::text, true, [field](_JOB_BLOCK& job, const SettingValue& value) {
                (job.*field).clear();
                // The field is already empty here, which covers both the clear box and the checked
                // box with no text.
                if (value.on && !value.text.empty())
                    job.*field = value.text;
                return std::string();
            }};
}

SettingKind parsed_setting(void (*parser)(_JOB_BLOCK*, const char*)) {
    return {SettingInput::text, false, [parser](_JOB_BLOCK& job, const SettingValue& value) {
                // The parsers report through the job and not by a return value, so an error left
                // from earlier would be taken for this one's.
                clear_parse_error(&job);
                parser(&job, value.text.c_str());
                // Copied out before the second clear, which keeps the error from being seen by the
                // next user of the job.
                std::string refusal = job.parse_error ? job.error_text : "";
                clear_parse_error(&job);
                return refusal;
            }};
}

// Presence in `named_options` is the whole state; the value is stored as an empty text.
SettingKind named_flag_setting(const char* option) {
    return {SettingInput::flag, false,
            [option](_JOB_BLOCK& job, const SettingValue& value) {
                if (value.on)
                    add_or_replace_option(job.named_options, option, "");
                else
                    remove_option(job.named_options, option);
                return std::string();
            },
            [option](const _JOB_BLOCK& job) {
                return SettingValue{contains_option(job.named_options, option), {}, 0.0};
            }};
}

SettingKind named_value_setting(const char* option, SettingInput input) {
    return {input, true,
            [option, input](_JOB_BLOCK& job, const SettingValue& value) -> std::string {
                if (!value.on) {
                    remove_option(job.named_options, option);
                    return {};
                }
                const std::string text = format_number(value.number, input);
                // OPT_TEXT_SIZE counts the terminating zero, hence >= here and one less in the
                // message.
                if (text.size() >= OPT_TEXT_SIZE) {
                    char refusal[128];
                    std::snprintf(refusal, sizeof refusal,
                                  "The value of the option \"%s\" can't be longer than %d "
                                  "characters.",
                                  option, OPT_TEXT_SIZE - 1);
                    return refusal;
                }
                add_or_replace_option(job.named_options, option, text.c_str());
                return {};
            },
            [option, input](const _JOB_BLOCK& job) {
                // Has the same size that the store enforces, so a value written by it fits when
                // read back.
                char text[OPT_TEXT_SIZE] = {};
                const bool present = get_option(job.named_options, option, text);
                double number = 0.0;
                if (present)
                    number = input == SettingInput::real ? std::atof(text) : std::atoi(text);
                return SettingValue{present, {}, number};
            }};
}

SettingKind custom_setting(SettingInput input, bool boxed, SettingStore store) {
    return {input, boxed, std::move(store)};
}
