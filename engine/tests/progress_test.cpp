#include "progress.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(ProgressText, SoundOnlyStartsWithSize) {
    _PROGRESS_FIGURES figures;
    figures.total_size = 51200;
    figures.stream_times = {2.0};
    double time = 0;
    EXPECT_EQ(build_progress_text(figures, false, &time),
              "Size:      50KB Time:2.0 Bitrate: 204.8Kbits/s");
    EXPECT_EQ(time, 2.0);
}

TEST(ProgressText, ShortTimesCountAsAHundredth) {
    _PROGRESS_FIGURES figures;
    figures.total_size = 1000;
    figures.stream_times = {0.004, 0.0};
    double time = 0;
    const std::string text = build_progress_text(figures, false, &time);
    EXPECT_NE(text.find("Time:0.0 "), std::string::npos) << text;
    EXPECT_NE(text.find("Bitrate: 800.0Kbits/s"), std::string::npos) << text; // 8000 bits / 0.01 s
    EXPECT_DOUBLE_EQ(time, 0.01);
}

TEST(ProgressText, NothingWrittenShowsNoTime) {
    _PROGRESS_FIGURES figures;
    figures.total_size = 2048;
    figures.stream_times = {0.0, 0.0};
    double time = 0;
    const std::string text = build_progress_text(figures, true, &time);
    EXPECT_NE(text.find("Time:0.0 Bitrate:   0.0Kbits/s"), std::string::npos) << text;
    EXPECT_GE(time, 1e10); // not a time the gauge can show
}

TEST(ProgressText, SmallestPositiveStreamTimeCounts) {
    _PROGRESS_FIGURES figures;
    figures.stream_times = {0.0, 3.5, 1.25};
    double time = 0;
    EXPECT_NE(build_progress_text(figures, false, &time).find("Time:1.2"), std::string::npos);
    EXPECT_DOUBLE_EQ(time, 1.25);
}

TEST(ProgressText, VideoLineWithPsnr) {
    _PROGRESS_FIGURES figures;
    figures.total_size = 2048;
    figures.stream_times = {1.0};
    _PROGRESS_VIDEO video;
    video.frame_number = 25;
    video.psnr = true;
    video.width = 16;
    video.height = 16;
    // Per picture: 256 pixels; an error of 256 * 65025 / 100 is 20 dB.
    video.error = {166464, 41616, 0};
    figures.video = video;
    const std::string text = build_progress_text(figures, false, nullptr);
    EXPECT_EQ(text.rfind("Frame:   25 PSNR=Y:20.00 U:20.00 V:inf *:", 0), 0u) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*:\d+\.\d\d Size:)"))) << text;

    // The last line marks itself and divides the accumulated errors by every picture.
    video.error = {166464 * 25, 41616 * 25, 0};
    figures.video = video;
    EXPECT_EQ(build_progress_text(figures, true, nullptr)
                  .rfind("Frame:   25 LPSNR=Y:20.00 U:20.00 V:inf", 0),
              0u);
}

TEST(ProgressText, PsnrOfLosslessIsInfinite) {
    EXPECT_TRUE(std::isinf(psnr(0)));
    EXPECT_DOUBLE_EQ(psnr(0.01), 20.0);
}

} // namespace
