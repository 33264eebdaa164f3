#pragma once

// The settings of the command line, written into a job through the same parsers and rules as
// the settings pages use.

#include "opt_block.h"

#include <string>
#include <vector>

struct _CONVERT_SETTING {
    std::string option; // "--size"
    std::string value;  // empty for the switches ("--vn")
};

// Whether `option` is a setting; `takes_value` tells whether it is followed by a value.
bool is_convert_setting(const std::string& option, bool& takes_value);

// Writes every setting into the job, in order. On the first refused value returns false with
// a message naming the option and the reason; the fields of that setting keep their values.
bool apply_convert_settings(_JOB_BLOCK* job, const std::vector<_CONVERT_SETTING>& settings,
                            std::string& message);

// The lines of --help that describe the settings.
const char* convert_settings_help();
