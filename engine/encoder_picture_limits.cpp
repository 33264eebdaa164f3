/*
 * Turns a job's codec, picture size and rate control into a sentence saying why the picture is
 * refused, or into an empty string. Plain size limits are checked first, then the macroblock
 * count, which matters only when the rate control makes the encoder write a picture delay. The
 * job-level entry works out the codec and padded size and passes them to the same check.
 */
#include "encoder_picture_limits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {

// The delay field of an MPEG-1/2 picture header counts 90 kHz ticks below 0xFFFF.
constexpr int64_t delay_ticks = 0xFFFF;
constexpr int64_t ticks_per_second = 90000;
// Measured: a picture of noise at the coarsest quantiser took up to 320 bits a macroblock;
// a tenth more keeps a margin.
constexpr int64_t fewest_bits_per_macroblock = 352;

std::string size_text(int64_t width, int64_t height) {
    char text[64];
    std::snprintf(text, sizeof text, "%lldx%lld", static_cast<long long>(width),
                  static_cast<long long>(height));
    return text;
}

int64_t macroblocks(int64_t width, int64_t height) {
    // Partial blocks count as whole ones: 1920x1080 gives 120 * 68 = 8160.
    return ((width + 15) / 16) * ((height + 15) / 16);
}

// The encoder writes the delay only at a constant rate with a buffer the field can express.
bool writes_picture_delay(const _JOB_BLOCK& job) {
    const int64_t rate = job.rc_max_rate;
    return rate > 0 && job.rc_min_rate == job.rc_max_rate &&
           ticks_per_second * (int64_t{job.rc_buffer_size} - 1) <= rate * delay_ticks;
}

} // namespace

int64_t constant_rate_macroblock_limit(int64_t bits_per_second) {
    // Multiplies before dividing, since 65535 / 90000 alone would be 0 in integers. At 1000000
    // bit/s the longest delay passes 728166 bits, which leaves 2068 macroblocks.
    return bits_per_second * delay_ticks / ticks_per_second / fewest_bits_per_macroblock;
}

std::string encoder_picture_problem(const _JOB_BLOCK& job, int codec_id, int64_t width,
                                    int64_t height) {
    const bool mpeg1 = codec_id == AV_CODEC_ID_MPEG1VIDEO;
    if (!mpeg1 && codec_id != AV_CODEC_ID_MPEG2VIDEO)
        return {};
    const std::string asked = size_text(width, height);
    const int64_t largest = mpeg1 ? 4095 : 16383;
    if (width > largest || height > largest)
        return std::string(mpeg1 ? "MPEG-1" : "MPEG-2") + " video takes pictures of at most " +
               size_text(largest, largest) + " pixels, not " + asked + ".";
    // The sequence header keeps the low 12 bits of each dimension in a field that must not be
    // zero, and 4096, 8192 and 12288 would make it zero. MPEG-1 needs no such test, as its limit
    // is 4095.
    if (!mpeg1 && ((width > 0 && width % 4096 == 0) || (height > 0 && height % 4096 == 0)))
        return "MPEG-2 video takes no picture width or height that is a multiple of 4096, "
               "not " +
               asked + ".";
    if (writes_picture_delay(job)) {
        const int64_t limit = constant_rate_macroblock_limit(job.rc_max_rate);
        const int64_t asked_blocks = macroblocks(width, height);
        // A picture exactly at the limit passes. The 8160 macroblocks of 1920x1080 are refused at
        // 1000000 bit/s but fit at 4000000, where the limit is 8274.
        if (asked_blocks > limit)
            return "At a constant bit rate of " + std::to_string(job.rc_max_rate / 1000) +
                   " kbit/s, MPEG video takes pictures of at most " + std::to_string(limit) +
                   " macroblocks of 16x16 pixels; " + asked + " has " +
                   std::to_string(asked_blocks) + ".";
    }
    return {};
}

std::string job_picture_problem(const _JOB_BLOCK& job) {
    int codec_id = job.video_codec_id;
    // Without a named codec or an output format the id stays NONE, and the check returns empty.
    if (codec_id == AV_CODEC_ID_NONE && job.output_format)
        codec_id = job.output_format->video_codec;
    // Widened before the pads are added, so the sum cannot overflow int.
    return encoder_picture_problem(job, codec_id,
                                   int64_t{job.frame_width} + job.pad_left + job.pad_right,
                                   int64_t{job.frame_height} + job.pad_top + job.pad_bottom);
}
