#pragma once

// The output profiles the user picks from: container formats and target devices, each with
// the preset it writes into a job's block and the family of choice lists its pages offer.

#include "opt_block.h"

#include <optional>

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

// The values one preset fixes; an unset member leaves the job's field as it was. Texts go
// through the option parsers, so a codec or container the library lacks is skipped.
struct PresetRow {
    const char* name;
    const char* video_codec = nullptr;
    const char* audio_codec = nullptr;
    const char* format = nullptr;
    const char* frame_size = nullptr;
    const char* frame_rate = nullptr;
    const char* gop_size = nullptr;
    std::optional<int> pixel_format = std::nullopt;
    std::optional<int> video_disable = std::nullopt;
    std::optional<int> video_bitrate = std::nullopt;
    std::optional<int> rc_max_rate = std::nullopt;
    std::optional<int> rc_min_rate = std::nullopt;
    std::optional<int> rc_buffer_size = std::nullopt;
    std::optional<int> audio_bitrate = std::nullopt;
    std::optional<int> audio_sample_rate = std::nullopt;
    std::optional<int> audio_channels = std::nullopt;
    std::optional<int> mux_packet_size = std::nullopt;
    std::optional<int> mux_rate = std::nullopt;
    std::optional<float> mux_preload = std::nullopt;
    std::optional<int> make_psp_thumbnail = std::nullopt;
    bool scan_offset = false; // applied to the job's codec options, not listed as named
    // Today's formats. The encoder's own quality, speed and deadline defaults are stored
    // when `encoder_defaults` is set.
    bool encoder_defaults = false;
    const char* video_profile = nullptr;
    // A key frame at least this often: the group size in frames at the job's frame rate.
    std::optional<int> key_frame_seconds = std::nullopt;
    // Device limits: a larger picture is scaled down keeping its shape, a faster rate divided.
    std::optional<int> max_frame_width = std::nullopt;
    std::optional<int> max_frame_height = std::nullopt;
    std::optional<int> max_frame_rate = std::nullopt;
    // Container behaviour, stored by every preset (the old ones clear it).
    int all_audio_tracks = 0;
    int faststart = 0;
    int keep_source_metadata = 0;
};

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

// Writes the profile's preset into the job: the parser error cleared; codecs and format;
// size, rate and group size; the numeric fields; the profile's name. A profile without a
// preset changes nothing.
void run_preset(const OutputProfile* profile, _JOB_BLOCK* job);

// The first profile of that name (exact, case-sensitive), or null.
const OutputProfile* find_profile_by_name(const char* name);
