/*
 * Checks the status line and the time that build_progress_text derives from the bytes written, the
 * stream times and, when present, the picture figures. The sound cases share a helper that returns
 * the text together with the reported time; the picture case fills the figures itself and asks for
 * no time. Sizes count 1024 bytes to the KB but bitrates 1000 bits to the Kbit, so 51200 bytes
 * over 2 s read as 50KB and 204.8Kbits/s.
 */
#include "progress.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Some tests unpack this with structured bindings, so the order of the members matters.
struct SoundProgress {
    std::string text;
    double time = 0; // the time the line counts
};

// The progress line of a run without pictures that wrote `total_size` bytes.
SoundProgress sound_progress(int64_t total_size, std::vector<double> stream_times, bool is_last) {
    _PROGRESS_FIGURES figures;
    figures.total_size = total_size;
    figures.stream_times = std::move(stream_times);
    SoundProgress progress;
    progress.text = build_progress_text(figures, is_last, &progress.time);
    return progress;
}

TEST(ProgressText, SoundOnlyStartsWithSize) {
    const SoundProgress progress = sound_progress(51200, {2.0}, false);
    EXPECT_EQ(progress.text, "Size:      50KB Time:2.0 Bitrate: 204.8Kbits/s");
    EXPECT_EQ(progress.time, 2.0);
}

TEST(ProgressText, ShortTimesCountAsAHundredth) {
    const auto [text, time] = sound_progress(1000, {0.004, 0.0}, false);
    EXPECT_NE(text.find("Time:0.0 "), std::string::npos) << text;
    EXPECT_NE(text.find("Bitrate: 800.0Kbits/s"), std::string::npos) << text; // 8000 bits / 0.01 s
    EXPECT_DOUBLE_EQ(time, 0.01);
}

TEST(ProgressText, NothingWrittenShowsNoTime) {
    const auto [text, time] = sound_progress(2048, {0.0, 0.0}, true);
    EXPECT_NE(text.find("Time:0.0 Bitrate:   0.0Kbits/s"), std::string::npos) << text;
    EXPECT_GE(time, 1e10); // not a time the gauge can show
}

// Zero times are passed over and the lowest of the others wins, wherever it stands in the list.
TEST(ProgressText, SmallestPositiveStreamTimeCounts) {
    const auto [text, time] = sound_progress(0, {0.0, 3.5, 1.25}, false);
    EXPECT_NE(text.find("Time:1.2"), std::string::npos) << text;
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
    // A chroma plane has 64 pixels, so 64 * 65025 / 100 = 41616 is 20 dB for U too; V has no error
    // and reads inf.
    figures.video = video;
    const std::string text = build_progress_text(figures, false, nullptr);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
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
