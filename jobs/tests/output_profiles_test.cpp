/*
 * Checks the table of output profiles and the presets that write a profile's values into a job.
 * Most tests fill a job with easily recognised source values, run one or more presets on it
 * through run_preset and see which values were replaced and which were kept. That difference
 * matters because presets run on a job that has been through others, so what one does not name is
 * carried over from before. The remaining tests hold the table itself to its rules, the web
 * profile to its limits and the disc profiles to the option parsers' targets.
 */
#include "option_parsers.h"
#include "output_profiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A job as job creation leaves it: the source's geometry and rates, and values a preset
// may or may not overwrite.
void make_source_job(_JOB_BLOCK* job) {
    // The reset comes first because it would wipe the values below. They are odd on purpose of the
    // checks: a rate of 7/3 or a limit of 111 found after a preset can only have come from here.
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

// What each profile's preset makes of a file is checked on the files themselves, by the
// engine's tests that convert with every profile; these are the rules every row keeps.
TEST(OutputProfiles, EveryRowIsNamedAndFoundAndTheTableEnds) {
    std::set<std::string> names;
    for (int i = 0; i < OUTPUT_PROFILE_COUNT; ++i) {
        const OutputProfile& profile = output_profiles[i];
        ASSERT_NE(profile.name, nullptr) << i + 1;
        SCOPED_TRACE(profile.name);
        // insert reports false for a name already in the set. Names have to be unique because the
        // lookup goes by name alone: with two equal ones it could return just one of the rows, and
        // the address check below would fail for the other.
        EXPECT_TRUE(names.insert(profile.name).second);
        EXPECT_EQ(find_profile_by_name(profile.name), &profile);
        ASSERT_NE(profile.extension, nullptr);
        EXPECT_GT(std::strlen(profile.extension), 0u);
        EXPECT_NE(profile.preset, nullptr);
    }
    // One more row follows the counted ones, with a null name as the end mark. New profiles must
    // go in before it.
    EXPECT_EQ(output_profiles[OUTPUT_PROFILE_COUNT].name, nullptr);
}

TEST(OutputProfiles, ThreePresetsServeTwoProfilesEach) {
    // The presets are compared by address, so both names must lead to the same one. A change made
    // to a shared preset for one profile also reaches the other.
    const auto preset_of = [](const char* name) { return find_profile_by_name(name)->preset; };
    EXPECT_EQ(preset_of("MPEG-4 Video Format"), preset_of("iPod MPEG-4 Movie"));
    EXPECT_EQ(preset_of("AVI - Audio-Video Interleaved"), preset_of("DivX Movie"));
    EXPECT_EQ(preset_of("Creative Zen Vision"), preset_of("iRiver RMP-100"));
}

TEST(OutputProfiles, FindByExactName) {
    // The match is exact in case and length, and the row number is part of the check: moving the
    // DVD row breaks it. A null name gives null, although the end row of the table has a null name
    // too.
    EXPECT_EQ(find_profile_by_name("DVD Video Format"), &output_profiles[15]);
    EXPECT_EQ(find_profile_by_name("dvd video format"), nullptr);
    EXPECT_EQ(find_profile_by_name("DVD Video Format (*.vob)"), nullptr);
    EXPECT_EQ(find_profile_by_name(nullptr), nullptr);
}

TEST(OutputProfiles, EveryPresetLeavesAJobThatCanBeConverted) {
    for (int i = 0; i < OUTPUT_PROFILE_COUNT; ++i) {
        const OutputProfile& profile = output_profiles[i];
        SCOPED_TRACE(profile.name);
        _JOB_BLOCK job;
        make_source_job(&job);
        const _JOB_BLOCK before = {}; // only for the values make_source_job did not touch
        run_preset(&profile, &job);

        // The error text is printed with a failure, because a preset whose value is refused says
        // there which one it was.
        EXPECT_EQ(job.parse_error, 0) << job.error_text;
        EXPECT_STREQ(job.profile_name, profile.name);
        EXPECT_NE(job.output_format, nullptr);
        // A sound-only page family is one whose preset switches the pictures off: moving a
        // job to a video profile turns them on again by that family.
        EXPECT_EQ(job.video_disable, is_sound_only_family(profile.page_family) ? 1 : 0);
        // The SVCD scan offset goes to the codec options, not to the pages' named options.
        EXPECT_EQ(job.named_options.count(), 0);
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
        // ASSERT leaves only this helper, not the test that called it; the test goes on with the
        // job unchanged.
        ASSERT_NE(profile, nullptr) << name;
        // Clearing comes before the preset, since the PSP preset sets this to 1; done afterwards
        // it would take the thumbnail away from that profile as well.
        job.make_psp_thumbnail = 0;
        run_preset(profile, &job);
    }
};

TEST_F(ProfileSwitch, AviKeepsTheSourceGeometryAndRates) {
    apply("AVI - Audio-Video Interleaved");
    EXPECT_EQ(job.frame_width, 100);
    EXPECT_EQ(job.frame_rate_num, 7);
    EXPECT_EQ(job.video_bitrate, 333000);
    // The second profile does name a size and a bit rate and replaces them, but not the frame
    // rate, so the source's 7/3 is still there after two presets.
    apply("Archos AV700");
    EXPECT_EQ(job.frame_width, 720);
    EXPECT_EQ(job.frame_height, 480);
    EXPECT_EQ(job.video_bitrate, 2000000);
    EXPECT_EQ(job.frame_rate_num, 7);
    EXPECT_EQ(job.frame_rate_den, 3);
}

// AVI resets the three rate control values to 0, while the packet size, the mux rate, the picture
// size and the frame rate of the DVD stay in the job. The outcome therefore depends on the
// profiles chosen before, not on the last one alone.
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

// The MPEG-1 preset does not write video_disable, so running presets alone leaves the pictures
// off. Turning them on again is left to apply_profile, which knows the profile being left.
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

// With the old error cleared, a parse_error found after a preset belongs to that preset and not to
// something typed earlier.
TEST_F(ProfileSwitch, PresetClearsAnEarlierParserError) {
    set_parse_error(&job, "Unknown codec '%s'\n", "x");
    apply("WAV Format");
    EXPECT_EQ(job.parse_error, 0);
    EXPECT_STREQ(job.error_text, "");
}

// The older profiles fill the rows below OLD_OUTPUT_PROFILE_COUNT and today's begin right at it. A
// row added among the older ones would shift the numbers of those behind it.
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

// The three presets run on one job in turn, so the checks also show what a later one clears:
// faststart falls from 1 to 0, and the deadline "good" of VP9 is empty again under AV1.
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

// Unlike the DVD's mux values, which AVI leaves in place, these two are switched off by the older
// preset and so do not leak from one container into the next.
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
    // The GOP is ten seconds of the resulting rate with the fraction dropped: 30 frames a second
    // give 300, and 30000/1001, about 29.97, gives 299.
    int want_width, want_height, want_num, want_den, want_gop;
};

