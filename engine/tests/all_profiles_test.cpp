#include "conversion_job.h"
#include "media_fixtures.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// What ffprobe must find in a profile's output made from the 1 s 320x240 25 fps source
// with 44100 Hz stereo sound; a null codec means no such stream.
struct ProfileExpectation {
    const char* profile;
    const char* extension;
    const char* format_name;
    const char* video_codec;
    const char* size;
    const char* frame_rate;
    const char* audio_codec;
    const char* sample_rate;
};

constexpr const char* MP4_FAMILY = "mov,mp4,m4a,3gp,3g2,mj2";

constexpr ProfileExpectation expectations[] = {
    {"WMA - Windows Media Audio", "wma", "asf", nullptr, nullptr, nullptr, "mp3", "44100"},
    {"MP3 - MPEG Layer-3 Audio", "mp3", "mp3", nullptr, nullptr, nullptr, "mp3", "44100"},
    {"MP2 - MPEG Layer-2 Audio", "mp2", "mp3", nullptr, nullptr, nullptr, "mp2", "44100"},
    {"M4A - MPEG-4 Audio", "m4a", MP4_FAMILY, nullptr, nullptr, nullptr, "aac", "44100"},
    {"AC3 - Dobly Digital AC-3", "ac3", "ac3", nullptr, nullptr, nullptr, "ac3", "44100"},
    {"OGG - Ogg Vorbis Audio", "ogg", "ogg", nullptr, nullptr, nullptr, "vorbis", "44100"},
    {"RA - RealAudio", "ra", "rm", nullptr, nullptr, nullptr, "ac3", "44100"},
    {"WAV Format", "wav", "wav", nullptr, nullptr, nullptr, "pcm_s16le", "44100"},
    {"MPEG-1 Video Format", "mpg", "mpeg", "mpeg1video", "320x240", "25/1", "mp2", "44100"},
    {"MPEG-2 Video Format", "vob", "mpeg", "mpeg2video", "320x240", "25/1", "mp2", "44100"},
    {"MPEG-4 Video Format", "mp4", MP4_FAMILY, "mpeg4", "320x240", "25/1", "aac", "44100"},
    {"WMV Windows Media Video", "wmv", "asf", "wmv2", "320x240", "25/1", "mp3", "44100"},
    {"ASF - Advanced Streaming Format", "asf", "asf", "msmpeg4v3", "320x240", "25/1", "mp3",
     "44100"},
    {"AVI - Audio-Video Interleaved", "avi", "avi", "msmpeg4v3", "320x240", "25/1", "mp3", "44100"},
    {"VideoCD Format", "mpg", "mpeg", "mpeg1video", "352x240", "30000/1001", "mp2", "44100"},
    {"DVD Video Format", "vob", "mpeg", "mpeg2video", "720x480", "30000/1001", "ac3", "48000"},
    {"iPod MPEG-4 Movie", "mp4", MP4_FAMILY, "mpeg4", "320x240", "25/1", "aac", "44100"},
    {"PSP Video Format", "mp4", MP4_FAMILY, "mpeg4", "320x240", "30000/1001", "aac", "24000"},
    {"Super VideoCD Format", "vob", "mpeg", "mpeg2video", "480x480", "30000/1001", "mp2", "44100"},
    {"Archos AV500/GMini402", "avi", "avi", "mpeg4", "480x272", "25/1", "mp3", "44100"},
    {"Archos AV700", "avi", "avi", "mpeg4", "720x480", "25/1", "mp3", "44100"},
    {"Creative Zen Vision", "avi", "avi", "mpeg4", "640x480", "25/1", "mp3", "44100"},
    {"iRiver RMP-100", "avi", "avi", "mpeg4", "640x480", "25/1", "mp3", "44100"},
    {"DivX Movie", "avi", "avi", "msmpeg4v3", "320x240", "25/1", "mp3", "44100"},
    {"RealPlay Video Format", "rm", "rm", "rv10", "320x240", "25/1", "ac3", "48000"},
    {"3GPP - 3rd Generation Partnership Project", "3gp", MP4_FAMILY, "mpeg4", "320x240", "25/1",
     "aac", "44100"},
    {"3GPP2 - 3rd Generation Partnership Project 2", "3g2", MP4_FAMILY, "mpeg4", "320x240", "25/1",
     "aac", "44100"},
    {"MOV - QuickTime", "mov", MP4_FAMILY, "mpeg4", "320x240", "25/1", "aac", "44100"},
};

double duration_of(const ProbedFile::Entries& stream) {
    const auto found = stream.find("duration");
    return found == stream.end() || found->second == "N/A" ? -1 : std::atof(found->second.c_str());
}

void check_output(const ProfileExpectation& expected, const std::string& output, bool with_video) {
    SCOPED_TRACE(expected.profile);
    const ProbedFile probed = probe_file(output);
    EXPECT_EQ(probed.format_name, expected.format_name);
    const bool video = with_video && expected.video_codec;
    EXPECT_EQ(probed.count("video"), video ? 1 : 0);
    if (video) {
        auto stream = probed.first("video");
        EXPECT_EQ(stream["codec_name"], expected.video_codec);
        EXPECT_EQ(stream["width"] + "x" + stream["height"], expected.size);
        EXPECT_EQ(stream["r_frame_rate"], expected.frame_rate);
        // A frame or so: rate changes round the count. Counted from the pictures, since
        // program streams only estimate their durations.
        int num = 0;
        int den = 1;
        std::sscanf(stream["r_frame_rate"].c_str(), "%d/%d", &num, &den);
        const double pictures = std::atof(stream["nb_read_packets"].c_str());
        EXPECT_NEAR(num > 0 ? pictures * den / num : 0, 1.0, 0.1);
    }
    EXPECT_EQ(probed.count("audio"), 1);
    auto sound = probed.first("audio");
    EXPECT_EQ(sound["codec_name"], expected.audio_codec);
    EXPECT_EQ(sound["sample_rate"], expected.sample_rate);
    EXPECT_EQ(sound["channels"], "2");
    if (const double duration = duration_of(sound); duration >= 0) {
        EXPECT_NEAR(duration, 1.0, 0.1);
    }
    EXPECT_TRUE(decodes_cleanly(output));
}

class EveryProfile : public testing::TestWithParam<ProfileExpectation> {};

TEST_P(EveryProfile, ConvertsTheAudioVideoSource) {
    const ProfileExpectation& expected = GetParam();
    const Converted converted = convert_with(av_source_1s(), expected.profile, expected.extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << expected.profile;
    check_output(expected, converted.output, true);
}

std::string test_name(const testing::TestParamInfo<ProfileExpectation>& info) {
    std::string name = std::to_string(info.index + 1) + "_";
    for (const char* c = info.param.profile; *c && *c != ' '; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, EveryProfile, testing::ValuesIn(expectations), test_name);

class AudioProfile : public EveryProfile {};

TEST_P(AudioProfile, ConvertsTheAudioOnlySource) {
    const ProfileExpectation& expected = GetParam();
    const Converted converted =
        convert_with(audio_source_1s(), expected.profile, expected.extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << expected.profile;
    check_output(expected, converted.output, false);
}

// The first eight profiles are the sound-only ones.
INSTANTIATE_TEST_SUITE_P(Profiles, AudioProfile, testing::ValuesIn(expectations, expectations + 8),
                         test_name);

} // namespace
} // namespace kivo::test
