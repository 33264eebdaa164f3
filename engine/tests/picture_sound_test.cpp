/*
 * Checks the arithmetic that settles an output's frame rate and time base, and the routines that
 * work directly on picture and sound samples: padding, deinterlacing and volume. Each test builds
 * its own input and shares no state with the others. The picture tests start from evenly filled
 * frames, so a changed sample stands out against a known value. The volume tests hand plain
 * variables over as byte planes and read the result from the same memory, since the scaling is
 * done in place.
 */
#include "audio_path.h"
#include "output_setup.h"
#include "video_path.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// av_frame_free takes the address of a pointer and nulls it; here that is the by-value parameter,
// which is enough because unique_ptr drops its own copy.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// Rows are filled one by one because linesize may be larger than the visible width. Chroma planes
// are half as wide and high, so the sizes should be even.
Frame yuv420_frame(int width, int height, int fill) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // The buffer is laid out from the format, width and height, which must be set before this
    // call.
    av_frame_get_buffer(frame.get(), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? height / 2 : height); ++y)
            std::memset(frame->data[p] + y * frame->linesize[p], fill, p ? width / 2 : width);
    return frame;
}

TEST(FrameRateChoice, NearestEntryOfTheEncoderList) {
    const AVRational ntsc{30000, 1001};
    // The lists end with {0, 0}, as FFmpeg's encoder lists do. Without an exact entry the distance
    // decides: 30 is about 0.03 away from 30000/1001, and 25 almost 5.
    const AVRational with_ntsc[] = {{25, 1}, {24000, 1001}, {30000, 1001}, {0, 0}};
    const AVRational without[] = {{25, 1}, {30, 1}, {0, 0}};
    EXPECT_EQ(av_cmp_q(choose_frame_rate(ntsc, with_ntsc), ntsc), 0);
    EXPECT_EQ(av_cmp_q(choose_frame_rate(ntsc, without), AVRational{30, 1}), 0);
    // 27.5 lies half-way: the first of the equal ones.
    EXPECT_EQ(av_cmp_q(choose_frame_rate({55, 2}, without), AVRational{25, 1}), 0);
}

TEST(FrameRateChoice, LargeDenominatorsShrinkTo65280) {
    const struct {
        AVRational time_base;
        AVRational limited;
    } cases[] = {
        {{1001, 120000}, {544, 65280}},
        {{1001, 30000}, {1001, 30000}},
        // The frame-rate parser's decimal form of "25" stays exactly 25 frames a second.
        {{1001000, 25025000}, {1, 25}},
        // A rate above 65280 (a cover picture's 1/90000) never gives a time base of 0/65280.
        {{1, 90000}, {1, 65280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.time_base.num) + "/" + std::to_string(c.time_base.den));
        // The first case gives 1001 * 65280 / 120000 = 544.5, cut to 544; a denominator already
        // within the limit stays as it is. Numerator and denominator are compared separately, so
        // the reduced form counts and not just the value.
        const AVRational limited = limit_time_base(c.time_base);
        EXPECT_EQ(limited.num, c.limited.num);
        EXPECT_EQ(limited.den, c.limited.den);
    }
}

TEST(PadBands, FillOnlyTheBands) {
    Frame frame = yuv420_frame(32, 24, 0);
    // The bands are 4 rows at the top, 2 at the bottom, 6 columns at the left and 8 at the right,
    // leaving columns 6 to 23 and rows 4 to 21 untouched. The samples below sit on both sides of
    // these edges.
    fill_pad_bands(frame.get(), {200, 100, 50}, 4, 2, 6, 8, 32, 24);
    const auto luma = [&](int x, int y) { return frame->data[0][y * frame->linesize[0] + x]; };
    const auto chroma_u = [&](int x, int y) { return frame->data[1][y * frame->linesize[1] + x]; };
    EXPECT_EQ(luma(10, 0), 200); // top band
    EXPECT_EQ(luma(10, 3), 200);
    EXPECT_EQ(luma(10, 4), 0);   // inner picture
    EXPECT_EQ(luma(5, 10), 200); // left band
    EXPECT_EQ(luma(6, 10), 0);
    EXPECT_EQ(luma(23, 10), 0);
    EXPECT_EQ(luma(24, 10), 200); // right band
    EXPECT_EQ(luma(10, 21), 0);
    EXPECT_EQ(luma(10, 22), 200);   // bottom band
    EXPECT_EQ(chroma_u(1, 5), 100); // chroma left band is 3 wide
    EXPECT_EQ(chroma_u(3, 5), 0);
    EXPECT_EQ(chroma_u(5, 1), 100); // chroma top band is 2 high
    EXPECT_EQ(chroma_u(5, 2), 0);
    // The third plane is 12 rows high and its bottom band 2 / 2 = 1, so row 11 is the only one in
    // it.
    EXPECT_EQ(frame->data[2][11 * frame->linesize[2] + 5], 50);
}

