#pragma once

// The settings of today's video encoders (quality, speed preset, deadline, profile, level,
// 10-bit output) for both front ends: each value is checked against the encoder the job's
// video goes to, in that encoder's own terms.

#include "settings_rules.h"

#include <string>
#include <vector>

// Their rows of the rule table, in page order.
std::vector<SettingRule> encoder_setting_rules();

// After a change of the video codec: the settings the new encoder would refuse go back to
// its own defaults (an encoder without these settings leaves them unused).
void fit_encoder_settings(_JOB_BLOCK& job);

// What the page lists offer for the job's encoder; all empty for an encoder without rules.
struct EncoderChoices {
    std::vector<std::string> speeds;
    std::vector<std::string> deadlines;
    std::vector<std::string> profiles;
    std::vector<std::string> levels;
};
EncoderChoices encoder_choices(const _JOB_BLOCK& job);
