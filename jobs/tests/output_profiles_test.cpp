#include "option_parsers.h"
#include "output_profiles.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int same = INT_MIN; // the field keeps the value it had before the preset

// What a job looks like after each profile's preset, written out from the profile tables.
struct Expected {
    const char* name;
    const char* extension;
    PageFamily family;
    AVCodecID video_codec;
    AVCodecID audio_codec;
    const char* format;
    int width = same;
    int height = same;
    int rate_num = same;
    int rate_den = same;
    int gop = same;
    int pixel_format = same;
    int video_disable = same;
    int video_bitrate = same;
    int rc_max_rate = 0;
    int rc_min_rate = 0;
    int rc_buffer_size = 0;
    int audio_bitrate = same;
    int audio_sample_rate = same;
    int audio_channels = same;
    int mux_packet_size = same;
    int mux_rate = same;
    float mux_preload = 0.5f;
    int make_psp_thumbnail = 0;
    bool scan_offset = false;
};

constexpr int pal_num = 25025000; // "25" is read as a decimal rate over 1001000
constexpr int pal_den = 1001000;

const Expected expected_profiles[] = {
    {.name = "WMA - Windows Media Audio",
     .extension = "wma",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "asf",
     .video_disable = 1,
     .audio_bitrate = 128000},
    {.name = "MP3 - MPEG Layer-3 Audio",
     .extension = "mp3",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "mp3",
     .video_disable = 1,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "MP2 - MPEG Layer-2 Audio",
     .extension = "mp2",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP2,
     .format = "mp2",
     .video_disable = 1,
     .audio_bitrate = 224000},
    {.name = "M4A - MPEG-4 Audio",
     .extension = "m4a",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .video_disable = 1,
     .audio_bitrate = 224000},
    {.name = "AC3 - Dobly Digital AC-3",
     .extension = "ac3",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AC3,
     .format = "ac3",
     .video_disable = 1,
     .audio_bitrate = 224000},
    {.name = "OGG - Ogg Vorbis Audio",
     .extension = "ogg",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_VORBIS,
     .format = "ogg",
     .video_disable = 1,
     .audio_bitrate = 224000},
    {.name = "RA - RealAudio",
     .extension = "ra",
     .family = PageFamily::audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AC3,
     .format = "rm",
     .video_disable = 1,
     .audio_bitrate = 224000},
    {.name = "WAV Format",
     .extension = "wav",
     .family = PageFamily::wav,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_PCM_S16LE,
     .format = "wav",
     .video_disable = 1,
     .audio_sample_rate = 44100},
    {.name = "MPEG-1 Video Format",
     .extension = "mpg",
     .family = PageFamily::mpeg1,
     .video_codec = AV_CODEC_ID_MPEG1VIDEO,
     .audio_codec = AV_CODEC_ID_MP2,
     .format = "mpeg",
     .rate_num = pal_num,
     .rate_den = pal_den,
     .gop = 18,
     .pixel_format = 0,
     .video_bitrate = 1150000,
     .audio_bitrate = 192000,
     .audio_sample_rate = 44100},
    {.name = "MPEG-2 Video Format",
     .extension = "vob",
     .family = PageFamily::mpeg2,
     .video_codec = AV_CODEC_ID_MPEG2VIDEO,
     .audio_codec = AV_CODEC_ID_MP2,
     .format = "vob",
     .rate_num = pal_num,
     .rate_den = pal_den,
     .gop = 18,
     .pixel_format = 0,
     .video_bitrate = 6000000,
     .audio_bitrate = 192000,
     .audio_sample_rate = 44100},
    {.name = "MPEG-4 Video Format",
     .extension = "mp4",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .video_bitrate = 652000,
     .audio_bitrate = 128000},
    {.name = "WMV Windows Media Video",
     .extension = "wmv",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_WMV2,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "asf",
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "ASF - Advanced Streaming Format",
     .extension = "asf",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MSMPEG4V3,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "asf",
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "AVI - Audio-Video Interleaved",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MSMPEG4V3,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "VideoCD Format",
     .extension = "mpg",
     .family = PageFamily::mpeg1,
     .video_codec = AV_CODEC_ID_MPEG1VIDEO,
     .audio_codec = AV_CODEC_ID_MP2,
     .format = "vcd",
     .width = 352,
     .height = 240,
     .rate_num = 30000,
     .rate_den = 1001,
     .gop = 18,
     .pixel_format = 0,
     .video_bitrate = 1150000,
     .rc_max_rate = 1150000,
     .rc_min_rate = 1150000,
     .rc_buffer_size = 327680,
     .audio_bitrate = 224000,
     .audio_sample_rate = 44100,
     .audio_channels = 2,
     .mux_packet_size = 2324,
     .mux_rate = 1411200,
     .mux_preload = 0.44f},
    {.name = "DVD Video Format",
     .extension = "vob",
     .family = PageFamily::mpeg2,
     .video_codec = AV_CODEC_ID_MPEG2VIDEO,
     .audio_codec = AV_CODEC_ID_AC3,
     .format = "dvd",
     .width = 720,
     .height = 480,
     .rate_num = 30000,
     .rate_den = 1001,
     .gop = 18,
     .pixel_format = 0,
     .video_bitrate = 6000000,
     .rc_max_rate = 9000000,
     .rc_buffer_size = 1835008,
     .audio_bitrate = 448000,
     .audio_sample_rate = 48000,
     .mux_packet_size = 2048,
     .mux_rate = 10080000},
    {.name = "iPod MPEG-4 Movie",
     .extension = "mp4",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .video_bitrate = 652000,
     .audio_bitrate = 128000},
    {.name = "PSP Video Format",
     .extension = "mp4",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "psp",
     .width = 320,
     .height = 240,
     .rate_num = 30000,
     .rate_den = 1001,
     .pixel_format = -1,
     .video_bitrate = 652000,
     .audio_bitrate = 64000,
     .audio_sample_rate = 24000,
     .make_psp_thumbnail = 1},
    {.name = "Super VideoCD Format",
     .extension = "vob",
     .family = PageFamily::mpeg2,
     .video_codec = AV_CODEC_ID_MPEG2VIDEO,
     .audio_codec = AV_CODEC_ID_MP2,
     .format = "svcd",
     .width = 480,
     .height = 480,
     .rate_num = 30000,
     .rate_den = 1001,
     .gop = 18,
     .pixel_format = 0,
     .video_bitrate = 2040000,
     .rc_max_rate = 2516000,
     .rc_buffer_size = 1835008,
     .audio_bitrate = 224000,
     .audio_sample_rate = 44100,
     .mux_packet_size = 2324,
     .scan_offset = true},
    {.name = "Archos AV500/GMini402",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .width = 480,
     .height = 272,
     .pixel_format = 0,
     .video_bitrate = 1200000,
     .audio_bitrate = 128000},
    {.name = "Archos AV700",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .width = 720,
     .height = 480,
     .pixel_format = 0,
     .video_bitrate = 2000000,
     .audio_bitrate = 128000},
    {.name = "Creative Zen Vision",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .width = 640,
     .height = 480,
     .pixel_format = 0,
     .audio_bitrate = 128000},
    {.name = "iRiver RMP-100",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .width = 640,
     .height = 480,
     .pixel_format = 0,
     .audio_bitrate = 128000},
    {.name = "DivX Movie",
     .extension = "avi",
     .family = PageFamily::avi,
     .video_codec = AV_CODEC_ID_MSMPEG4V3,
     .audio_codec = AV_CODEC_ID_MP3,
     .format = "avi",
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "RealPlay Video Format",
     .extension = "rm",
     .family = PageFamily::real,
     .video_codec = AV_CODEC_ID_RV10,
     .audio_codec = AV_CODEC_ID_AC3,
     .format = "rm",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .video_bitrate = 384000,
     .audio_bitrate = 128000,
     .audio_sample_rate = 48000},
    {.name = "3GPP - 3rd Generation Partnership Project",
     .extension = "3gp",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "3gp",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    {.name = "3GPP2 - 3rd Generation Partnership Project 2",
     .extension = "3g2",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "3g2",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .audio_bitrate = 128000},
    {.name = "MOV - QuickTime",
     .extension = "mov",
     .family = PageFamily::mpeg4,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mov",
     .width = 320,
     .height = 240,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 44100},
    // Today's formats; the source job's 7/3 frames per second give 23 frames in 10 seconds.
    {.name = "MP4 - H.264/AVC Video",
     .extension = "mp4",
     .family = PageFamily::modern_mp4,
     .video_codec = AV_CODEC_ID_H264,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_channels = 2},
    {.name = "MP4 - H.265/HEVC Video",
     .extension = "mp4",
     .family = PageFamily::modern_mp4,
     .video_codec = AV_CODEC_ID_HEVC,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_channels = 2},
    {.name = "WebM - VP9 Video",
     .extension = "webm",
     .family = PageFamily::webm,
     .video_codec = AV_CODEC_ID_VP9,
     .audio_codec = AV_CODEC_ID_OPUS,
     .format = "webm",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 48000,
     .audio_channels = 2},
    {.name = "WebM - AV1 Video",
     .extension = "webm",
     .family = PageFamily::webm,
     .video_codec = AV_CODEC_ID_AV1,
     .audio_codec = AV_CODEC_ID_OPUS,
     .format = "webm",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_sample_rate = 48000,
     .audio_channels = 2},
    {.name = "MKV - Matroska H.264 Video",
     .extension = "mkv",
     .family = PageFamily::matroska,
     .video_codec = AV_CODEC_ID_H264,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "matroska",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 160000},
    {.name = "FLAC - Free Lossless Audio",
     .extension = "flac",
     .family = PageFamily::modern_audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_FLAC,
     .format = "flac",
     .video_disable = 1},
    {.name = "Opus - Opus Audio",
     .extension = "opus",
     .family = PageFamily::modern_audio,
     .video_codec = AV_CODEC_ID_MPEG4,
     .audio_codec = AV_CODEC_ID_OPUS,
     .format = "opus",
     .video_disable = 1,
     .audio_bitrate = 128000,
     .audio_sample_rate = 48000},
    {.name = "MP4 for the Web (720p)",
     .extension = "mp4",
     .family = PageFamily::modern_mp4,
     .video_codec = AV_CODEC_ID_H264,
     .audio_codec = AV_CODEC_ID_AAC,
     .format = "mp4",
     .gop = 23,
     .pixel_format = 0,
     .audio_bitrate = 128000,
     .audio_channels = 2},
};

// A job as job creation leaves it: the source's geometry and rates, and values a preset
// may or may not overwrite.
void make_source_job(_JOB_BLOCK* job) {
    reset_job_block(job);
    job->frame_width = 100;
    job->frame_height = 50;
    job->frame_rate_num = 7;
    job->frame_rate_den = 3;
    job->pixel_format = 3;
    job->video_bitrate = 333000;
    job->rc_max_rate = 111;
    job->rc_min_rate = 111;
    job->rc_buffer_size = 111;
    job->audio_bitrate = 65000;
    job->audio_sample_rate = 22050;
    job->audio_channels = 1;
    job->mux_packet_size = 7;
    job->mux_rate = 9;
}

int or_before(int expected, int before) {
    return expected == same ? before : expected;
}

TEST(OutputProfiles, TableHasTheProfilesInOrderAndEnds) {
    ASSERT_EQ(std::size(expected_profiles), static_cast<size_t>(OUTPUT_PROFILE_COUNT));
    for (int i = 0; i < OUTPUT_PROFILE_COUNT; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(output_profiles[i].name, expected_profiles[i].name);
        EXPECT_STREQ(output_profiles[i].extension, expected_profiles[i].extension);
        EXPECT_EQ(output_profiles[i].page_family, expected_profiles[i].family);
        EXPECT_NE(output_profiles[i].preset, nullptr);
    }
    EXPECT_EQ(output_profiles[OUTPUT_PROFILE_COUNT].name, nullptr);
}

TEST(OutputProfiles, ThreePresetsServeTwoProfilesEach) {
    const auto preset_of = [](const char* name) { return find_profile_by_name(name)->preset; };
    EXPECT_EQ(preset_of("MPEG-4 Video Format"), preset_of("iPod MPEG-4 Movie"));
    EXPECT_EQ(preset_of("AVI - Audio-Video Interleaved"), preset_of("DivX Movie"));
    EXPECT_EQ(preset_of("Creative Zen Vision"), preset_of("iRiver RMP-100"));
}

TEST(OutputProfiles, FindByExactName) {
    EXPECT_EQ(find_profile_by_name("DVD Video Format"), &output_profiles[15]);
    EXPECT_EQ(find_profile_by_name("dvd video format"), nullptr);
    EXPECT_EQ(find_profile_by_name("DVD Video Format (*.vob)"), nullptr);
    EXPECT_EQ(find_profile_by_name(nullptr), nullptr);
}

TEST(OutputProfiles, EveryPresetWritesItsRow) {
    for (int i = 0; i < OUTPUT_PROFILE_COUNT; ++i) {
        const Expected& e = expected_profiles[i];
        SCOPED_TRACE(e.name);
        _JOB_BLOCK job;
        make_source_job(&job);
        const _JOB_BLOCK before = {}; // only for the values make_source_job did not touch
        run_preset(&output_profiles[i], &job);

        EXPECT_EQ(job.parse_error, 0) << job.error_text;
        EXPECT_STREQ(job.profile_name, e.name);
        EXPECT_EQ(job.video_codec_id, e.video_codec);
        EXPECT_EQ(job.audio_codec_id, e.audio_codec);
        ASSERT_NE(job.output_format, nullptr);
        EXPECT_STREQ(job.output_format->name, e.format);
        EXPECT_EQ(job.frame_width, or_before(e.width, 100));
        EXPECT_EQ(job.frame_height, or_before(e.height, 50));
        EXPECT_EQ(job.frame_rate_num, or_before(e.rate_num, 7));
        EXPECT_EQ(job.frame_rate_den, or_before(e.rate_den, 3));
        EXPECT_EQ(job.gop_size, or_before(e.gop, before.gop_size));
        EXPECT_EQ(job.pixel_format, or_before(e.pixel_format, 3));
        EXPECT_EQ(job.video_disable, or_before(e.video_disable, 0));
        EXPECT_EQ(job.video_bitrate, or_before(e.video_bitrate, 333000));
        EXPECT_EQ(job.rc_max_rate, e.rc_max_rate);
        EXPECT_EQ(job.rc_min_rate, e.rc_min_rate);
        EXPECT_EQ(job.rc_buffer_size, e.rc_buffer_size);
        EXPECT_EQ(job.audio_bitrate, or_before(e.audio_bitrate, 65000));
        EXPECT_EQ(job.audio_sample_rate, or_before(e.audio_sample_rate, 22050));
        EXPECT_EQ(job.audio_channels, or_before(e.audio_channels, 1));
        EXPECT_EQ(job.mux_packet_size, or_before(e.mux_packet_size, 7));
        EXPECT_EQ(job.mux_rate, or_before(e.mux_rate, 9));
        EXPECT_FLOAT_EQ(job.mux_preload, e.mux_preload);
        EXPECT_EQ(job.make_psp_thumbnail, e.make_psp_thumbnail);
        // The SVCD scan offset goes to the codec options, not to the pages' named options.
        EXPECT_EQ(job.named_options.count(), 0);
        EXPECT_EQ(!job.private_codec_options.empty(), e.scan_offset);
        if (e.scan_offset) {
            EXPECT_EQ(job.private_codec_options[0].first, "scan_offset");
        }
        // Fields no preset names stay as they were.
        EXPECT_EQ(job.frame_aspect, before.frame_aspect);
        EXPECT_EQ(job.mux_max_delay, before.mux_max_delay);
    }
}

struct ProfileSwitch : ::testing::Test {
    _JOB_BLOCK job;
    void SetUp() override { make_source_job(&job); }
    // What applying a profile does to the block (the output name aside).
    void apply(const char* name) {
        const OutputProfile* profile = find_profile_by_name(name);
        ASSERT_NE(profile, nullptr) << name;
        job.make_psp_thumbnail = 0;
        run_preset(profile, &job);
    }
};

TEST_F(ProfileSwitch, AviKeepsTheSourceGeometryAndRates) {
    apply("AVI - Audio-Video Interleaved");
    EXPECT_EQ(job.frame_width, 100);
    EXPECT_EQ(job.frame_rate_num, 7);
    EXPECT_EQ(job.video_bitrate, 333000);
    apply("Archos AV700");
    EXPECT_EQ(job.frame_width, 720);
    EXPECT_EQ(job.frame_height, 480);
    EXPECT_EQ(job.video_bitrate, 2000000);
    EXPECT_EQ(job.frame_rate_num, 7);
    EXPECT_EQ(job.frame_rate_den, 3);
}

TEST_F(ProfileSwitch, DvdToAviKeepsWhatAviDoesNotName) {
    apply("DVD Video Format");
    apply("AVI - Audio-Video Interleaved");
    EXPECT_EQ(job.rc_max_rate, 0);
    EXPECT_EQ(job.rc_min_rate, 0);
    EXPECT_EQ(job.rc_buffer_size, 0);
    EXPECT_EQ(job.mux_packet_size, 2048);
    EXPECT_EQ(job.mux_rate, 10080000);
    EXPECT_EQ(job.frame_width, 720);
    EXPECT_EQ(job.frame_height, 480);
    EXPECT_EQ(job.frame_rate_num, 30000);
    EXPECT_EQ(job.frame_rate_den, 1001);
    EXPECT_EQ(job.gop_size, 18);
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MSMPEG4V3);
    EXPECT_STREQ(job.profile_name, "AVI - Audio-Video Interleaved");
}