TEST(Deinterlacer, KeepsEvenLinesAndFiltersOddOnes) {
    Frame input = yuv420_frame(16, 8, 0);
    Frame output = yuv420_frame(16, 8, 0);
    for (int y = 0; y < 8; ++y)
        std::memset(input->data[0] + y * input->linesize[0], y == 3 || y == 6 ? 200 : 40, 16);
    ASSERT_TRUE(deinterlace_lines(input.get(), output.get()));
    EXPECT_EQ(output->data[0][6 * output->linesize[0]], 200); // even lines are kept
    EXPECT_EQ(output->data[0][2 * output->linesize[0]], 40);
    // (-40 + 4*40 + 2*200 + 4*40 - 40 + 4) >> 3 = 80
    EXPECT_EQ(output->data[0][3 * output->linesize[0]], 80);
}

TEST(Deinterlacer, RefusesPackedPictures) {
    // Built by hand because yuv420_frame makes planar pictures only, while RGB24 keeps all three
    // components in one plane.
    Frame input(av_frame_alloc());
    input->format = AV_PIX_FMT_RGB24;
    input->width = 4;
    input->height = 4;
    av_frame_get_buffer(input.get(), 0);
    EXPECT_FALSE(deinterlace_lines(input.get(), input.get()));
}

TEST(Volume, SixteenBitSamplesFollowTheOldRule) {
    // Six interleaved values in one plane, passed as 3 by 2. Volume 256 leaves samples unchanged,
    // so 512 doubles them and 20000 clips at 32767. The later calls work on the results of the
    // earlier ones.
    std::vector<int16_t> samples = {1000, -1000, 20000, -20000, 3, -3};
    uint8_t* planes[] = {reinterpret_cast<uint8_t*>(samples.data())};
    apply_volume(planes, 3, 2, AV_SAMPLE_FMT_S16, 512);
    EXPECT_EQ(samples, (std::vector<int16_t>{2000, -2000, 32767, -32768, 6, -6}));
    apply_volume(planes, 3, 2, AV_SAMPLE_FMT_S16, 256);
    EXPECT_EQ(samples[0], 2000);
    apply_volume(planes, 3, 2, AV_SAMPLE_FMT_S16, 128);
    EXPECT_EQ(samples[0], 1000);
    EXPECT_EQ(samples[5], -3); // (-6 * 128 + 128) >> 8
}

// (s * volume + 128) >> 8 rounds to the nearest step, halves upward; a plain shift would
// round toward minus infinity and give every value below one step lower.
TEST(Volume, IntegerSamplesRoundToTheNearestStep) {
    struct Case {
        int volume;
        int sample;
        int expected;
    };
    // The negative rows pin the direction of halves: -1 at 384 is -1.5 and gives (-384 + 128) >> 8
    // = -1, where 1 gives 2.
    const Case cases[] = {
        {128, 1, 1},        {128, 3, 2},   {128, -1, 0},      {128, -3, -1},
        {384, 1, 2},        {384, -1, -1}, {384, 3, 5},       {100, 1000, 391},
        {100, -1001, -391}, {255, 1, 1},   {255, -128, -127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sample << " at volume " << c.volume);
        int16_t s16 = static_cast<int16_t>(c.sample);
        uint8_t* s16_plane[] = {reinterpret_cast<uint8_t*>(&s16)};
        apply_volume(s16_plane, 1, 1, AV_SAMPLE_FMT_S16, c.volume);
        EXPECT_EQ(s16, c.expected);

        // The same expected value must hold at 32 bits; with one channel the planar format needs
        // just one plane.
        int32_t s32 = c.sample;
        uint8_t* s32_plane[] = {reinterpret_cast<uint8_t*>(&s32)};
        apply_volume(s32_plane, 1, 1, AV_SAMPLE_FMT_S32P, c.volume);
        EXPECT_EQ(s32, c.expected);

        // Unsigned 8-bit sound is centred on 128.
        if (c.sample < -128 || c.sample > 127)
            continue;
        // The offset is removed before scaling and added back after it: -128 is stored as 0, and
        // at volume 255 becomes -127, stored as 1.
        uint8_t u8 = static_cast<uint8_t>(c.sample + 128);
        uint8_t* u8_plane[] = {&u8};
        apply_volume(u8_plane, 1, 1, AV_SAMPLE_FMT_U8, c.volume);
        EXPECT_EQ(u8, c.expected + 128);
    }
}

TEST(Volume, FloatPlanesClipAtFullScale) {
    std::vector<float> left = {0.25f, 0.75f};
    std::vector<float> right = {-0.25f, -0.75f};
    uint8_t* planes[] = {reinterpret_cast<uint8_t*>(left.data()),
                         reinterpret_cast<uint8_t*>(right.data())};
    // Planar sound has one plane per channel, and both must be scaled. Doubling 0.75 gives 1.5,
    // which is held at 1.0, and likewise at -1.0 on the other side.
    apply_volume(planes, 2, 2, AV_SAMPLE_FMT_FLTP, 512);
    EXPECT_FLOAT_EQ(left[0], 0.5f);
    EXPECT_FLOAT_EQ(left[1], 1.0f);
    EXPECT_FLOAT_EQ(right[1], -1.0f);
}

} // namespace
