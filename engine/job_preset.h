#pragma once

// One record for every preset a job can take: the output profiles' rows and the disc
// targets ("vcd", "svcd", "dvd", "dv") of the option parsers, and the one function that
// writes a preset into a job's block.

#include "opt_block.h"

#include <optional>

// The values one preset fixes; an unset member leaves the job's field as it was. Texts go
// through the option parsers, so a codec or container the library lacks is refused there.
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
    // Container behaviour of today's formats.
    std::optional<int> all_audio_tracks = std::nullopt;
    std::optional<int> faststart = std::nullopt;
    std::optional<int> keep_source_metadata = std::nullopt;
    std::optional<int> keep_surround = std::nullopt;
    std::optional<int> keep_source_times = std::nullopt;
    // Made for decoders of 8-bit pictures only (phones, browsers): no 10-bit output.
    bool eight_bit_pictures_only = false;
};

// Writes what the preset sets into the job: codecs and format; size, rate and group size,
// then the limits and the key frame interval that depend on them; the numeric fields; the
// encoder's own defaults and the video profile. A refused text leaves its parser's message
// in the job and the rest is still written.
void apply_preset(_JOB_BLOCK* job, const PresetRow& preset);
