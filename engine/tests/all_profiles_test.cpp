/*
 * Converts short generated sources with each of the older output profiles and compares what
 * probing and the file's own bytes show with a table of expected values. Each table row is a test
 * parameter: the conversion runs first, then the common check goes through container, video,
 * program stream and sound, and finally decodes the whole output. The sound-only rows run a second
 * time on a source without video. Two plain tests stand beside these: one ties the table's order
 * to the program's profile table, the other checks channel counts from a surround source, newer
 * profiles included.
 */
#include "container_facts.h"
#include "conversion_job.h"
#include "media_fixtures.h"
#include "test_names.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string_view>
#include <vector>

namespace kivo::test {
namespace {

// What the MPEG program stream of a disc or MPEG profile shows: the size of its packs (0: the
// muxer's own, not checked), their kind, the multiplex rate of its first pack header, the
// first timestamp (the muxer's preload), the distance between key frames and the buffer size
// the video's sequence header declares (0: the encoder's own, not checked).
struct ProgramStream {
    // False in the rows that give no program stream, whose other fields here are then never looked
    // at.
    bool present = false; // the file is a program stream
    int pack_size = 0;
    bool mpeg2_packs = false;
    // In bits per second. A pack header counts in units of 50 bytes/s, which is 400 bit/s, and the
    // muxer's figure is rounded up to a whole unit. MPEG-1: 1342000 * 1.05 + 10000 = 1419100,
    // which is 3547.75 units, so 3548 * 400 = 1419200. SVCD: 2740000 * 1.05 + 10000 = 2887000, or
    // 7217.5 units, gives 2887200. MPEG-2 comes out even at 6511600.
    int mux_rate = 0;
    // In seconds. Only the VideoCD row sets its own value; the other program streams are held to
    // this default.
    double preload = 0.5;
    // Counted in pictures from the first key frame to the second. One second holds some 25 or 30
    // pictures, so a distance of 18 shows up once in the output.
    int key_frame_distance = 0;
    // In bits. An MPEG sequence header states the size in units of 16384 bits, so expected values
    // are multiples of that: 327680 is 20 units and 1835008 is 112.
    int declared_buffer_size = 0;
    // Compared even when false, so a row that leaves it out asserts that the file has no such
    // packs. The same goes for scan_offsets.
    bool navigation_packs = false; // DVD
    bool scan_offsets = false;     // SVCD's scan information in the pictures' user data
};

// What ffprobe and the file's bytes must show of a profile's output made from the 1 s
// 320x240 25 fps source with 44100 Hz stereo sound; a null codec means no such stream. The
// rows are in the order of the profile table, whose numbers the command line takes.
struct ProfileExpectation {
    // Rows set their fields by name, and C++ accepts that only in the order of declaration here. A
    // field a row leaves out keeps its default.
    const char* profile;
    const char* extension; // of the name job creation gives the output
    const char* format_name;
    // Needed to tell the MP4 family's rows apart, since ffprobe reports one format name for all of
    // them. Null skips the check.
    const char* brand = nullptr; // an MP4 family file's major brand
    // Null in the sound-only rows. A row that sets it must set size and frame_rate too, because
    // these are compared without a null check.
    const char* video_codec = nullptr;
    // Width and height joined by "x", the form check_output builds from the probed stream.
    const char* size = nullptr;
    // The fraction as ffprobe prints it, compared as text: "25/1" matches, "25" would not.
    const char* frame_rate = nullptr;
    int video_bit_rate = 0; // as the file declares it (declared_video_bit_rate); 0: not checked
    // Set in every row, as is sample_rate: check_output expects one sound stream whatever the
    // profile and compares both without a null check.
    const char* audio_codec = nullptr;
    const char* sample_rate = nullptr;
    // For plain PCM this follows from the format: 44100 samples * 16 bits * 2 channels = 1411200.
    int audio_bit_rate = 0; // as the sound stream declares it; 0: it declares none
    ProgramStream program = {};
};

// libavformat reads all these containers with one demuxer, whose name is this whole list.
constexpr const char* MP4_FAMILY = "mov,mp4,m4a,3gp,3g2,mj2";

// The profiles that keep the job's own video bit rate show job creation's 200 kbit/s. A
// program stream muxer that is given no multiplex rate works one out from the streams' bit
// rates (105 % of their sum, and 10000): MPEG-1 1150000 + 192000, MPEG-2 6000000 + 192000,
// SVCD 2516000 (the video's maximum) + 224000.

const ProfileExpectation expectations[] = {
    {.profile = "WMA - Windows Media Audio",
     .extension = "wma",
     .format_name = "asf",
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "MP3 - MPEG Layer-3 Audio",
     .extension = "mp3",
     .format_name = "mp3",
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "MP2 - MPEG Layer-2 Audio",
     .extension = "mp2",
     .format_name = "mp3",
     .audio_codec = "mp2",
     .sample_rate = "44100",
     .audio_bit_rate = 224000},
    {.profile = "M4A - MPEG-4 Audio",
     .extension = "m4a",
     .format_name = MP4_FAMILY,
     .brand = "isom",
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 224000},
    {.profile = "AC3 - Dobly Digital AC-3",
     .extension = "ac3",
     .format_name = "ac3",
     .audio_codec = "ac3",
     .sample_rate = "44100",
     .audio_bit_rate = 224000},
    {.profile = "OGG - Ogg Vorbis Audio",
     .extension = "ogg",
     .format_name = "ogg",
     .audio_codec = "vorbis",
     .sample_rate = "44100",
     .audio_bit_rate = 224000},
    {.profile = "RA - RealAudio",
     .extension = "ra",
     .format_name = "rm",
     .audio_codec = "ac3",
     .sample_rate = "44100",
     .audio_bit_rate = 224000},
    {.profile = "WAV Format",
     .extension = "wav",
     .format_name = "wav",
     .audio_codec = "pcm_s16le",
     .sample_rate = "44100",
     .audio_bit_rate = 1411200},
    {.profile = "MPEG-1 Video Format",
     .extension = "mpg",
     .format_name = "mpeg",
     .video_codec = "mpeg1video",
     .size = "320x240",
     .frame_rate = "25/1",
     .audio_codec = "mp2",
     .sample_rate = "44100",
     .audio_bit_rate = 192000,
     .program = {.present = true, .mux_rate = 1419200, .key_frame_distance = 18}},
    {.profile = "MPEG-2 Video Format",
     .extension = "vob",
     .format_name = "mpeg",
     .video_codec = "mpeg2video",
     .size = "320x240",
     .frame_rate = "25/1",
     .audio_codec = "mp2",
     .sample_rate = "44100",
     .audio_bit_rate = 192000,
     .program =
         {.present = true, .mpeg2_packs = true, .mux_rate = 6511600, .key_frame_distance = 18}},
    {.profile = "MPEG-4 Video Format",
     .extension = "mp4",
     .format_name = MP4_FAMILY,
     .brand = "isom",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 652000,
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "WMV Windows Media Video",
     .extension = "wmv",
     .format_name = "asf",
     .video_codec = "wmv2",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "ASF - Advanced Streaming Format",
     .extension = "asf",
     .format_name = "asf",
     .video_codec = "msmpeg4v3",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "AVI - Audio-Video Interleaved",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "msmpeg4v3",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "VideoCD Format",
     .extension = "mpg",
     .format_name = "mpeg",
     .video_codec = "mpeg1video",
     .size = "352x240",
     .frame_rate = "30000/1001",
     .video_bit_rate = 1150000,
     .audio_codec = "mp2",
     .sample_rate = "44100",
     .audio_bit_rate = 224000,
     .program = {.present = true,
                 .pack_size = 2324,
                 .mux_rate = 1411200,
                 .preload = 0.44,
                 .key_frame_distance = 18,
                 .declared_buffer_size = 327680}},
    {.profile = "DVD Video Format",
     .extension = "vob",
     .format_name = "mpeg",
     .video_codec = "mpeg2video",
     .size = "720x480",
     .frame_rate = "30000/1001",
     .video_bit_rate = 9000000,
     .audio_codec = "ac3",
     .sample_rate = "48000",
     .audio_bit_rate = 448000,
     .program = {.present = true,
                 .pack_size = 2048,
                 .mpeg2_packs = true,
                 .mux_rate = 10080000,
                 .key_frame_distance = 18,
                 .declared_buffer_size = 1835008,
                 .navigation_packs = true}},
    {.profile = "iPod MPEG-4 Movie",
     .extension = "mp4",
     .format_name = MP4_FAMILY,
     .brand = "isom",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 652000,
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "PSP Video Format",
     .extension = "mp4",
     .format_name = MP4_FAMILY,
     .brand = "MSNV",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "30000/1001",
     .video_bit_rate = 652000,
     .audio_codec = "aac",
     .sample_rate = "24000",
     .audio_bit_rate = 64000},
    {.profile = "Super VideoCD Format",
     .extension = "vob",
     .format_name = "mpeg",
     .video_codec = "mpeg2video",
     .size = "480x480",
     .frame_rate = "30000/1001",
     .video_bit_rate = 2516000,
     .audio_codec = "mp2",
     .sample_rate = "44100",
     .audio_bit_rate = 224000,
     .program = {.present = true,
                 .pack_size = 2324,
                 .mpeg2_packs = true,
                 .mux_rate = 2887200,
                 .key_frame_distance = 18,
                 .declared_buffer_size = 1835008,
                 .scan_offsets = true}},
    {.profile = "Archos AV500/GMini402",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "mpeg4",
     .size = "480x272",
     .frame_rate = "25/1",
     .video_bit_rate = 1200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "Archos AV700",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "mpeg4",
     .size = "720x480",
     .frame_rate = "25/1",
     .video_bit_rate = 2000000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "Creative Zen Vision",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "mpeg4",
     .size = "640x480",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "iRiver RMP-100",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "mpeg4",
     .size = "640x480",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "DivX Movie",
     .extension = "avi",
     .format_name = "avi",
     .video_codec = "msmpeg4v3",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 200000,
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "RealPlay Video Format",
     .extension = "rm",
     .format_name = "rm",
     .video_codec = "rv10",
     .size = "320x240",
     .frame_rate = "25/1",
     .video_bit_rate = 384000,
     .audio_codec = "ac3",
     .sample_rate = "48000",
     .audio_bit_rate = 128000},
    {.profile = "3GPP - 3rd Generation Partnership Project",
     .extension = "3gp",
     .format_name = MP4_FAMILY,
     .brand = "3gp4",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "25/1",
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "3GPP2 - 3rd Generation Partnership Project 2",
     .extension = "3g2",
     .format_name = MP4_FAMILY,
     .brand = "3g2a",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "25/1",
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "MOV - QuickTime",
     .extension = "mov",
     .format_name = MP4_FAMILY,
     .brand = "qt  ",
     .video_codec = "mpeg4",
     .size = "320x240",
     .frame_rate = "25/1",
     .audio_codec = "aac",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProfileExpectation. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ProfileExpectation& expected, std::ostream* out) {
    *out << expected.profile;
}

TEST(EveryProfile, TheRowsAreTheProfileTablesFirstOnesInItsOrder) {
    // Fatal, because the loop below indexes the rows by the profile count and would run past the
    // end of a shorter table.
    ASSERT_EQ(std::size(expectations), static_cast<size_t>(OLD_OUTPUT_PROFILE_COUNT));
    for (int i = 0; i < OLD_OUTPUT_PROFILE_COUNT; ++i)
        EXPECT_EQ(find_profile_by_name(expectations[i].profile), &output_profiles[i])
            << expectations[i].profile;
}

// Called only for rows whose program is present. It returns void because the fatal assertions need
// that; when one fails, this function ends but check_output goes on with the sound.
void check_program_stream(const ProgramStream& expected, const std::string& output) {
    const ProgramStreamFacts facts = program_stream_facts(output);
    // The facts below mean nothing for another kind of file, so the check ends here.
    ASSERT_TRUE(facts.program_stream);
    // VideoCD and SVCD expect 2324 bytes and DVD 2048; the plain MPEG rows leave the size at 0.
    if (expected.pack_size) {
        EXPECT_EQ(facts.pack_size, static_cast<size_t>(expected.pack_size));
    }
    EXPECT_EQ(facts.mpeg2_packs, expected.mpeg2_packs);
    EXPECT_EQ(facts.mux_rate, expected.mux_rate);
    EXPECT_EQ(facts.navigation_packs, expected.navigation_packs);
    EXPECT_EQ(facts.scan_offsets, expected.scan_offsets);
    if (expected.declared_buffer_size) {
        EXPECT_EQ(facts.video_buffer_size, expected.declared_buffer_size);
    }

    // Positions of the key pictures, counted in packets of the video stream in the order the file
    // holds them.
    std::vector<int> keys;
    const std::vector<VideoPacket> packets = video_packets(output);
    for (size_t i = 0; i < packets.size(); ++i)
        if (packets[i].key)
            keys.push_back(static_cast<int>(i));
    // Fatal, since keys[1] is read below. An output with a single key picture has no distance to
    // measure.
    ASSERT_GE(keys.size(), 2u);
    // The first picture must be a key picture, or a player could not decode from the start of the
    // file.
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[1] - keys[0], expected.key_frame_distance);

    // The first timestamp is the preload and the little the first pack takes to send.
    const double start = std::atof(probe_value(output, "format=start_time").c_str());
    // With the default preload of 0.5 a start from 0.5 up to, but not including, 0.55 passes;
    // VideoCD's 0.44 allows up to 0.49.
    EXPECT_GE(start, expected.preload);
    EXPECT_LT(start, expected.preload + 0.05);
}

// Expects an output made from a source of one second with stereo sound. `with_video` says whether
// that source had pictures; without them no video stream may appear, whatever the row names. Most
// checks are not fatal, so one run shows all the differences of a profile.
void check_output(const ProfileExpectation& expected, const std::string& output, bool with_video) {
    // Adds the profile's name to each failure below, including those reported from
    // check_program_stream.
    SCOPED_TRACE(expected.profile);
    // extension() returns the dot as well, while the rows hold the extension without it.
    EXPECT_EQ(std::filesystem::path(output).extension().string(),
              std::string(".") + expected.extension);
    const ProbedFile probed = probe_file(output);
    EXPECT_EQ(probed.format_name, expected.format_name);
    // Comparing a string with a null pointer is undefined, so rows without a brand must skip this.
    if (expected.brand) {
        EXPECT_EQ(probe_value(output, "format_tags=major_brand"), expected.brand);
    }
    // Video is expected only if both the source and the profile have it.
    const bool video = with_video && expected.video_codec;
    // Also catches a stream too many, such as video in a sound-only output.
    EXPECT_EQ(probed.count("video"), video ? 1 : 0);
    if (video) {
        auto stream = probed.first("video");
        EXPECT_EQ(stream["codec_name"], expected.video_codec);
        EXPECT_EQ(stream["width"] + "x" + stream["height"], expected.size);
        EXPECT_EQ(stream["r_frame_rate"], expected.frame_rate);
        EXPECT_EQ(stream["pix_fmt"], "yuv420p");
        // A frame or so: rate changes round the count. Counted from the pictures, since
        // program streams only estimate their durations.
        int num = 0;
        // If the rate cannot be parsed, num stays 0 and the duration below is taken as 0. That
        // fails the comparison instead of dividing by zero.
        int den = 1;
        std::sscanf(stream["r_frame_rate"].c_str(), "%d/%d", &num, &den);
        // Pictures times den / num gives seconds: 30 pictures at 30000/1001 are 1.001 s. The
        // tolerance of 0.1 s accepts 23 to 27 pictures at 25/1.
        const double pictures = std::atof(stream["nb_read_packets"].c_str());
        EXPECT_NEAR(num > 0 ? pictures * den / num : 0, 1.0, 0.1);
        // Rows that leave the rate at 0, such as MOV and both 3GPP ones, are not checked for it.
        if (expected.video_bit_rate) {
            EXPECT_EQ(declared_video_bit_rate(output), expected.video_bit_rate);
        }
        // Inside the video branch because the program stream check reads the video's packets and
        // key pictures.
        if (expected.program.present) {
            check_program_stream(expected.program, output);
        }
    }
    EXPECT_EQ(probed.count("audio"), 1);
    auto sound = probed.first("audio");
    EXPECT_EQ(sound["codec_name"], expected.audio_codec);
    EXPECT_EQ(sound["sample_rate"], expected.sample_rate);
    // The source is stereo and no row of the table changes that; the counts for a surround source
    // have their own test below.
    EXPECT_EQ(sound["channels"], "2");
    // A negative duration counts as not stated and goes unchecked.
    if (const double duration = probed.duration("audio"); duration >= 0) {
        EXPECT_NEAR(duration, 1.0, 0.1);
    }
    // AAC's rate is what the container measured of the stream; the others declare theirs.
    const double bit_rate = std::atof(probe_value(output, "stream=bit_rate", "a:0").c_str());
    if (sound["codec_name"] == "aac") {
        // Five percent either way: 128000 accepts 121600 to 134400.
        EXPECT_NEAR(bit_rate, expected.audio_bit_rate, expected.audio_bit_rate * 0.05);
    } else {
        // Exact comparison is sound here, as a double holds whole numbers of this size without
        // rounding.
        EXPECT_EQ(bit_rate, expected.audio_bit_rate);
    }
    // Comes last and covers every profile: right headers alone do not show that the packets behind
    // them can be decoded.
    EXPECT_TRUE(decodes_cleanly(output));
}

// Holds no state; it only carries the row as parameter. The plain TESTs that share its name do not
// use this class, and the instantiated ones run under the prefix "Profiles/".
class EveryProfile : public testing::TestWithParam<ProfileExpectation> {};

TEST_P(EveryProfile, ConvertsTheAudioVideoSource) {
    const ProfileExpectation& expected = GetParam();
    const Converted converted = convert_as_named(av_source_1s(), expected.profile);
    // Fatal: after a failed conversion there is no finished output to probe, and the checks would
    // only add failures that follow from this one.
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << expected.profile;
    check_output(expected, converted.output, true);
}

// The profile's number and the first word of its name.
std::string test_name(const testing::TestParamInfo<ProfileExpectation>& info) {
    const std::string_view profile = info.param.profile;
    // GoogleTest demands unique names, and the first word alone is not unique: both Archos rows
    // begin with the same one. The number, counted from 1, tells them apart as 20 and 21.
    return std::to_string(info.index + 1) + "_" +
           test_name_of(profile.substr(0, profile.find(' ')));
}

// Runs every row of the table, so a new row is tested without further changes here.
INSTANTIATE_TEST_SUITE_P(Profiles, EveryProfile, testing::ValuesIn(expectations), test_name);

// A suite of its own, so that its test can be instantiated with fewer rows. Put on EveryProfile,
// the sound-only conversion would run for the video profiles too. The instantiation below takes
// the rows by position, so the sound-only ones must stay the first eight.
class AudioProfile : public EveryProfile {};

TEST_P(AudioProfile, ConvertsTheAudioOnlySource) {
    const ProfileExpectation& expected = GetParam();
    const Converted converted = convert_as_named(audio_source_1s(), expected.profile);
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << expected.profile;
    // False, as the source has no pictures: the output must then hold the sound stream and no
    // video.
    check_output(expected, converted.output, false);
}

// The first eight profiles are the sound-only ones.
INSTANTIATE_TEST_SUITE_P(Profiles, AudioProfile, testing::ValuesIn(expectations, expectations + 8),
                         test_name);

// The presets that name a channel count make stereo of a 5.1 source, and so do the old
// ones of stereo codecs; AC-3 and today's formats but the web one keep the six channels.
TEST(EveryProfile, ChannelCountOfASurroundSource) {
    // Channel counts are text because the probed value is compared as a string. Profiles are
    // looked up by name here, so this list may name ones outside the table above and needs no
    // order.
    const struct {
        const char* profile;
        const char* channels;
    } cases[] = {
        {"VideoCD Format", "2"},
        {"MP3 - MPEG Layer-3 Audio", "2"},
        {"AC3 - Dobly Digital AC-3", "6"},
        {"MP4 - H.264/AVC Video", "6"},
        {"MP4 - H.265/HEVC Video", "6"},
        {"WebM - VP9 Video", "6"},
        {"WebM - AV1 Video", "6"},
        {"MKV - Matroska H.264 Video", "6"},
        {"FLAC - Free Lossless Audio", "6"},
        {"Opus - Opus Audio", "6"},
        {"MP4 for the Web (720p)", "2"},
    };
    for (const auto& c : cases) {
        const Converted converted = convert_as_named(ac3_surround_source(), c.profile);
        // A failed conversion ends the whole test and leaves the later cases untried, whereas a
        // wrong channel count is reported and the loop goes on.
        ASSERT_EQ(converted.result, RESULT_SUCCESS) << c.profile;
        EXPECT_EQ(probe_value(converted.output, "stream=channels", "a:0"), c.channels) << c.profile;
    }
}

} // namespace
} // namespace kivo::test
