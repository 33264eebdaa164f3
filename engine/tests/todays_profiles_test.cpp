// The profiles of today's formats (H.264/HEVC MP4, VP9/AV1 WebM, Matroska, FLAC, Opus, the
// web MP4): what ffprobe finds in their files, and that a player other than ours, GStreamer
// with its own demuxers and decoders, plays them to the end.

#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"
#include "test_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kivo::test {
namespace {

// ffprobe reports the demuxer's whole name list, so .mp4 files match on this full string. WebM and
// MKV files share one demuxer and get the same string, which leaves doc_type to tell them apart.
constexpr const char* MP4_FAMILY = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* MATROSKA_FAMILY = "matroska,webm";

// What a new profile's file holds; a null video codec marks a sound-only profile.
struct TodaysProfile {
    const char* profile;
    const char* extension;
    const char* format_name;
    const char* doc_type; // Matroska's document type, null for other containers
    bool index_first;     // MP4: "moov" before "mdat"
    const char* video_codec;
    const char* video_profile;
    const char* video_tag; // null: the container keeps no codec tag
    const char* audio_codec;
    const char* sample_rate;
    int audio_bit_rate; // measured over the sound's packets; 0: a variable rate, not checked
};

// Keep the rows in the order of the tail of output_profiles, because the first test pairs them by
// index. The Opus rows expect 48000 because ffprobe gives that rate for Opus whatever the sound's
// rate was before encoding.
constexpr TodaysProfile todays_profiles[] = {
    {"MP4 - H.264/AVC Video", "mp4", MP4_FAMILY, nullptr, true, "h264", "High", "avc1", "aac",
     "44100", 128000},
    {"MP4 - H.265/HEVC Video", "mp4", MP4_FAMILY, nullptr, true, "hevc", "Main", "hvc1", "aac",
     "44100", 128000},
    {"WebM - VP9 Video", "webm", MATROSKA_FAMILY, "webm", false, "vp9", "Profile 0", nullptr,
     "opus", "48000", 0},
    {"WebM - AV1 Video", "webm", MATROSKA_FAMILY, "webm", false, "av1", "Main", nullptr, "opus",
     "48000", 0},
    {"MKV - Matroska H.264 Video", "mkv", MATROSKA_FAMILY, "matroska", false, "h264", "High",
     nullptr, "aac", "44100", 160000},
    {"FLAC - Free Lossless Audio", "flac", "flac", nullptr, false, nullptr, nullptr, nullptr,
     "flac", "44100", 0},
    {"Opus - Opus Audio", "opus", "ogg", nullptr, false, nullptr, nullptr, nullptr, "opus", "48000",
     0},
    {"MP4 for the Web (720p)", "mp4", MP4_FAMILY, nullptr, true, "h264", "High", "avc1", "aac",
     "44100", 128000},
};

// Today's profiles follow the 28 older ones in the table, in these rows' order.
TEST(TodaysProfileFiles, TheRowsAreTheProfileTablesLastOnesInItsOrder) {
    // ASSERT stops the test on a count mismatch, as a surplus row would make the loop below index
    // past the end of output_profiles.
    ASSERT_EQ(std::size(todays_profiles),
              static_cast<size_t>(OUTPUT_PROFILE_COUNT - OLD_OUTPUT_PROFILE_COUNT));
    // Addresses are compared, not names, so one check covers both that the name is known and that
    // it sits in the right place: row 2 must be the entry at OLD_OUTPUT_PROFILE_COUNT + 2.
    for (size_t i = 0; i < std::size(todays_profiles); ++i)
        EXPECT_EQ(find_profile_by_name(todays_profiles[i].profile),
                  &output_profiles[OLD_OUTPUT_PROFILE_COUNT + i])
            << todays_profiles[i].profile;
}

// Bits a second of the file's first sound stream: its packets over the file's duration.
double measured_sound_bit_rate(const std::string& file) {
    // With csv=p=0 ffprobe prints bare values, one packet size per line, which the loop below can
    // add up.
    const std::string sizes = run_command({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                           "-show_entries", "packet=size", "-of", "csv=p=0", file})
                                  .output;
    std::istringstream lines(sizes);
    double bytes = 0;
    for (std::string line; std::getline(lines, line);)
        bytes += std::atof(line.c_str());
    const double duration = std::atof(probe_value(file, "format=duration").c_str());
    // 16000 bytes over 1 second give 128000. An unreadable duration parses as 0 and returns 0,
    // which is outside the tolerance of any row that states a rate, so the check fails instead of
    // dividing by zero.
    return duration > 0 ? bytes * 8 / duration : 0;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TodaysProfile. Without it a failure would print the parameter as raw bytes.
void PrintTo(const TodaysProfile& profile, std::ostream* out) {
    *out << profile.profile;
}

// The EBML header at the start of a Matroska file names its document type.
std::string matroska_doc_type(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was read: a file shorter than 64 bytes leaves no padding, and one
    // that can't be opened leaves an empty string, so the function returns an empty type.
    head.resize(static_cast<size_t>(in.gcount()));
    // A plain text search replaces parsing the header. Neither name contains the other, so the
    // order of the two searches doesn't matter.
    if (head.find("webm") != std::string::npos)
        return "webm";
    if (head.find("matroska") != std::string::npos)
        return "matroska";
    return {};
}

bool box_before(const std::vector<std::string>& boxes, const std::string& first,
                const std::string& second) {
    const auto a = std::find(boxes.begin(), boxes.end(), first);
    const auto b = std::find(boxes.begin(), boxes.end(), second);
    // Both boxes must be found. A missing second box yields end(), which would pass the a < b
    // comparison by itself.
    return a != boxes.end() && b != boxes.end() && a < b;
}

// The video and audio flags say which streams this output must have, which depends on the source
// as well as on the profile: a video profile fed only sound is checked with video false.
void check_file(const TodaysProfile& expected, const std::string& output, bool video, bool audio) {
    SCOPED_TRACE(expected.profile);
    EXPECT_EQ(std::filesystem::path(output).extension().string(),
              std::string(".") + expected.extension);
    const ProbedFile probed = probe_file(output);
    EXPECT_EQ(probed.format_name, expected.format_name);
    // The null test comes first because comparing a std::string with a null pointer is undefined
    // behaviour; video_tag below is guarded for the same reason.
    if (expected.doc_type) {
        EXPECT_EQ(matroska_doc_type(output), expected.doc_type);
    }
    if (expected.index_first) {
        EXPECT_TRUE(box_before(mp4_top_level_boxes(output), "moov", "mdat"));
    }
    // An exact count also catches a surplus stream, not just a missing one.
    EXPECT_EQ(probed.count("video"), video ? 1 : 0);
    if (video) {
        auto stream = probed.first("video");
        EXPECT_EQ(stream["codec_name"], expected.video_codec);
        EXPECT_EQ(stream["profile"], expected.video_profile);
        EXPECT_EQ(stream["pix_fmt"], "yuv420p");
        // The size is the same for every video row, so the 720p profile must also give 320x240
        // here and not 1280x720.
        EXPECT_EQ(stream["width"] + "x" + stream["height"], "320x240");
        EXPECT_EQ(stream["r_frame_rate"], "25/1");
        if (expected.video_tag) {
            EXPECT_EQ(stream["codec_tag_string"], expected.video_tag);
        }
    }
    EXPECT_EQ(probed.count("audio"), audio ? 1 : 0);
    if (audio) {
        auto sound = probed.first("audio");
        EXPECT_EQ(sound["codec_name"], expected.audio_codec);
        EXPECT_EQ(sound["sample_rate"], expected.sample_rate);
        EXPECT_EQ(sound["channels"], "2");
        if (sound["codec_name"] == "aac") {
            EXPECT_EQ(sound["profile"], "LC");
        }
        if (expected.audio_bit_rate) {
            // The tolerance is 5 percent either way: 128000 accepts 121600 to 134400, and 160000
            // accepts 152000 to 168000.
            EXPECT_NEAR(measured_sound_bit_rate(output), expected.audio_bit_rate,
                        expected.audio_bit_rate * 0.05);
        }
    }
    EXPECT_TRUE(decodes_cleanly(output));
    EXPECT_TRUE(plays_in_gstreamer(output));
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, and the names must
// be unique, so a profile name with spaces, dots or slashes can't be used as it is.
std::string test_name(const testing::TestParamInfo<TodaysProfile>& info) {
    return test_name_of(info.param.profile);
}

std::string video_only_source() {
    return fixture("engine_video_1s.avi");
}

// Stores the output path even when the conversion fails and returns the result code, so that the
// caller can ASSERT on it and stop before checking the file. The output pointer must not be null.
int convert_with_profile(const TodaysProfile& profile, const std::string& source,
                         std::string* output) {
    const Converted converted = convert_as_named(source, profile.profile);
    *output = converted.output;
    return converted.result;
}

class TodaysProfileFiles : public testing::TestWithParam<TodaysProfile> {};

TEST_P(TodaysProfileFiles, PictureAndSoundSource) {
    std::string output;
    ASSERT_EQ(convert_with_profile(GetParam(), av_source_1s(), &output), RESULT_SUCCESS);
    // Rows without a video codec take the same source, and their files must then hold the sound
    // alone.
    check_file(GetParam(), output, GetParam().video_codec != nullptr, true);
}

TEST_P(TodaysProfileFiles, SoundOnlySource) {
    std::string output;
    ASSERT_EQ(convert_with_profile(GetParam(), audio_source_1s(), &output), RESULT_SUCCESS);
    check_file(GetParam(), output, false, true);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TodaysProfileFiles, testing::ValuesIn(todays_profiles),
                         test_name);

// A separate suite lets the picture-only test run over a filtered list. Deriving from
// TodaysProfileFiles shares the parameter type but doesn't run that suite's tests again.
class TodaysVideoProfileFiles : public TodaysProfileFiles {};

TEST_P(TodaysVideoProfileFiles, PictureOnlySource) {
    std::string output;
    ASSERT_EQ(convert_with_profile(GetParam(), video_only_source(), &output), RESULT_SUCCESS);
    check_file(GetParam(), output, true, false);
}

std::vector<TodaysProfile> video_profiles() {
    std::vector<TodaysProfile> profiles;
    for (const TodaysProfile& profile : todays_profiles)
        if (profile.video_codec)
            profiles.push_back(profile);
    return profiles;
}

INSTANTIATE_TEST_SUITE_P(Profiles, TodaysVideoProfileFiles, testing::ValuesIn(video_profiles()),
                         test_name);

// The decoded sound as 32-bit samples, by its MD5.
std::string decoded_sound_md5(const std::string& file) {
    // Both files are decoded to the same 32-bit form before hashing, so the sums depend on the
    // samples and not on container, compression or source bit depth.
    return run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:a:0", "-c:a",
                        "pcm_s32le", "-f", "md5", "-"})
        .output;
}

// Lossless: FLAC keeps every bit of a 16-bit and of a 24-bit source.
TEST(TodaysProfileFiles, FlacKeepsEveryBitOfTheSource) {
    const struct {
        const char* codec;
        // Used twice: to build the fixture name, such as engine_sound_24bit.wav, and as the bit
        // depth expected in the FLAC file.
        const char* bits;
    } sources[] = {{"pcm_s16le", "16"}, {"pcm_s24le", "24"}};
    for (const auto& source : sources) {
        const std::string wav = fixture(std::string("engine_sound_") + source.bits + "bit.wav");
        std::string output;
        // The table must keep a row with the flac extension, since the result is dereferenced
        // without comparing it to the end.
        const TodaysProfile* flac =
            std::find_if(std::begin(todays_profiles), std::end(todays_profiles),
                         [](const TodaysProfile& p) { return p.extension == std::string("flac"); });
        ASSERT_EQ(convert_with_profile(*flac, wav, &output), RESULT_SUCCESS);
        EXPECT_EQ(probe_value(output, "stream=bits_per_raw_sample", "a:0"), source.bits);
        // The FLAC row above expects 44100 from its sources and this one 48000, so the profile
        // can't be forcing a single rate.
        EXPECT_EQ(probe_value(output, "stream=sample_rate", "a:0"), "48000");
        const std::string md5 = decoded_sound_md5(wav);
        // Two decodes that both fail and print nothing would otherwise count as equal.
        EXPECT_FALSE(md5.empty());
        EXPECT_EQ(decoded_sound_md5(output), md5) << source.codec;
    }
}

} // namespace
} // namespace kivo::test
