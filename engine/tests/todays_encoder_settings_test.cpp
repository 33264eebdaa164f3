// The settings of today's encoders reaching them through the job block: quality, speed,
// profile, level and bit depth; refused values; the audio tracks of the Matroska profile and
// the key-frame interval.

#include "conversion_job.h"
#include "media_fixtures.h"
#include "test_names.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace kivo::test {
namespace {

// Converts small fixtures through the encoder profiles below and checks that each setting written
// into the job block shows in the result. A test hands convert_with a source, a profile name, an
// extension and mostly a callback that edits the job, then examines the file it gets back by size,
// by probed stream values or by playing it. Quality, speed and bit rate are judged by comparing
// the sizes of two conversions, since they leave no single value to probe. Refused values are
// judged by the result code and by the absence of a file. The parameterized suites repeat one
// check over a table of profiles or settings.
constexpr const char* H264_MP4 = "MP4 - H.264/AVC Video";
constexpr const char* HEVC_MP4 = "MP4 - H.265/HEVC Video";
constexpr const char* VP9_WEBM = "WebM - VP9 Video";
constexpr const char* AV1_WEBM = "WebM - AV1 Video";
constexpr const char* H264_MATROSKA = "MKV - Matroska H.264 Video";

// 1 s of moving test pattern at 160x120 without sound: small enough for the slow encoders.
std::string small_video_source() {
    return fixture("engine_small_video.avi");
}

// Used from both sides: with the job left alone the H.264 profile must turn it into 8-bit
// pictures, and with a 10-bit pixel format set the ten bits must survive.
std::string ten_bit_source() {
    return fixture("engine_10bit.mkv");
}

using JobChange = std::function<void(_JOB_BLOCK*)>;

// Goes by the first letters of the profile name, so a name that starts with neither WebM nor MKV
// gets "mp4". The result is a string literal and stays valid after the call.
const char* extension_of(const char* profile) {
    return std::string_view(profile).starts_with("WebM")  ? "webm"
           : std::string_view(profile).starts_with("MKV") ? "mkv"
                                                          : "mp4";
}

// A lower quality value spends more bits on the same pictures, in each encoder's own scale.
struct QualityPair {
    const char* profile;
    float finer;
    float coarser;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const QualityPair& pair, std::ostream* out) {
    *out << pair.profile << " " << pair.finer << "/" << pair.coarser;
}

class QualityScale : public testing::TestWithParam<QualityPair> {};

// Half as much again is asked for, not merely a larger file, so a small difference between two
// runs cannot pass as an effect of the quality. If the coarser file has 10000 bytes, the finer one
// needs more than 15000.
TEST_P(QualityScale, LowerValueGivesTheLargerFile) {
    const QualityPair& pair = GetParam();
    // Reads the size before the next conversion starts, so the two results need not exist side by
    // side. The check inside is an EXPECT because the ASSERT macros return without a value and
    // cannot be used in a lambda that returns one.
    const auto size_at = [&](float quality) {
        const Converted converted =
            convert_with(small_video_source(), pair.profile, extension_of(pair.profile),
                         [quality](_JOB_BLOCK* job) { job->video_quality = quality; });
        EXPECT_EQ(converted.result, RESULT_SUCCESS) << pair.profile << " " << quality;
        return file_size(converted.output);
    };
    const long long finer = size_at(pair.finer);
    const long long coarser = size_at(pair.coarser);
    EXPECT_GT(finer, coarser * 3 / 2) << pair.profile;
}

// The pairs follow each encoder's scale: 55 suits VP9 and AV1 but lies beyond the 51 at which x264
// stops, as the first row of refused_settings shows.
INSTANTIATE_TEST_SUITE_P(Encoders, QualityScale,
                         testing::Values(QualityPair{H264_MP4, 18, 40},
                                         QualityPair{HEVC_MP4, 18, 40},
                                         QualityPair{VP9_WEBM, 15, 55},
                                         QualityPair{AV1_WEBM, 15, 55}));

// Only speed and deadline are changed, so both conversions of a pair run at whatever quality the
// profile gives. x264 takes its speed as a preset name, VP9 as a number along with a deadline.
TEST(TodaysEncoderSettings, FasterPresetSpendsMoreBitsAtTheSameQuality) {
    const auto size_with = [](const char* profile, const char* speed, const char* deadline) {
        const Converted converted = convert_with(small_video_source(), profile,
                                                 extension_of(profile), [&](_JOB_BLOCK* job) {
                                                     job->video_speed = speed;
                                                     job->video_deadline = deadline;
                                                 });
        EXPECT_EQ(converted.result, RESULT_SUCCESS) << profile << " " << speed;
        return file_size(converted.output);
    };
    EXPECT_GT(size_with(H264_MP4, "ultrafast", ""), size_with(H264_MP4, "veryslow", ""));
    EXPECT_GT(size_with(VP9_WEBM, "8", "realtime"), size_with(VP9_WEBM, "2", "good"));
}

// The rates are 8 to 1 but the sizes need only be more than 3 to 1, which leaves room for
// container data, whose size does not follow the rate, and for rate control that has just one
// second to settle.
TEST(TodaysEncoderSettings, BitRateTakesOverWhenNoQualityIsSet) {
    const auto size_at = [](int bitrate) {
        const Converted converted =
            convert_with(small_video_source(), H264_MP4, "mp4", [bitrate](_JOB_BLOCK* job) {
                // The quality has to be cleared as well: the bit rate is expected to decide only
                // when no quality is set.
                job->video_quality = VIDEO_QUALITY_UNSET;
                job->video_bitrate = bitrate;
            });
        EXPECT_EQ(converted.result, RESULT_SUCCESS) << bitrate;
        return file_size(converted.output);
    };
    EXPECT_GT(size_at(800000), size_at(100000) * 3);
}

// A value the encoder does not take: nothing is converted, and no file is left.
struct RefusedSetting {
    // Serves as the failure message and, through test_name_of, as part of the test's name, so each
    // row needs a name that stays distinct after that conversion.
    const char* name;
    const char* profile;
    JobChange change;
    // The code tells which setting was refused, so a row fails if the conversion stops for some
    // other reason.
    int result;
};

void PrintTo(const RefusedSetting& setting, std::ostream* out) {
    *out << setting.name;
}

class RefusedValue : public testing::TestWithParam<RefusedSetting> {};

// Both halves matter: the right code with a file left behind fails, and so does a missing file
// with the wrong code.
TEST_P(RefusedValue, ConvertsNothing) {
    const RefusedSetting& setting = GetParam();
    const Converted converted = convert_with(small_video_source(), setting.profile,
                                             extension_of(setting.profile), setting.change);
    EXPECT_EQ(converted.result, setting.result) << setting.name;
    EXPECT_FALSE(std::filesystem::exists(converted.output)) << setting.name;
}

// Const and not constexpr, because std::function cannot be built at compile time. Some rows hold a
// value that is wrong by itself, others one that clashes with the rest of the job. The 10-bit row,
// for example, changes only the pixel format and is refused under the profile's own High, while
// TenBitOutputs converts with the same format once "high10" is set.
const RefusedSetting refused_settings[] = {
    {"x264 quality above 51", H264_MP4, [](_JOB_BLOCK* job) { job->video_quality = 52; },
     RESULT_VIDEO_QUALITY},
    {"negative quality", VP9_WEBM, [](_JOB_BLOCK* job) { job->video_quality = -3; },
     RESULT_VIDEO_QUALITY},
    {"SVT-AV1 quality 0", AV1_WEBM, [](_JOB_BLOCK* job) { job->video_quality = 0; },
     RESULT_VIDEO_QUALITY},
    {"unknown x264 preset", H264_MP4, [](_JOB_BLOCK* job) { job->video_speed = "turbo"; },
     RESULT_VIDEO_SPEED},
    {"VP9 cpu-used beyond 8", VP9_WEBM, [](_JOB_BLOCK* job) { job->video_speed = "9"; },
     RESULT_VIDEO_SPEED},
    {"x265 given a number", HEVC_MP4, [](_JOB_BLOCK* job) { job->video_speed = "4"; },
     RESULT_VIDEO_SPEED},
    {"deadline for x264", H264_MP4, [](_JOB_BLOCK* job) { job->video_deadline = "realtime"; },
     RESULT_VIDEO_SPEED},
    {"x264 profile of HEVC", H264_MP4, [](_JOB_BLOCK* job) { job->video_profile = "main10"; },
     RESULT_VIDEO_PROFILE},
    {"profile for VP9", VP9_WEBM, [](_JOB_BLOCK* job) { job->video_profile = "high"; },
     RESULT_VIDEO_PROFILE},
    {"unknown H.264 level", H264_MP4, [](_JOB_BLOCK* job) { job->video_level = "4.7"; },
     RESULT_VIDEO_LEVEL},
    {"10-bit under the High profile", H264_MP4,
     [](_JOB_BLOCK* job) { job->pixel_format = AV_PIX_FMT_YUV420P10LE; }, RESULT_VIDEO_PROFILE},
    // Pass 1 would run only for pass 2 to refuse the quality.
    {"x264 quality in two passes", H264_MP4,
     [](_JOB_BLOCK* job) {
         // A quality x264 accepts by itself, inside the 18 to 40 that QualityScale converts with,
         // so it is the pass that causes the refusal.
         job->video_quality = 23;
         job->pass = 1;
     },
     RESULT_VIDEO_QUALITY},
    // A 10-bit profile over 8-bit pictures: the encoder would write its 8-bit profile.
    {"High 10 over 8-bit pictures", H264_MP4,
     [](_JOB_BLOCK* job) { job->video_profile = "high10"; }, RESULT_VIDEO_PROFILE},
    {"Main 10 over 8-bit pictures", HEVC_MP4,
     [](_JOB_BLOCK* job) { job->video_profile = "main10"; }, RESULT_VIDEO_PROFILE},
};

INSTANTIATE_TEST_SUITE_P(Settings, RefusedValue, testing::ValuesIn(refused_settings),
                         [](const testing::TestParamInfo<RefusedSetting>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and stops on duplicates, while the row names contain spaces
                             // and hyphens.
                             return test_name_of(info.param.name);
                         });

// No job change is passed, so the 8-bit format is the profile's own choice and not something the
// test asked for.
TEST(TodaysEncoderSettings, TenBitSourceGivesAnEightBitHighProfileFile) {
    const Converted converted = convert_with(ten_bit_source(), H264_MP4, "mp4");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    // Not const, so that operator[] can be used: a value the probe did not report reads as an
    // empty string and fails the comparison.
    auto stream = probe_file(converted.output).first("video");
    EXPECT_EQ(stream["pix_fmt"], "yuv420p");
    EXPECT_EQ(stream["profile"], "High");
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

// Ten-bit output where the codec has it, with the profile that holds it.
struct TenBitOutput {
    const char* profile;
    const char* video_profile; // null: the encoder picks it from the pictures
    // AV1's Main covers 8 and 10 bits alike, so for that row the pixel format is what proves the
    // depth. VP9's Profile 2 and the two "10" profiles already imply more than 8 bits.
    const char* probed_profile;
};

void PrintTo(const TenBitOutput& output, std::ostream* out) {
    *out << output.profile;
}

class TenBitOutputs : public testing::TestWithParam<TenBitOutput> {};

TEST_P(TenBitOutputs, KeepTenBits) {
    const TenBitOutput& wanted = GetParam();
    const Converted converted = convert_with(ten_bit_source(), wanted.profile,
                                             extension_of(wanted.profile), [&](_JOB_BLOCK* job) {
                                                 // Needed even with a 10-bit source, since the H.264
                                                 // profile goes down to 8 bits when the job does not
                                                 // ask for more.
                                                 job->pixel_format = AV_PIX_FMT_YUV420P10LE;
                                                 // Left alone for VP9 and AV1. For VP9 a profile in
                                                 // the job is refused, as a row of refused_settings
                                                 // expects.
                                                 if (wanted.video_profile)
                                                     job->video_profile = wanted.video_profile;
                                             });
    ASSERT_EQ(converted.result, RESULT_SUCCESS) << wanted.profile;
    auto stream = probe_file(converted.output).first("video");
    EXPECT_EQ(stream["pix_fmt"], "yuv420p10le") << wanted.profile;
    EXPECT_EQ(stream["profile"], wanted.probed_profile) << wanted.profile;
}

INSTANTIATE_TEST_SUITE_P(Encoders, TenBitOutputs,
                         testing::Values(TenBitOutput{H264_MP4, "high10", "High 10"},
                                         TenBitOutput{HEVC_MP4, "main10", "Main 10"},
                                         TenBitOutput{VP9_WEBM, nullptr, "Profile 2"},
                                         TenBitOutput{AV1_WEBM, nullptr, "Main"}));

TEST(TodaysEncoderSettings, LevelReachesTheStream) {
    const Converted converted = convert_with(small_video_source(), H264_MP4, "mp4",
                                             [](_JOB_BLOCK* job) { job->video_level = "3.1"; });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    // H.264 stores the level times ten, so "3.1" reads back as 31. Pictures of 160x120 would fit a
    // much lower level, so this value comes from the job and not from the encoder's own choice.
    EXPECT_EQ(probe_value(converted.output, "stream=level", "v:0"), "31");
}

TEST(TodaysEncoderSettings, MatroskaKeepsEveryAudioTrack) {
    const Converted converted = convert_with(two_audio_source(), H264_MATROSKA, "mkv");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile probed = probe_file(converted.output);
    // Has to be an ASSERT, because the next lines index the first two streams. They index the list
    // of all streams, so the sound is expected in both first places.
    ASSERT_EQ(probed.count("audio"), 2);
    EXPECT_EQ(probed.streams[0].at("codec_name"), "aac");
    EXPECT_EQ(probed.streams[1].at("codec_name"), "aac");
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

// Size, pad, crop, rate, start, duration and texts work in today's profiles as in the old.
TEST(TodaysEncoderSettings, PictureAndTimeSettingsOfTheOldProfiles) {
    const Converted converted = convert_with(av_source_1s(), H264_MP4, "mp4", [](_JOB_BLOCK* job) {
        // The frame size excludes the padding but is not reduced by the crop: 112 lines plus 4
        // above and 4 below make the 120 checked later, while the width stays 160 although 8
        // columns are cropped on each side.
        job->frame_width = 160;
        job->frame_height = 112;
        job->pad_top = 4;
        job->pad_bottom = 4;
        job->crop_left = 8;
        job->crop_right = 8;
        job->frame_rate_num = 15;
        job->frame_rate_den = 1;
        // Offset and limit are in microseconds. They end at 0.8 s, inside the one-second source,
        // so the limit and not the end of the source sets the length.
        job->start_offset = 300000;
        job->duration_limit = 500000;
        job->title = "Typed title";
    });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile probed = probe_file(converted.output);
    auto video = probed.first("video");
    EXPECT_EQ(video["width"] + "x" + video["height"], "160x120");
    EXPECT_EQ(video["r_frame_rate"], "15/1");
    // Half a second at 15 pictures a second is 7.5 pictures. Seven give 0.467 and eight give
    // 0.533, both within the tolerance; six or nine fall outside it.
    EXPECT_NEAR(std::atof(video["nb_read_packets"].c_str()) / 15, 0.5, 0.07);
    EXPECT_NEAR(std::atof(probed.first("audio")["duration"].c_str()), 0.5, 0.06);
    EXPECT_EQ(probe_value(converted.output, "format_tags=title"), "Typed title");
    EXPECT_TRUE(decodes_cleanly(converted.output));
}

// A kept odd source size is one these encoders refuse: it is rounded down to even numbers.
TEST(TodaysEncoderSettings, OddSourceSizeBecomesEven) {
    const std::string source = fixture("engine_odd_size.avi");
    for (const char* profile : {H264_MP4, HEVC_MP4, AV1_WEBM}) {
        // The job sets no frame size, so the source's own odd size reaches the rounding.
        const Converted converted = convert_with(source, profile, extension_of(profile));
        ASSERT_EQ(converted.result, RESULT_SUCCESS) << profile;
        auto stream = probe_file(converted.output).first("video");
        EXPECT_EQ(stream["width"] + "x" + stream["height"], "332x240") << profile;
    }
}

// The times of the key frames of the file's video, in seconds, as the container marks its
// packets (the VP9 and AV1 decoders do not skip the other pictures when asked to).
std::vector<double> key_frame_times(const std::string& file) {
    std::vector<double> times;
    // Keeps the order in which the packets are listed, which the caller relies on when it
    // subtracts neighbouring times.
    for (const VideoPacket& packet : video_packets(file))
        if (packet.key)
            times.push_back(packet.time);
    return times;
}

class TodaysVideoProfile : public testing::TestWithParam<const char*> {};

TEST_P(TodaysVideoProfile, KeyFrameAtLeastEveryTenSeconds) {
    // A still picture gives the encoder no scene change to start a key frame for.
    const std::string source = fixture("engine_still_25s.avi");
    const Converted converted = convert_with(source, GetParam(), extension_of(GetParam()));
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const std::vector<double> times = key_frame_times(converted.output);
    // Three key frames give the loop two gaps to measure. With fewer it would check little or
    // nothing, and back() on an empty vector is undefined.
    ASSERT_GE(times.size(), 3u);
    // Every ten seconds exactly: the picture never changes, so no encoder has a reason to
    // start one earlier.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 10.0, 0.01);
    // The gaps alone do not show how far the key frames reach. Key frames at 0, 10 and 20 s, for
    // example, pass with 20.
    EXPECT_GE(times.back(), 15.0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TodaysVideoProfile,
                         testing::Values(H264_MP4, HEVC_MP4, VP9_WEBM, AV1_WEBM, H264_MATROSKA,
                                         "MP4 for the Web (720p)"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return test_name_of(info.param);
                         });

} // namespace
} // namespace kivo::test