TEST_F(ProfileSwitch, AudioOnlyToVideoLeavesVideoDisabled) {
    apply("MP3 - MPEG Layer-3 Audio");
    apply("MPEG-1 Video Format");
    EXPECT_EQ(job.video_disable, 1);
}

TEST_F(ProfileSwitch, PspToMpeg4ClearsTheThumbnailAndSetsYuv420p) {
    apply("PSP Video Format");
    EXPECT_EQ(job.make_psp_thumbnail, 1);
    EXPECT_EQ(job.pixel_format, -1);
    apply("MPEG-4 Video Format");
    EXPECT_EQ(job.make_psp_thumbnail, 0);
    EXPECT_EQ(job.pixel_format, AV_PIX_FMT_YUV420P);
}

TEST_F(ProfileSwitch, PresetClearsAnEarlierParserError) {
    set_parse_error(&job, "Unknown codec '%s'\n", "x");
    apply("WAV Format");
    EXPECT_EQ(job.parse_error, 0);
    EXPECT_STREQ(job.error_text, "");
}

TEST(OutputProfiles, OldProfilesKeepTheirNumbers) {
    EXPECT_STREQ(output_profiles[OLD_OUTPUT_PROFILE_COUNT - 1].name, "MOV - QuickTime");
    EXPECT_STREQ(output_profiles[OLD_OUTPUT_PROFILE_COUNT].name, "MP4 - H.264/AVC Video");
}

