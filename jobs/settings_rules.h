#pragma once

// The rules of every job setting, in one place for both front ends: the settings pages hand
// over what a control holds, kivo-convert the text after its option. A rule reads the value,
// checks it and stores it into the job, or returns the refusal the user is shown; a refused
// value leaves the job as it was, unless the rule says otherwise. FFmpeg only, no Qt.
//
// A new setting is one row of the table (settings_rule_table.cpp): its command-line name,
// the page and label of its control, and the kind of rule it follows.

#include "opt_block.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the setting's control holds.
enum class SettingInput {
    flag,    // a check box: `on` only
    text,    // an edit or an editable combo box: `text`
    integer, // an integer spin edit: `number`, a whole number
    real,    // a float spin edit: `number`
};

struct SettingValue {
    bool on = true; // the box in front of the setting is checked, or the check box itself
    std::string text;
    double number = 0.0;
};

// Stores the value into the job; returns the refusal, or an empty text when accepted.
using SettingStore = std::function<std::string(_JOB_BLOCK& job, const SettingValue& value)>;
// What the setting's controls show of the job.
using SettingShow = std::function<SettingValue(const _JOB_BLOCK& job)>;

// How a setting is read, checked, stored and shown; the makers of
// settings_rule_makers.h give one for each kind of setting.
struct SettingKind {
    SettingInput input;
    bool boxed; // a box in front of the control turns the setting on and off
    SettingStore store;
    SettingShow show = {}; // empty where the pages show the setting in a way of their own
};

struct SettingRule {
    const char* name;       // the command-line option without "--"
    const char* page;       // the settings page of its control
    const char* label;      // the control's label or caption there
    const char* value_name; // what --help puts after the option; null for flags
    const char* help;       // the rest of its --help line
    SettingKind kind;
};

// Every rule, page by page in the order of the pages.
const std::vector<SettingRule>& setting_rules();
// The rule of that name, or null.
const SettingRule* find_setting_rule(std::string_view name);
// The rule of that name; the name is one the caller knows to be in the table.
const SettingRule& setting_rule(std::string_view name);

// Reads a command-line text as the rule's control would hold it: "off" clears the box of a
// boxed setting, integer and real settings need a number. No value when it cannot be read.
std::optional<SettingValue> read_setting_text(const SettingRule& rule, const std::string& text);

// The decimal integer at the start of a text (blanks and a sign allowed, reading stops at the
// first other character, no digits give 0), saturated at the range of long long.
long long leading_integer(const std::string& text);

// For a codec option that the conversion sets itself, so that a named option of that name
// would be overwritten: the setting to use instead ("--gop" for "g"), or an empty text when
// no setting sets it. Null for the other options.
const char* setting_for_codec_option(const char* option);

// The sixteen standard colours by name, as the pad colour list shows them.
struct NamedColour {
    const char* name;
    int colour; // red in bits 0-7, green 8-15, blue 16-23
};
const std::vector<NamedColour>& standard_colours();
