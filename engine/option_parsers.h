#pragma once

// Turns the texts a user types (or a preset passes) into fields of a job's block. A text that
// is not acceptable sets `parse_error` and a message in `error_text` (each message ends in a
// line feed) and leaves the fields it would have written unchanged; nothing is printed.

#include "opt_block.h"

#include <cstdint>
#include <optional>
#include <vector>

// Codec by name: today's encoder names first ("msmpeg4"), then the codec's own name, so that
// "mp3" and "vorbis" find the codec that the LAME and libvorbis encoders provide.
void set_video_codec(_JOB_BLOCK* job, const char* name);
void set_audio_codec(_JOB_BLOCK* job, const char* name);
void set_output_format(_JOB_BLOCK* job, const char* name);

// "WxH" with any one separator character, or one of the twelve abbreviations ("ntsc", "cif");
// refused when the size with the job's pad bands is larger than a picture can be.
void set_frame_size(_JOB_BLOCK* job, const char* text);
// An abbreviation with a rate, "num/den", "num:den" or a decimal number ("29.97").
void set_frame_rate(_JOB_BLOCK* job, const char* text);
// A decimal integer, never refused.
void set_gop_size(_JOB_BLOCK* job, const char* text);

// "vcd", "svcd", "dvd" or "dv", optionally prefixed "pal-", "ntsc-" or "film-"; without a
// prefix the norm comes from the block's frame rate or from the opened inputs.
void apply_target(_JOB_BLOCK* job, const char* text);

// Durations ("%H:%M:%S" or seconds, optional fraction), in microseconds; 0 when unreadable.
void set_start_offset(_JOB_BLOCK* job, const char* text);
void set_duration_limit(_JOB_BLOCK* job, const char* text);
// A date and time; the current time when the text has none that can be read.
void set_output_timestamp(_JOB_BLOCK* job, const char* text);

// A rate-control equation the encoder can evaluate for every picture; empty is the encoder's
// own ("tex^qComp").
void set_rc_equation(_JOB_BLOCK* job, const char* text);

// "16:9" or a decimal number.
void set_frame_aspect(_JOB_BLOCK* job, const char* text);

// The library's own limit on picture sizes (av_image_check_size, which would also log): each
// side, 0 included, fits an int and the picture's buffers fit in memory.
bool is_picture_size_usable(int64_t width, int64_t height);

// The pad and crop bands as the settings pages keep them: "left;top;right;bottom".
struct FrameRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
std::optional<FrameRectangle> parse_rectangle(const char* text);

// 64 comma-separated coefficients; numbers after the 64th are ignored. On failure the
// message names the last coefficient read and `matrix` may be partly written.
bool parse_matrix(_JOB_BLOCK* job, const char* text, std::array<uint16_t, 64>& matrix);

// Rate-control overrides "start,end,q/start,end,q/...": q >= 1 forces that quantiser, q < 1
// sets the quality factor -q/100. No value when an entry is not three integers; an empty
// text has no entries.
std::optional<std::vector<RcOverride>> parse_rc_override(const char* text);