TEST(OutputProfiles, SoundOnlyFamilies) {
    EXPECT_TRUE(is_sound_only_family(PageFamily::audio));
    EXPECT_TRUE(is_sound_only_family(PageFamily::wav));
    EXPECT_TRUE(is_sound_only_family(PageFamily::modern_audio));
    EXPECT_FALSE(is_sound_only_family(PageFamily::webm));
    EXPECT_FALSE(is_sound_only_family(PageFamily::mpeg4));
}

TEST_F(ProfileSwitch, TodaysPresetsStoreTheEncodersOwnDefaults) {
    apply("MP4 - H.264/AVC Video");
    EXPECT_EQ(job.video_encoder_name, "libx264");
    EXPECT_FLOAT_EQ(job.video_quality, 23);
    EXPECT_EQ(job.video_speed, "medium");
    EXPECT_EQ(job.video_profile, "high");
    EXPECT_EQ(job.faststart, 1);
    apply("WebM - VP9 Video");
    EXPECT_FLOAT_EQ(job.video_quality, 31);
    EXPECT_EQ(job.video_speed, "4");
    EXPECT_EQ(job.video_deadline, "good");
    // A profile of the earlier encoder would be refused by this one.
    EXPECT_EQ(job.video_profile, "");
    EXPECT_EQ(job.faststart, 0);
    apply("WebM - AV1 Video");
    EXPECT_EQ(job.video_encoder_name, "libsvtav1");
    EXPECT_EQ(job.video_deadline, "");
}

