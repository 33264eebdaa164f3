#pragma once

// The settings of today's video encoders (x264, x265, libvpx VP9, SVT-AV1, libaom AV1): each
// encoder's own quality scale, speed presets, profiles and levels, as one table that the
// engine, the settings pages and kivo-convert all read.

#include "opt_block.h"

#include <span>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

// How an encoder names its speed: by preset name or by a number in a range.
enum class SpeedKind { names, number };

struct VideoEncoderRules {
    const char* encoder;        // the library's encoder name
    const char* quality_option; // its CRF / CQ option
    float quality_min;
    float quality_max;
    float quality_default;
    SpeedKind speed_kind;
    const char* speed_option;
    std::span<const char* const> speed_names; // SpeedKind::names
    int speed_min;                            // SpeedKind::number
    int speed_max;
    const char* speed_default;
    bool has_deadline;                               // VP9's "good", "best", "realtime"
    std::span<const char* const> profiles;           // empty: the encoder takes no profile setting
    std::span<const char* const> levels;             // empty: no level setting
    std::span<const char* const> profiles_8bit_only; // profiles that refuse 10-bit pictures
};

// The rules of an encoder, or null for the encoders the old settings serve.
const VideoEncoderRules* video_encoder_rules(const char* encoder_name);
const VideoEncoderRules* video_encoder_rules(const AVCodec* encoder);

// The encoder of a codec that the program uses unless a job names another: SVT-AV1 for AV1
// where the library has it (much faster than libaom), otherwise the codec's first encoder.
const AVCodec* preferred_encoder(AVCodecID codec_id);

// The encoder a job's video goes to: the job's named encoder when it is one of the job's
// codec, SVT-AV1 for AV1 where the library has it, otherwise the codec's first encoder.
const AVCodec* job_video_encoder(const _JOB_BLOCK* job, AVCodecID codec_id);

// Whether the encoder takes each of the job's settings; 0, or the result code of the first
// one it refuses (RESULT_VIDEO_QUALITY ... RESULT_VIDEO_BIT_DEPTH). The encoders without
// rules leave these settings unused (the old quantiser settings serve them): always 0.
int check_video_encoder_settings(const _JOB_BLOCK* job, const AVCodec* encoder);

// A sentence naming the refused setting and what the encoder takes, for messages.
std::string video_setting_refusal(const _JOB_BLOCK* job, const AVCodec* encoder, int code);

// Gives a set-up encoder context the job's quality (switching rate control from bit rate to
// quality), speed, deadline, profile and level.
void apply_video_encoder_settings(const _JOB_BLOCK* job, AVCodecContext* encoder);

// Whether `profile` is one of the encoder's profiles of 10-bit pictures only ("high10").
bool is_ten_bit_profile(const VideoEncoderRules& rules, const std::string& profile);

// Whether a pixel format stores more than 8 bits per component.
bool is_high_bit_depth(int pixel_format);
