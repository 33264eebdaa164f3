/*
 * Applies presets to a job block and checks which fields change. The fixture resets the block and
 * then gives four fields values that differ from the defaults, so a kept value can be told from a
 * reset one. A text that a parser refuses leaves its message in the block.
 */
#include "job_preset.h"

#include <gtest/gtest.h>

namespace {

struct JobPreset : ::testing::Test {
    _JOB_BLOCK job;
    void SetUp() override {
        reset_job_block(&job);
        job.frame_width = 1920;
        job.frame_height = 1080;
        job.video_bitrate = 333000;
        job.faststart = 1;
    }
};

TEST_F(JobPreset, WritesWhatItSetsAndKeepsTheRest) {
    // A zero in the preset counts as set: `faststart` goes from the fixture's 1 to 0.
    apply_preset(&job, {.name = "bit rates", .video_bitrate = 1000000, .faststart = 0});
    EXPECT_EQ(job.video_bitrate, 1000000);
    EXPECT_EQ(job.faststart, 0);
    EXPECT_EQ(job.frame_width, 1920);
    EXPECT_EQ(job.gop_size, 12);
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.parse_error, 0);
}

// The limits and the key frame interval act on the size and rate the same preset sets.
TEST_F(JobPreset, LimitsFollowTheSizeAndRateItSets) {
    // 3840x2160 shrinks to a third on both sides. The interval uses the limited rate: 2 s at 30 is
    // 60 pictures, not 120.
    apply_preset(&job, {.name = "limited",
                        .frame_size = "3840x2160",
                        .frame_rate = "60",
                        .key_frame_seconds = 2,
                        .max_frame_width = 1280,
                        .max_frame_height = 720,
                        .max_frame_rate = 30});
    EXPECT_EQ(job.frame_width, 1280);
    EXPECT_EQ(job.frame_height, 720);
    EXPECT_DOUBLE_EQ(static_cast<double>(job.frame_rate_num) / job.frame_rate_den, 30.0);
    EXPECT_EQ(job.gop_size, 60);
}

TEST_F(JobPreset, RefusedTextLeavesTheParsersMessageAndTheRestIsWritten) {
    apply_preset(&job, {.name = "odd", .video_codec = "no-such-codec", .audio_bitrate = 96000});
    EXPECT_EQ(job.parse_error, 1);
    EXPECT_STREQ(job.error_text, "Unknown codec 'no-such-codec'\n");
    EXPECT_EQ(job.audio_bitrate, 96000);
}

} // namespace