TEST_F(ProfileSwitch, OldPresetsClearTheContainerBehaviourOfTodaysOnes) {
    apply("MKV - Matroska H.264 Video");
    EXPECT_EQ(job.all_audio_tracks, 1);
    EXPECT_EQ(job.keep_source_metadata, 1);
    apply("AVI - Audio-Video Interleaved");
    EXPECT_EQ(job.all_audio_tracks, 0);
    EXPECT_EQ(job.keep_source_metadata, 0);
}

// The web profile: pictures larger than 1280x720 shrink keeping their shape (the display
// aspect stays in `frame_aspect`), rates above 30 are divided by a whole number.
struct WebLimit {
    int width, height, rate_num, rate_den;
    int want_width, want_height, want_num, want_den, want_gop;
};

void PrintTo(const WebLimit& limit, std::ostream* out) {
    *out << limit.width << "x" << limit.height << " " << limit.rate_num << "/" << limit.rate_den;
}

class WebProfileLimits : public ::testing::TestWithParam<WebLimit> {};

TEST_P(WebProfileLimits, FitTheSource) {
    const WebLimit& limit = GetParam();
    _JOB_BLOCK job;
    make_source_job(&job);
    job.frame_width = limit.width;
    job.frame_height = limit.height;
    job.frame_rate_num = limit.rate_num;
    job.frame_rate_den = limit.rate_den;
    job.frame_aspect = 1.5f;
    run_preset(find_profile_by_name("MP4 for the Web (720p)"), &job);
    EXPECT_EQ(job.frame_width, limit.want_width);
    EXPECT_EQ(job.frame_height, limit.want_height);
    EXPECT_EQ(job.frame_rate_num, limit.want_num);
    EXPECT_EQ(job.frame_rate_den, limit.want_den);
    EXPECT_EQ(job.gop_size, limit.want_gop);
    EXPECT_FLOAT_EQ(job.frame_aspect, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WebProfileLimits,
    ::testing::Values(WebLimit{1920, 1080, 60, 1, 1280, 720, 30, 1, 300},
                      WebLimit{1440, 1080, 50, 1, 960, 720, 25, 1, 250},
                      WebLimit{3840, 1600, 60000, 1001, 1280, 534, 30000, 1001, 299},
                      WebLimit{640, 480, 30000, 1001, 640, 480, 30000, 1001, 299},
                      WebLimit{1281, 721, 24, 1, 1280, 720, 24, 1, 240},
                      WebLimit{720, 1280, 120, 1, 406, 720, 30, 1, 300}));

// The disc profiles and the option parsers' targets for the same disc are two rows of one
// record: every value they both write must agree, or a job would change with the way it
// was made.
TEST(OutputProfiles, DiscProfilesAgreeWithTheirTargets) {
    const std::pair<const char*, const char*> discs[] = {
        {"VideoCD Format", "ntsc-vcd"},
        {"Super VideoCD Format", "ntsc-svcd"},
        {"DVD Video Format", "ntsc-dvd"},
    };
    for (const auto& [profile, target] : discs) {
        SCOPED_TRACE(profile);
        _JOB_BLOCK from_profile;
        _JOB_BLOCK from_target;
        make_source_job(&from_profile);
        make_source_job(&from_target);
        run_preset(find_profile_by_name(profile), &from_profile);
        apply_target(&from_target, target);
        ASSERT_EQ(from_target.parse_error, 0) << from_target.error_text;
        const auto fields = [](const _JOB_BLOCK& job) {
            return std::vector<double>{
                double(job.video_codec_id),    double(job.audio_codec_id),
                double(job.frame_width),       double(job.frame_height),
                double(job.frame_rate_num),    double(job.frame_rate_den),
                double(job.gop_size),          double(job.video_bitrate),
                double(job.rc_max_rate),       double(job.rc_min_rate),
                double(job.rc_buffer_size),    double(job.audio_bitrate),
                double(job.audio_sample_rate), double(job.audio_channels),
                double(job.mux_packet_size),   double(job.mux_rate),
                double(job.mux_preload),       double(job.private_codec_options.size())};
        };
        EXPECT_EQ(fields(from_profile), fields(from_target));
        EXPECT_EQ(from_profile.output_format, from_target.output_format);
    }
}

TEST(OutputProfiles, ProfileWithoutPresetChangesNothing) {
    const OutputProfile bare{"Bare", "bin", nullptr, PageFamily::avi};
    _JOB_BLOCK job;
    make_source_job(&job);
    run_preset(&bare, &job);
    EXPECT_STREQ(job.profile_name, "");
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.frame_width, 100);
}

} // namespace
