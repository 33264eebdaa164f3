#pragma once

// The output profiles the user picks from: container formats and target devices, each with
// the preset it writes into a job's block and the family of choice lists its pages offer.

#include "job_preset.h"

// Which choice lists the settings pages offer for a profile's jobs.
enum class PageFamily {
    audio,
    wav,
    mpeg1,
    mpeg2,
    mpeg4,
    avi,
    real,
    // The families of today's formats, after the old seven.
    modern_mp4,
    webm,
    matroska,
    modern_audio,
};
constexpr int PAGE_FAMILY_COUNT = 11;

// The families whose profiles make sound-only files.
bool is_sound_only_family(PageFamily family);

struct OutputProfile {
    const char* name; // null ends the table
    const char* extension;
    const PresetRow* preset;
    PageFamily page_family;
};

// The 28 profiles of the old list keep their numbers; today's formats follow them.
constexpr int OLD_OUTPUT_PROFILE_COUNT = 28;
constexpr int OUTPUT_PROFILE_COUNT = 36;

// The profiles in the order of the profile list, then the entry with a null name.
extern const OutputProfile output_profiles[OUTPUT_PROFILE_COUNT + 1];

// Writes the profile's preset into the job (apply_preset) after the parser error is cleared
// and today's container behaviour reset, which every profile stores; then the profile's
// name. A profile without a preset changes nothing.
void run_preset(const OutputProfile* profile, _JOB_BLOCK* job);

// The first profile of that name (exact, case-sensitive), or null.
const OutputProfile* find_profile_by_name(const char* name);
