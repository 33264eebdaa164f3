// Films' surround sound through today's profiles: every channel stays in its place, and the
// count changes only when the profile or the job asks for another, said after the result.

#include "conversion_job.h"
#include "media_fixtures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace kivo::test {
namespace {

constexpr const char* FLAC = "FLAC - Free Lossless Audio";
constexpr const char* OPUS = "Opus - Opus Audio";
constexpr const char* MATROSKA = "MKV - Matroska H.264 Video";
constexpr const char* H264_MP4 = "MP4 - H.264/AVC Video";
constexpr const char* WEBM = "WebM - VP9 Video";
constexpr const char* WEB_720P = "MP4 for the Web (720p)";

constexpr const char* FIVE_ONE = "surround_5_1_side.mkv";
constexpr const char* SEVEN_ONE = "surround_7_1.mkv";

// Channels carrying the fixtures' tones: the centre, and the first rear or back channel,
// which every layout of 6 and 8 channels has in these places.
constexpr int CENTRE = 2;
constexpr int REAR_LEFT = 4;

// Loud channels hold a tone (-21 dB and -27 dB at the source); a silent one holds at most
// what a lossy coder leaks.
void expect_levels(const std::string& file, const std::vector<int>& loud, int channels) {
    const std::vector<double> levels = channel_levels_db(file);
    ASSERT_EQ(static_cast<int>(levels.size()), channels);
    for (int c = 0; c < channels; ++c) {
        const bool tone = std::find(loud.begin(), loud.end(), c) != loud.end();
        if (tone) {
            EXPECT_GT(levels[c], -35.0) << "channel " << c;
        } else {
            EXPECT_LT(levels[c], -70.0) << "channel " << c;
        }
    }
}

struct SurroundCase {
    const char* profile;
    const char* extension;
    const char* source;
    int channels;
    const char* layout;
};

void PrintTo(const SurroundCase& c, std::ostream* out) {
    *out << c.profile << " " << c.source;
}

// Opus and AAC code one order of each count: 5.1 with side channels goes into their 5.1.
constexpr SurroundCase kept_layouts[] = {
    {FLAC, "flac", FIVE_ONE, 6, "5.1(side)"}, {FLAC, "flac", SEVEN_ONE, 8, "7.1"},
    {OPUS, "opus", FIVE_ONE, 6, "5.1"},       {OPUS, "opus", SEVEN_ONE, 8, "7.1"},
    {MATROSKA, "mkv", FIVE_ONE, 6, "5.1"},    {MATROSKA, "mkv", SEVEN_ONE, 8, "7.1"},
    {H264_MP4, "mp4", FIVE_ONE, 6, "5.1"},    {H264_MP4, "mp4", SEVEN_ONE, 8, "7.1"},
    {WEBM, "webm", FIVE_ONE, 6, "5.1"},
};

class SurroundKept : public testing::TestWithParam<SurroundCase> {};

TEST_P(SurroundKept, EveryChannelStaysInItsPlace) {
    const SurroundCase& c = GetParam();
    const Converted converted = convert_with(fixture(c.source), c.profile, c.extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(converted.changed_settings, "");
    EXPECT_EQ(probe_value(converted.output, "stream=channels", "a:0"), std::to_string(c.channels));
    EXPECT_EQ(probe_value(converted.output, "stream=channel_layout", "a:0"), c.layout);
    expect_levels(converted.output, {CENTRE, REAR_LEFT}, c.channels);
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

INSTANTIATE_TEST_SUITE_P(TodaysProfiles, SurroundKept, testing::ValuesIn(kept_layouts));

// Matroska takes the source's tracks with their titles: "French 5.1" stays 5.1.
TEST(SurroundTracks, EachTrackKeepsItsOwnChannels) {
    const Converted titled = convert_with(fixture(FIVE_ONE), MATROSKA, "mkv");
    ASSERT_EQ(titled.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_value(titled.output, "stream_tags=title", "a:0"), "French 5.1");
    EXPECT_EQ(probe_value(titled.output, "stream=channels", "a:0"), "6");

    const Converted two = convert_with(fixture("stereo_then_surround.mkv"), MATROSKA, "mkv");
    ASSERT_EQ(two.result, RESULT_SUCCESS);
    EXPECT_EQ(two.changed_settings, "");
    EXPECT_EQ(probe_value(two.output, "stream=channels", "a:0"), "2");
    EXPECT_EQ(probe_value(two.output, "stream=channels", "a:1"), "6");
    EXPECT_EQ(probe_value(two.output, "stream=channel_layout", "a:1"), "5.1");
}

// Another count when the profile (the web one is stereo) or the user asks for it, and it
// is said; the old profiles keep their stereo.
TEST(SurroundCount, AskedForCountsAreMadeAndSaid) {
    const struct {
        const char* profile;
        const char* extension;
        std::string source;
        int asked; // 0: the count job creation gave the job (the source's or the profile's)
        int channels;
        const char* said;
        std::vector<int> loud; // channels that hold a tone; empty: all of them
    } cases[] = {
        {FLAC, "flac", fixture(FIVE_ONE), 2, 2, "6 channels mixed down to 2", {}},
        {MATROSKA, "mkv", fixture(SEVEN_ONE), 2, 2, "8 channels mixed down to 2", {}},
        {OPUS, "opus", fixture(SEVEN_ONE), 6, 6, "8 channels mixed down to 6", {CENTRE, REAR_LEFT}},
        {WEB_720P, "mp4", fixture(FIVE_ONE), 0, 2, "6 channels mixed down to 2", {}},
        {"MP2 - MPEG Layer-2 Audio",
         "mp2",
         fixture(FIVE_ONE),
         0,
         2,
         "6 channels mixed down to 2",
         {}},
        {"M4A - MPEG-4 Audio", "m4a", fixture(FIVE_ONE), 6, 2, "6 channels mixed down to 2", {}},
        // The library's up-mix puts the two channels in front and leaves the others silent.
        {FLAC, "flac", audio_source_1s(), 6, 6, "2 channels up-mixed to 6", {0, 1}},
        {"MP3 - MPEG Layer-3 Audio", "mp3", audio_source_1s(), 0, 2, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.source);
        const Converted converted =
            convert_with(c.source, c.profile, c.extension, [&c](_JOB_BLOCK* job) {
                if (c.asked)
                    job->audio_channels = c.asked;
            });
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        EXPECT_EQ(converted.changed_settings, c.said);
        EXPECT_EQ(probe_value(converted.output, "stream=channels", "a:0"),
                  std::to_string(c.channels));
        std::vector<int> loud = c.loud;
        // A stereo mix has the centre's tone in both channels.
        for (int channel = 0; c.loud.empty() && channel < c.channels; ++channel)
            loud.push_back(channel);
        expect_levels(converted.output, loud, c.channels);
    }
}

} // namespace
} // namespace kivo::test