// GoogleTest finds this by the argument's type and uses it to print a failing case as, for
// example, "1920x1080 60/1". It has to stay in the same namespace as WebLimit to be found.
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
    // An aspect that belongs to none of the sizes below shows that the preset leaves this field
    // alone and does not work it out again from the new width and height.
    job.frame_aspect = 1.5f;
    run_preset(find_profile_by_name("MP4 for the Web (720p)"), &job);
    EXPECT_EQ(job.frame_width, limit.want_width);
    EXPECT_EQ(job.frame_height, limit.want_height);
    EXPECT_EQ(job.frame_rate_num, limit.want_num);
    EXPECT_EQ(job.frame_rate_den, limit.want_den);
    EXPECT_EQ(job.gop_size, limit.want_gop);
    EXPECT_FLOAT_EQ(job.frame_aspect, 1.5f);
}

// The tighter side sets the scale, and sides come out even. 3840x1600 shrinks to a third, where
// 533.3 becomes 534; 720x1280 shrinks by 0.5625, where 405 becomes 406. The rate is divided by the
// smallest whole number that brings it to 30 or less, so 50 becomes 25 and 120 is divided by 4. A
// 640x480 source is not enlarged.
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
        // Both jobs start from the same source values, so a field that neither way writes compares
        // equal, and one that a single way writes shows up as a difference.
        _JOB_BLOCK from_profile;
        _JOB_BLOCK from_target;
        make_source_job(&from_profile);
        make_source_job(&from_target);
        run_preset(find_profile_by_name(profile), &from_profile);
        apply_target(&from_target, target);
        // A target the parser does not know would leave the job half filled, and the comparison
        // below would then list differences that have nothing to do with the disc values.
        ASSERT_EQ(from_target.parse_error, 0) << from_target.error_text;
        // Turning the fields into doubles puts different integer types into one vector, so a
        // single comparison covers them all and a mismatch is found by its position. The private
        // codec options are compared by their number, not by their contents.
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
        // The containers are compared by address: both ways must arrive at the same libavformat
        // entry, not just at one with a similar name.
        EXPECT_EQ(from_profile.output_format, from_target.output_format);
    }
}

TEST(OutputProfiles, ProfileWithoutPresetChangesNothing) {
    // With a null preset run_preset stops before it writes anything, the profile's name included,
    // so the job does not claim a profile whose values it lacks.
    const OutputProfile bare{"Bare", "bin", nullptr, PageFamily::avi};
    _JOB_BLOCK job;
    make_source_job(&job);
    run_preset(&bare, &job);
    EXPECT_STREQ(job.profile_name, "");
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.frame_width, 100);
}

} // namespace
