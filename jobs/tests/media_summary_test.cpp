/*
 * Checks the text shown about a source file and about the outcome of a conversion. summary_lines
 * turns a probed job into lines, some marked as headings: first a block for the whole file, then
 * one for each stream shown. The small functions for duration, channels and codec names are tested
 * alone as well, because few files would reach their edge cases. summary_result_line needs no
 * source; it works from the job's state, its error code and its list of changed settings.
 */
#include "media_fixtures.h"
#include "media_probe.h"
#include "media_summary.h"
#include "media_test_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kivo::test;

namespace {

std::vector<std::string> texts(const std::vector<_SUMMARY_LINE>& lines) {
    std::vector<std::string> result;
    for (const _SUMMARY_LINE& line : lines)
        result.push_back(line.text);
    return result;
}

std::vector<std::string> headings(const std::vector<_SUMMARY_LINE>& lines) {
    std::vector<std::string> result;
    for (const _SUMMARY_LINE& line : lines)
        if (line.heading)
            result.push_back(line.text);
    return result;
}

std::vector<_SUMMARY_LINE> summary_of(const std::string& path) {
    _PROBE_RESULT probe = probe_source(path.c_str());
    EXPECT_TRUE(probe.job) << path << ": " << probe.message;
    // After a failed probe there is no job to describe, so an empty list is returned and the
    // caller's checks fail on that instead of on a null pointer.
    return probe.job ? summary_lines(probe.job.get()) : std::vector<_SUMMARY_LINE>{};
}

bool has_line(const std::vector<_SUMMARY_LINE>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const _SUMMARY_LINE& line) { return line.text == text; });
}

} // namespace

TEST(MediaSummary, DescribesAVideoAndAnAudioStream) {
    const std::string path = audio_video_clip();
    const std::vector<_SUMMARY_LINE> lines = summary_of(path);
    // The fixed lines below are read by index up to text[6], so a shorter summary has to end the
    // test here.
    ASSERT_GE(lines.size(), 7u);
    const std::vector<std::string> text = texts(lines);
    EXPECT_EQ(text[0], "Summary:");
    EXPECT_EQ(text[1], "");
    EXPECT_EQ(text[2], "  File:       " + path);
    EXPECT_EQ(text[3], "  Format:     avi/AVI (Audio Video Interleaved)");
    EXPECT_EQ(text[4], "  Duration:   00:00:02.0");
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The figure behind it depends on the clip and is left open.
    EXPECT_EQ(text[5].rfind("  Bitrate:    ", 0), 0u) << text[5];
    EXPECT_EQ(text[6], "");

    const std::vector<std::string> video_block(text.begin() + 7, text.begin() + 12);
    EXPECT_EQ(video_block,
              (std::vector<std::string>{"Video:", "", "  Codec:      mpeg4",
                                        "  Size:       320x240", "  Frame Rate: 25.00 fps"}));
    EXPECT_TRUE(has_line(lines, "Audio:"));
    EXPECT_TRUE(has_line(lines, "  Codec:      mp2"));
    EXPECT_TRUE(has_line(lines, "  Sample Rate:44100 Hz"));
    EXPECT_TRUE(has_line(lines, "  Channel:    stereo"));
    EXPECT_TRUE(has_line(lines, "  Bitrate:    192 kb/s"));
    EXPECT_EQ(text.back(), "");
    EXPECT_EQ(headings(lines), (std::vector<std::string>{"Summary:", "Video:", "Audio:"}));
}

// The first stream of a kind has a plain heading and the second gets the number 1, so two video
// streams read "Video:" and "Video 1:". The stream without a decoder is listed too, with its own
// size, although probe_source does not choose it.
TEST(MediaSummary, CountsStreamsOfOneKindFromTheSecondOn) {
    const std::vector<_SUMMARY_LINE> lines = summary_of(unknown_first_video_clip());
    EXPECT_EQ(headings(lines), (std::vector<std::string>{"Summary:", "Video:", "Video 1:"}));
    // The stream without decoder or name shows its tag.
    EXPECT_TRUE(has_line(lines, "  Codec:      ABCD / 0x44434241"));
    EXPECT_TRUE(has_line(lines, "  Size:       160x120"));
}

