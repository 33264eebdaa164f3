// Variable frame rates through today's profiles: without an asked-for rate each picture
// keeps its source time, none repeated or dropped; an asked-for rate is made constant.

#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"
#include "option_parsers.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace kivo::test {
namespace {

// The times of the first video stream's decoded pictures, in seconds, in showing order.
std::vector<double> picture_times(const std::string& file) {
    const CommandResult probed =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "frame=best_effort_timestamp_time", "-of", "csv=p=0", file});
    std::vector<double> times;
    std::istringstream lines(probed.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

std::string variable_rate_source() {
    return fixture("variable_rate.mkv");
}

constexpr ProfileCase todays_video_profiles[] = {
    {"MP4 - H.264/AVC Video", "mp4"},      {"MP4 - H.265/HEVC Video", "mp4"},
    {"WebM - VP9 Video", "webm"},          {"WebM - AV1 Video", "webm"},
    {"MKV - Matroska H.264 Video", "mkv"}, {"MP4 for the Web (720p)", "mp4"},
};

class VariableRate : public testing::TestWithParam<ProfileCase> {};

TEST_P(VariableRate, EveryPictureKeepsItsTime) {
    const std::vector<double> source = picture_times(variable_rate_source());
    ASSERT_EQ(source.size(), 50u);
    const Converted converted =
        convert_with(variable_rate_source(), GetParam().profile, GetParam().extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(converted.frames_duplicated, 0);
    EXPECT_EQ(converted.frames_dropped, 0);
    const std::vector<double> output = picture_times(converted.output);
    ASSERT_EQ(output.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_NEAR(output[i] - output[0], source[i] - source[0], 0.001) << "picture " << i;
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

// An asked-for rate: every picture 1/25 s after the one before, for as long as the source.
TEST_P(VariableRate, AnAskedForRateIsConstant) {
    const std::vector<double> source = picture_times(variable_rate_source());
    ASSERT_FALSE(source.empty());
    const Converted converted =
        convert_with(variable_rate_source(), GetParam().profile, GetParam().extension,
                     [](_JOB_BLOCK* job) { set_frame_rate(job, "25"); });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_GT(converted.frames_duplicated, 0);
    const std::vector<double> output = picture_times(converted.output);
    ASSERT_GT(output.size(), source.size());
    for (size_t i = 1; i < output.size(); ++i)
        EXPECT_NEAR(output[i] - output[i - 1], 0.04, 0.001) << "picture " << i;
    EXPECT_NEAR(output.back() - output.front(), source.back() - source.front(), 0.041);
}

INSTANTIATE_TEST_SUITE_P(TodaysProfiles, VariableRate, testing::ValuesIn(todays_video_profiles));

} // namespace
} // namespace kivo::test
