// The encoders offered are those that open here: a device's encoder that the machine or the
// conversion cannot feed is neither listed nor taken by name.

#include "encoder_availability.h"
#include "opt_block.h"
#include "option_parsers.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(EncoderAvailability, DeviceEncodersThatCannotOpenAreLeftOut) {
    // VAAPI's encoders take only pictures in device memory, which no job hands them.
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"h264_vaapi", false}, {"hevc_vaapi", false}, {"vp9_vaapi", false}, {"mpeg2_vaapi", false},
        {"libx264", true},     {"libx265", true},     {"libvpx-vp9", true}, {"mpeg4", true},
        {"aac", true},         {"libopus", true},
    };
    for (const auto& c : cases) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(c.name);
        if (!encoder)
            continue; // a library built without it offers nothing to leave out
        EXPECT_EQ(encoder_opens_here(encoder), c.opens) << c.name;
        // Asked again, from the process's answers.
        EXPECT_EQ(encoder_opens_here(encoder), c.opens) << c.name;
    }
}

TEST(EncoderAvailability, EachCodecGetsAnEncoderThatOpens) {
    for (const AVCodecID id : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP9,
                               AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MJPEG, AV_CODEC_ID_VP8}) {
        const AVCodec* encoder = first_encoder_opening_here(id);
        ASSERT_NE(encoder, nullptr) << avcodec_get_name(id);
        EXPECT_TRUE(encoder_opens_here(encoder)) << encoder->name;
        EXPECT_EQ(encoder->id, id);
    }
}

TEST(EncoderAvailability, ANamedEncoderThatCannotOpenIsRefused) {
    _JOB_BLOCK job;
    const int codec = job.video_codec_id;
    set_video_codec(&job, "h264_vaapi");
    EXPECT_EQ(job.video_codec_id, codec);
    EXPECT_NE(job.parse_error, 0);
    EXPECT_STREQ(job.error_text, "The encoder 'h264_vaapi' does not open on this machine\n");
}

} // namespace