// A raw H.264 stream has no container around it to state a duration or a bit rate, and the lines
// must then say N/A rather than show a zero.
TEST(MediaSummary, UnknownDurationAndBitRateReadNA) {
    const std::vector<_SUMMARY_LINE> lines = summary_of(raw_h264_clip());
    EXPECT_TRUE(has_line(lines, "  Duration:   N/A"));
    EXPECT_TRUE(has_line(lines, "  Bitrate:    N/A"));
}

// The layout is named by the number of channels, and a number without a name of its own is printed
// as a count. A kilobit is 1000 bits here and the rest is dropped: 44100 samples x 2 channels x 16
// bits gives 1411200, shown as 1411.
TEST(MediaSummary, ChannelCounts) {
    EXPECT_TRUE(has_line(summary_of(six_channel_clip()), "  Channel:    5.1"));
    EXPECT_TRUE(has_line(summary_of(four_channel_clip()), "  Channel:    4 channels"));
    // Uncompressed CD sound: 1 411 200 bit/s.
    EXPECT_TRUE(has_line(summary_of(audio_only_clip()), "  Bitrate:    1411 kb/s"));
}

TEST(MediaSummary, AJobWithoutSourceHasNoLines) {
    _JOB_BLOCK job;
    EXPECT_TRUE(summary_lines(&job).empty());
}

TEST(MediaSummary, DurationText) {
    const struct {
        int64_t duration;
        const char* text;
    } cases[] = {
        {3725460000, "01:02:05.4"},
        {360000000000, "100:00:00.0"},
        {0, "00:00:00.0"},
        {59999999, "00:00:59.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary_duration_text(c.duration), c.text) << c.duration;
}

TEST(MediaSummary, ChannelText) {
    const std::pair<int, const char*> cases[] = {
        {1, "mono"}, {2, "stereo"}, {6, "5.1"}, {4, "4 channels"}, {8, "8 channels"}};
    for (const auto& [channels, text] : cases)
        EXPECT_EQ(channel_text(channels), text);
}

// A known codec id wins over the tag: the tag XYZW is still set when the id becomes MP2, and the
// name is plain "mp2". The order of the steps matters for that last check.
TEST(MediaSummary, CodecNameShowsTheTagWhenNothingElseIsKnown) {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    parameters->codec_id = AV_CODEC_ID_NONE;
    parameters->codec_tag = 0x0102;
    EXPECT_EQ(summary_codec_name(parameters), "0x0102");
    parameters->codec_tag = MKTAG('X', 'Y', 'Z', 'W');
    EXPECT_EQ(summary_codec_name(parameters), "XYZW / 0x575A5958");
    parameters->codec_id = AV_CODEC_ID_MP2;
    EXPECT_EQ(summary_codec_name(parameters), "mp2");
    avcodec_parameters_free(&parameters);
}

TEST(MediaSummary, ResultLineOfAFinishedJob) {
    const struct {
        int state;
        int error_code;
        bool shown;
        const char* text;
        status_colour colour;
        // The default lets most rows leave this member out. Only the row that fills it expects the
        // brackets after the success text, so an empty list must not produce an empty pair.
        const char* changed_settings = "";
    } cases[] = {
        {JOB_FINISHED, RESULT_SUCCESS, true, "The Video converting has been successufully done!",
         status_colour::blue},
        {JOB_FINISHED, RESULT_SUCCESS, true,
         "The Video converting has been successufully done! (sample rate 8000 Hz changed to "
         "16000 Hz)",
         status_colour::blue, "sample rate 8000 Hz changed to 16000 Hz"},
        {JOB_FINISHED, RESULT_CANCELLED, true,
         "ERROR: The video converting was cancelled by the user", status_colour::red},
        {JOB_FINISHED, RESULT_EMPTY_OUTPUT_NAME, true, "ERROR: The output filename can't be empty!",
         status_colour::red},
        {JOB_WAITING, RESULT_SUCCESS, false, "", status_colour::black},
        {JOB_CONVERTING, RESULT_SUCCESS, false, "", status_colour::black},
    };
    for (const auto& c : cases) {
        _JOB_BLOCK job;
        job.state = c.state;
        job.error_code = c.error_code;
        job.changed_settings = c.changed_settings;
        const _RESULT_LINE line = summary_result_line(&job);
        EXPECT_EQ(line.shown, c.shown) << c.text;
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.colour, c.colour) << c.text;
    }
}
