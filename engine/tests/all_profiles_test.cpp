#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace kivo::test {
namespace {

// What the MPEG program stream of a disc or MPEG profile shows: the size of its packs (0: the
// muxer's own, not checked), their kind, the multiplex rate of a pack header, the first
// timestamp (the muxer's preload), the distance between key frames and the buffer size the
// video's sequence header declares (0: the encoder's own, not checked).
struct ProgramStream {
    bool present = false; // the file is a program stream
    int pack_size = 0;
    bool mpeg2_packs = false;
    int mux_rate = 0;
    double preload = 0.5;
    int key_frame_distance = 0;
    int declared_buffer_size = 0;
    bool navigation_packs = false; // DVD
    bool scan_offsets = false;     // SVCD's scan information in the pictures' user data
};

// What ffprobe and the file's bytes must show of a profile's output made from the 1 s
// 320x240 25 fps source with 44100 Hz stereo sound; a null codec means no such stream. The
// rows are in the order of the profile table, whose numbers the command line takes.
struct ProfileExpectation {
    const char* profile;
    const char* extension; // of the name job creation gives the output
    const char* format_name;
    const char* brand = nullptr; // an MP4 family file's major brand
    const char* video_codec = nullptr;
    const char* size = nullptr;
    const char* frame_rate = nullptr;
    int video_bit_rate = 0; // as the file declares it (declared_video_bit_rate); 0: not checked
    const char* audio_codec = nullptr;
    const char* sample_rate = nullptr;
    int audio_bit_rate = 0; // as the sound stream declares it; 0: it declares none
    ProgramStream program = {};
};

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
     .audio_codec = "mp3",
     .sample_rate = "44100",
     .audio_bit_rate = 128000},
    {.profile = "ASF - Advanced Streaming Format",
     .extension = "asf",
     .format_name = "asf",
     .video_codec = "msmpeg4v3",
     .size = "320x240",
     .frame_rate = "25/1",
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

void PrintTo(const ProfileExpectation& expected, std::ostream* out) {
    *out << expected.profile;
}

TEST(EveryProfile, TheRowsAreTheProfileTablesFirstOnesInItsOrder) {
    ASSERT_EQ(std::size(expectations), static_cast<size_t>(OLD_OUTPUT_PROFILE_COUNT));
    for (int i = 0; i < OLD_OUTPUT_PROFILE_COUNT; ++i)
        EXPECT_EQ(find_profile_by_name(expectations[i].profile), &output_profiles[i])
            << expectations[i].profile;
}

double duration_of(const ProbedFile::Entries& stream) {
    const auto found = stream.find("duration");
    return found == stream.end() || found->second == "N/A" ? -1 : std::atof(found->second.c_str());
}

std::string file_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The packet numbers, in file order, of the video's key frames.
std::vector<int> key_frame_packets(const std::string& file) {
    const std::string flags = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                           "-show_entries", "packet=flags", "-of", "csv=p=0", file})
                                  .output;
    std::vector<int> keys;
    int packet = 0;
    for (size_t at = 0; at < flags.size(); ++packet) {
        if (flags[at] == 'K')
            keys.push_back(packet);
        at = flags.find('\n', at);
        at = at == std::string::npos ? flags.size() : at + 1;
    }
    return keys;
}

uint32_t big_endian_32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4 && i < bytes.size(); ++i)
        value = (value << 8) | uint8_t(bytes[i]);
    return value;
}

// The maximum bit rate of the MPEG-4 video's decoder configuration in an MP4 family file
// (the muxer writes the encoder's rate there when the stream stays under it); -1 if none.
int mp4_video_max_bit_rate(const std::string& bytes) {
    const auto byte = [&](size_t at) { return at < bytes.size() ? uint8_t(bytes[at]) : 0; };
    for (size_t box = bytes.find("esds"); box != std::string::npos;
         box = bytes.find("esds", box + 4)) {
        size_t at = box + 8; // past the version and flags
        const auto skip_length = [&] {
            while (at < bytes.size() && (byte(at) & 0x80))
                ++at;
            ++at;
        };
        if (byte(at++) != 0x03) // the elementary stream descriptor
            continue;
        skip_length();
        at += 3;                // its id and flags
        if (byte(at++) != 0x04) // the decoder configuration
            continue;
        skip_length();
        if (byte(at) == 0x20) // MPEG-4 visual; then stream type and buffer size
            return static_cast<int>(big_endian_32(bytes, at + 5));
    }
    return -1;
}

