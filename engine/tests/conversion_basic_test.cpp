#include "conversion_job.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <regex>

namespace kivo::test {
namespace {

TEST(Conversion, AviProfileMakesMsMpeg4WithMp3) {
    const std::string folder = output_folder("engine-avi");
    const std::string output = folder + "/out.avi";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), "AVI - Audio-Video Interleaved", output);
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_EQ(probe_value(output, "stream=codec_name", "v:0"), "msmpeg4v3");
    EXPECT_EQ(probe_value(output, "stream=codec_name", "a:0"), "mp3");
    EXPECT_TRUE(decodes_cleanly(output));
    // The encoder's messages while the packets flow (coefficient clipping) stay out of the
    // log: capture covers only codec opening and header writing.
    for (const std::string& line : codec_log_lines(conversion.codec_log))
        EXPECT_EQ(line.find("clipping"), std::string::npos) << line;
}

// Each codec's lines say which stream's encoder or decoder wrote them; none shows an
// address, which would be the same for every codec of one kind.
TEST(Conversion, TheCodecLogNamesEachCodecByItsStream) {
    const std::string output = output_folder("engine-codec-names") + "/out.mp4";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), "MP4 - H.264/AVC Video", output);
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    const std::vector<std::string> lines = codec_log_lines(conversion.codec_log);
    bool named = false;
    for (const std::string& line : lines) {
        named = named || line.rfind("[video encoder libx264 #0] ", 0) == 0;
        EXPECT_EQ(line.find(" @ 0x"), std::string::npos) << line;
    }
    EXPECT_TRUE(named) << testing::PrintToString(lines);
}

TEST(Conversion, FinalStatisticsGoToStandardError) {
    const std::string output = output_folder("engine-stats") + "/out.mp3";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), audio_source_1s()));
    apply_profile(conversion.job.get(), "MP3 - MPEG Layer-3 Audio", output);
    testing::internal::CaptureStderr();
    const int result = convert(conversion);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, RESULT_SUCCESS);
    EXPECT_TRUE(std::regex_search(
        written,
        std::regex(
            R"(\nvideo:0kB audio:1[56]kB global headers:0kB muxing overhead \d+\.\d{6}%\n)")))
        << written;
    // The last report is the sound-only line, shown once more at the end.
    ASSERT_FALSE(conversion.progress_lines.empty());
    EXPECT_EQ(conversion.progress_lines.back().rfind("Size:", 0), 0u);
    EXPECT_NE(conversion.progress_lines.back().find("Time:1.0"), std::string::npos)
        << conversion.progress_lines.back();
    EXPECT_EQ(conversion.job->progress_seconds, 1);
}

} // namespace
} // namespace kivo::test