// The video bit rate the file declares: the sequence header of MPEG video, the decoder
// configuration of MPEG-4 video in an MP4 family file, the AVI main header's rate of all
// streams less the sound's, or else the stream's bit rate as ffprobe reads it; -1 if none.
int declared_video_bit_rate(const std::string& file) {
    const std::string bytes = file_bytes(file);
    const auto byte = [&](size_t at) { return at < bytes.size() ? uint8_t(bytes[at]) : 0; };
    if (const size_t sequence = bytes.find(std::string("\0\0\1\xb3", 4));
        sequence != std::string::npos && bytes.starts_with(std::string("\0\0\1\xba", 4))) {
        // 18 bits in units of 400 bit/s, all ones for a variable rate.
        const size_t at = sequence + 8;
        const int units = (byte(at) << 10) | (byte(at + 1) << 2) | (byte(at + 2) >> 6);
        return units == 0x3ffff ? -1 : units * 400;
    }
    if (const int rate = mp4_video_max_bit_rate(bytes); rate >= 0)
        return rate;
    if (const size_t header = bytes.find("avih");
        bytes.starts_with("RIFF") && header != std::string::npos) {
        // After the microseconds a picture come the bytes a second, little-endian.
        const long long all =
            8LL * (uint32_t(byte(header + 12)) | uint32_t(byte(header + 13)) << 8 |
                   uint32_t(byte(header + 14)) << 16 | uint32_t(byte(header + 15)) << 24);
        const long long sound = std::atoll(probe_value(file, "stream=bit_rate", "a:0").c_str());
        return static_cast<int>(all - sound);
    }
    const std::string rate = probe_value(file, "stream=bit_rate", "v:0");
    return rate.empty() || rate == "N/A" ? -1 : std::atoi(rate.c_str());
}

void check_program_stream(const ProgramStream& expected, const std::string& output) {
    const std::string bytes = file_bytes(output);
    const auto byte = [&](size_t at) { return at < bytes.size() ? uint8_t(bytes[at]) : 0; };
    const std::string pack_code("\0\0\1\xba", 4);
    const size_t first = bytes.find(pack_code);
    ASSERT_EQ(first, 0u);
    if (expected.pack_size) {
        EXPECT_EQ(bytes.find(pack_code, 1), static_cast<size_t>(expected.pack_size));
    }
    // An MPEG-2 pack header starts with the bits 01, an MPEG-1 one with 0010; the rate is
    // in units of 50 bytes a second.
    const bool mpeg2 = (byte(4) >> 6) == 1;
    EXPECT_EQ(mpeg2, expected.mpeg2_packs);
    if (expected.mux_rate) {
        const int units = mpeg2 ? (byte(10) << 14) | (byte(11) << 6) | (byte(12) >> 2)
                                : ((byte(9) & 0x7f) << 15) | (byte(10) << 7) | (byte(11) >> 1);
        EXPECT_EQ(units * 400, expected.mux_rate);
    }
    EXPECT_EQ(bytes.find(std::string("\0\0\1\xbf", 4)) != std::string::npos,
              expected.navigation_packs);
    EXPECT_EQ(bytes.find(std::string("\0\0\1\xb2\x10\x0e", 6)) != std::string::npos,
              expected.scan_offsets);

    // The sequence header: 18 bits of bit rate, a marker, 10 bits of buffer size in units
    // of 16 kbit.
    const size_t sequence = bytes.find(std::string("\0\0\1\xb3", 4));
    ASSERT_NE(sequence, std::string::npos);
    const size_t buffer_at = sequence + 10;
    const int buffer_units = ((byte(buffer_at) & 0x1f) << 5) | (byte(buffer_at + 1) >> 3);
    if (expected.declared_buffer_size) {
        EXPECT_EQ(buffer_units * 16384, expected.declared_buffer_size);
    }

    const std::vector<int> keys = key_frame_packets(output);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[1] - keys[0], expected.key_frame_distance);

    // The first timestamp is the preload and the little the first pack takes to send.
    const double start = std::atof(probe_value(output, "format=start_time").c_str());
    EXPECT_GE(start, expected.preload);
    EXPECT_LT(start, expected.preload + 0.05);
}

void check_output(const ProfileExpectation& expected, const std::string& output, bool with_video) {
    SCOPED_TRACE(expected.profile);
    EXPECT_EQ(std::filesystem::path(output).extension().string(),
              std::string(".") + expected.extension);
    const ProbedFile probed = probe_file(output);
    EXPECT_EQ(probed.format_name, expected.format_name);
    if (expected.brand) {
        EXPECT_EQ(probe_value(output, "format_tags=major_brand"), expected.brand);
    }
    const bool video = with_video && expected.video_codec;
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
        int den = 1;
        std::sscanf(stream["r_frame_rate"].c_str(), "%d/%d", &num, &den);
        const double pictures = std::atof(stream["nb_read_packets"].c_str());
        EXPECT_NEAR(num > 0 ? pictures * den / num : 0, 1.0, 0.1);
        if (expected.video_bit_rate) {
            EXPECT_EQ(declared_video_bit_rate(output), expected.video_bit_rate);
        }
        if (expected.program.present) {
            check_program_stream(expected.program, output);
        }
    }
    EXPECT_EQ(probed.count("audio"), 1);
    auto sound = probed.first("audio");
    EXPECT_EQ(sound["codec_name"], expected.audio_codec);
    EXPECT_EQ(sound["sample_rate"], expected.sample_rate);
    EXPECT_EQ(sound["channels"], "2");
    if (const double duration = duration_of(sound); duration >= 0) {
        EXPECT_NEAR(duration, 1.0, 0.1);
    }
    // AAC's rate is what the container measured of the stream; the others declare theirs.
    const double bit_rate = std::atof(probe_value(output, "stream=bit_rate", "a:0").c_str());
    if (sound["codec_name"] == "aac") {
        EXPECT_NEAR(bit_rate, expected.audio_bit_rate, expected.audio_bit_rate * 0.05);
    } else {
        EXPECT_EQ(bit_rate, expected.audio_bit_rate);
    }
    EXPECT_TRUE(decodes_cleanly(output));
}

class EveryProfile : public testing::TestWithParam<ProfileExpectation> {};

TEST_P(EveryProfile, ConvertsTheAudioVideoSource) {
    const ProfileExpectation& expected = GetParam();
    const Converted converted = convert_as_named(av_source_1s(), expected.profile);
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
    const Converted converted = convert_as_named(audio_source_1s(), expected.profile);
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << expected.profile;
    check_output(expected, converted.output, false);
}

// The first eight profiles are the sound-only ones.
INSTANTIATE_TEST_SUITE_P(Profiles, AudioProfile, testing::ValuesIn(expectations, expectations + 8),
                         test_name);

// The presets that name a channel count make stereo of a 5.1 source; one that names none
// keeps the source's six channels.
TEST(EveryProfile, ChannelCountOfASurroundSource) {
    const struct {
        const char* profile;
        const char* channels;
    } cases[] = {
        {"VideoCD Format", "2"},           {"MP4 - H.264/AVC Video", "2"},
        {"MP4 - H.265/HEVC Video", "2"},   {"WebM - VP9 Video", "2"},
        {"WebM - AV1 Video", "2"},         {"MP4 for the Web (720p)", "2"},
        {"AC3 - Dobly Digital AC-3", "6"},
    };
    for (const auto& c : cases) {
        const Converted converted = convert_as_named(ac3_surround_source(), c.profile);
        ASSERT_EQ(converted.result, RESULT_SUCCESS) << c.profile;
        EXPECT_EQ(probe_value(converted.output, "stream=channels", "a:0"), c.channels) << c.profile;
    }
}

} // namespace
} // namespace kivo::test
