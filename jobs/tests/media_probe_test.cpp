/*
 * Checks the way from a source file to a job ready for conversion. probe_source opens the file,
 * picks a video and an audio stream and copies their parameters into a waiting job; create_job
 * does the same and then applies a profile and names the output; apply_profile later moves an
 * existing job to another profile. A failure comes back as an empty job pointer with a message, so
 * the tests look at the pointer first. The helpers for codec names and default output names are
 * also tested on their own, with blocks and parameters that need no source.
 */
#include "media_fixtures.h"
#include "media_probe.h"
#include "media_test_fixtures.h"
#include "open_files.h"
#include "output_profiles.h"
#include "protocol_like_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace kivo::test;
namespace fs = std::filesystem;

namespace {

const OutputProfile* profile_named(const char* name) {
    const OutputProfile* profile = find_profile_by_name(name);
    // The failure is recorded here with the name that was not found, but the null pointer is still
    // returned to the caller.
    EXPECT_NE(profile, nullptr) << name;
    return profile;
}

struct parameters_deleter {
    // avcodec_parameters_free takes the address of a pointer and sets that pointer to null. Here
    // it is the operator's own copy, so the unique_ptr calling it is not touched.
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

} // namespace

TEST(ProbeSource, MakesAWaitingJobOverTheOpenSource) {
    _PROBE_RESULT probe = probe_source(audio_video_clip().c_str());
    ASSERT_TRUE(probe.job) << probe.message;
    // The reference is good only while `probe` lives, because the probe result owns the job.
    const _JOB_BLOCK& job = *probe.job;
    EXPECT_EQ(job.input_file_count, 1);
    ASSERT_TRUE(job.input_files[0]);
    EXPECT_EQ(job.pixel_format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(job.state, JOB_WAITING);
    EXPECT_EQ(job.error_code, RESULT_SUCCESS);
    EXPECT_EQ(job.input_format, nullptr);
}

// A choice counts streams from 1, and 0 means that no such stream was chosen. In the cover
// picture's file the sound comes first, which gives video 2 and audio 1; in the file with two of
// each, the choices 1 and 3 leave the second stream of both kinds unused.
TEST(ProbeSource, ChoosesTheStreamsAndCopiesTheirParameters) {
    const struct {
        std::string source;
        int video_choice;
        int audio_choice;
        int width;
        int height;
        int rate_num;
        int rate_den;
        int sample_rate;
        int channels;
    } cases[] = {
        {audio_video_clip(), 1, 2, 320, 240, 25, 1, 44100, 2},
        // A cover picture's stream has a time base of 1/90000, which reads as 90000 frames a
        // second; the job keeps its own rate and takes the picture's size.
        {cover_art_mp3(), 2, 1, 200, 150, 25, 1, 44100, 2},
        // The picture and sound of the chosen streams, not of the last.
        {fixture("probe_two_of_each.mkv"), 1, 3, 160, 120, 25, 1, 44100, 2},
        // Without audio the sound values stay as a reset job has them.
        {video_only_clip(), 1, 0, 320, 240, 25, 1, 44100, 2},
    };
    for (const auto& c : cases) {
        _PROBE_RESULT probe = probe_source(c.source.c_str());
        ASSERT_TRUE(probe.job) << c.source << ": " << probe.message;
        const _JOB_BLOCK& job = *probe.job;
        EXPECT_EQ(job.video_stream_choice, c.video_choice) << c.source;
        EXPECT_EQ(job.audio_stream_choice, c.audio_choice) << c.source;
        EXPECT_EQ(job.frame_width, c.width) << c.source;
        EXPECT_EQ(job.frame_height, c.height) << c.source;
        EXPECT_EQ(job.frame_rate_num, c.rate_num) << c.source;
        EXPECT_EQ(job.frame_rate_den, c.rate_den) << c.source;
        EXPECT_EQ(job.audio_sample_rate, c.sample_rate) << c.source;
        EXPECT_EQ(job.audio_channels, c.channels) << c.source;
    }
}

// The choice of 2 is the stream at index 1: the one at index 0 has the unknown tag and is passed
// over. The width must be that of the chosen stream, 320, and not the 160 of the skipped one.
TEST(ProbeSource, SkipsAVideoStreamWithoutDecoderAndTakesTheChosenStreamsSize) {
    _PROBE_RESULT probe = probe_source(unknown_first_video_clip().c_str());
    ASSERT_TRUE(probe.job) << probe.message;
    EXPECT_EQ(probe.job->video_stream_choice, 2);
    EXPECT_EQ(probe.job->audio_stream_choice, 0);
    EXPECT_EQ(probe.job->frame_width, 320);

    const _STREAM_CODEC_NAME name =
        stream_codec_name(probe.job->input_files[0]->streams[0]->codecpar);
    EXPECT_FALSE(name.known);
    // A printable tag needs eight hex digits, so the closing parenthesis does not fit.
    EXPECT_STREQ(name.name, "Unknown Codec(ABCD / 0x44434241");
}

TEST(ProbeSource, FilesThatAreNotMediaGiveTheMessageAndNoJob) {
    // A file with the wrong contents and a path that does not exist get the same message. The
    // literal is wrapped in std::string because the elements of a braced list in a range-for must
    // share one type.
    for (const std::string& path : {not_media_file(), std::string("/no/such/file.avi")}) {
        _PROBE_RESULT probe = probe_source(path.c_str());
        EXPECT_FALSE(probe.job) << path;
        EXPECT_EQ(probe.message, "Failed to open video file!") << path;
    }
}

// Not the file's fault, so not "Failed to open video file!".
TEST(ProbeSource, SaysSoWhenTheProcessMayOpenNoFurtherFile) {
    // The threadsafe style runs the test program again for the child instead of going on from a
    // fork, so the descriptor limit is applied in a process of its own and cannot reach the other
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The clip is fetched before the exit statement, while files can still be opened; once the
    // child has no free descriptors, preparing it there could fail for the wrong reason.
    const std::string clip = audio_video_clip();
    // The child reports in two ways: exit code 0 says that no job came back, and the message goes
    // to stderr because that is the stream the pattern is matched against. _Exit ends the child at
    // once, without running exit handlers.
    EXPECT_EXIT(
        {
            leave_free_descriptors(0);
            const _PROBE_RESULT probe = probe_source(clip.c_str());
            std::fputs(probe.message.c_str(), stderr);
            std::_Exit(probe.job ? 1 : 0);
        },
        testing::ExitedWithCode(0), "^Too many open files!$");
}

TEST(StreamCodecName, NamesEveryKindOfCodec) {
    struct name_case {
        AVCodecID id;
        uint32_t tag;
        const char* stream_name;
        bool known;
    };
    // MKTAG puts the first letter in the lowest byte, so A, B, C, D (0x41 to 0x44) read as
    // 0x44434241. The tag 0x41424301 has the unprintable byte 0x01 in first place and is therefore
    // shown as a number alone. With letters and number together the name stops after 31
    // characters, one short of the closing parenthesis.
    const name_case cases[] = {
        {AV_CODEC_ID_MPEG4, 0, "mpeg4", true},
        {AV_CODEC_ID_MP2, 0, "mp2", true},
        {AV_CODEC_ID_MP1, 0, "mp1", true},
        {AV_CODEC_ID_MPEG2TS, 0, "mpeg2ts", true},
        {AV_CODEC_ID_NONE, MKTAG('A', 'B', 'C', 'D'), "Unknown Codec(ABCD / 0x44434241", false},
        {AV_CODEC_ID_NONE, 0x0102, "Unknown Codec(0x0102)", false},
        {AV_CODEC_ID_NONE, 0x41424301, "Unknown Codec(0x41424301)", false},
    };
    for (const name_case& c : cases) {
        std::unique_ptr<AVCodecParameters, parameters_deleter> parameters(
            avcodec_parameters_alloc());
        parameters->codec_id = c.id;
        parameters->codec_tag = c.tag;
        const _STREAM_CODEC_NAME name = stream_codec_name(parameters.get());
        EXPECT_STREQ(name.name, c.stream_name);
        EXPECT_EQ(name.known, c.known) << c.stream_name;
    }
}

TEST(DefaultOutputName, BuildsFolderBaseAndExtension) {
    struct name_case {
        const char* current_name;
        const char* folder;
        const char* expected;
    };
    // The base name runs from the last slash to the last dot after it. "party.final.avi" thus
    // loses only ".avi", and the dot in "/some.folder/clip" is left alone because it belongs to
    // the folder. A folder that ends in a slash gets no second one, and an empty folder gives a
    // bare file name.
    const name_case cases[] = {
        {"/clips/party.final.avi", "/out", "/out/party.final.mp3"},
        {"/clips/party.final.avi", "/out/", "/out/party.final.mp3"},
        {"/clips/party.final.avi", "", "party.final.mp3"},
        {"/clips/clip", "/out", "/out/clip.mp3"},
        {"/clips/.avi", "/out", "/out/.mp3"},
        {"/some.folder/clip", "/out", "/out/clip.mp3"},
        // A name the user moved elsewhere comes back to the default folder.
        {"/elsewhere/mine.vob", "/out", "/out/mine.mp3"},
    };
    const OutputProfile* mp3 = profile_named("MP3 - MPEG Layer-3 Audio");
    for (const name_case& c : cases) {
        _JOB_BLOCK job;
        copy_text(job.output_file_name, c.current_name);
        EXPECT_TRUE(make_default_output_name(&job, mp3, c.folder));
        EXPECT_STREQ(job.output_file_name, c.expected) << c.current_name << " in " << c.folder;
    }
}

// A job straight from probe_source has no output name yet, so the base is taken from the path of
// its source. A source called ".avi" has nothing before its dot, and the result is the extension
// alone.
TEST(DefaultOutputName, ComesFromTheSourceNameWhenTheJobHasNone) {
    const std::string folder = make_temp_dir("kivo-names");
    const OutputProfile* mp3 = profile_named("MP3 - MPEG Layer-3 Audio");
    const struct {
        const char* source_name;
        const char* expected_base;
    } cases[] = {{"clip", "clip.mp3"}, {".avi", ".mp3"}, {"my.clip.avi", "my.clip.mp3"}};
    for (const auto& c : cases) {
        _PROBE_RESULT probe = probe_source(copy_clip_as(folder, c.source_name).c_str());
        ASSERT_TRUE(probe.job) << c.source_name << ": " << probe.message;
        EXPECT_TRUE(make_default_output_name(probe.job.get(), mp3, "/out"));
        EXPECT_EQ(std::string(probe.job->output_file_name), std::string("/out/") + c.expected_base);
    }
}

TEST(DefaultOutputName, NeverOverflowsTheField) {
    const OutputProfile* mp3 = profile_named("MP3 - MPEG Layer-3 Audio");
    // The folder's 1015 characters and the 19 of "/long-base-name.mp3" make 1034, more than the
    // 1023 that fit. The call must then return false and leave the earlier name whole, not a
    // shortened path that would point to another file.
    const std::string folder(1015, 'd');
    _JOB_BLOCK job;
    copy_text(job.output_file_name, "/clips/long-base-name.avi");
    EXPECT_FALSE(make_default_output_name(&job, mp3, folder.c_str()));
    EXPECT_STREQ(job.output_file_name, "/clips/long-base-name.avi");

    // Exactly 1023 characters still fit.
    const std::string fitting(1023 - std::strlen("/clip.mp3"), 'd');
    copy_text(job.output_file_name, "clip");
    EXPECT_TRUE(make_default_output_name(&job, mp3, fitting.c_str()));
    EXPECT_EQ(std::strlen(job.output_file_name), 1023u);
}

TEST(DefaultOutputName, AJobWithoutNameOrSourceKeepsItsEmptyName) {
    _JOB_BLOCK job;
    // With neither an output name nor an open source there is nothing to build a base from, so the
    // call returns false and does not write a name made of folder and extension.
    EXPECT_FALSE(make_default_output_name(&job, profile_named("WAV Format"), "/out"));
    EXPECT_STREQ(job.output_file_name, "");
}

TEST(CreateJob, AppliesTheProfileAndNamesTheOutput) {
    _PROBE_RESULT created =
        create_job(audio_video_clip().c_str(), profile_named("PSP Video Format"), "/videos");
    ASSERT_TRUE(created.job) << created.message;
    const _JOB_BLOCK& job = *created.job;
    EXPECT_STREQ(job.profile_name, "PSP Video Format");
    EXPECT_STREQ(job.output_file_name, "/videos/av_clip.mp4");
    EXPECT_EQ(job.make_psp_thumbnail, 1);
    // The source has 44100 Hz sound, so 24000 shows that the profile is applied after the probe
    // has stored the source's values. In the other order the probe would overwrite the profile's
    // rate.
    EXPECT_EQ(job.audio_sample_rate, 24000);
}

// Relative names as the command line gives them: each names the file, never a protocol.
TEST(CreateJob, NamesThatLookLikeProtocolsAreFiles) {
    const std::string folder = make_temp_dir("probe-names");
    make_protocol_like_files(folder, video_only_clip());
    // The names are relative, so the current folder has to be the one holding the files before the
    // first job is created, and has to stay so through the loop.
    const CurrentFolder inside(folder);
    for (const std::string& name : protocol_like_names()) {
        _PROBE_RESULT created = create_job(name.c_str(), profile_named("WAV Format"), "/videos");
        ASSERT_TRUE(created.job) << name << ": " << created.message;
        EXPECT_EQ(created.job->frame_width, 320) << name;
        // The source must be known under exactly the name that was given, with no prefix added to
        // it, since the output name is built from the same text.
        EXPECT_STREQ(created.job->input_files[0]->url, name.c_str());
        EXPECT_EQ(std::string(created.job->output_file_name),
                  "/videos/" + name.substr(0, name.rfind('.')) + ".wav");
    }
    fs::remove_all(folder);
}

TEST(CreateJob, FailsWithTheProbeMessage) {
    _PROBE_RESULT created =
        create_job(not_media_file().c_str(), profile_named("WAV Format"), "/videos");
    EXPECT_FALSE(created.job);
    EXPECT_EQ(created.message, "Failed to open video file!");
}

TEST(ApplyProfile, AnotherProfileClearsTheThumbnailAndMovesTheOutputBack) {
    _PROBE_RESULT created =
        create_job(audio_video_clip().c_str(), profile_named("PSP Video Format"), "/videos");
    ASSERT_TRUE(created.job) << created.message;
    // Of this path only the base "holiday" survives the profile change: the folder goes back to
    // the one passed in, and the extension follows the new profile.
    copy_text(created.job->output_file_name, "/my/own/folder/holiday.mp4");
    apply_profile(profile_named("MPEG-4 Video Format"), created.job.get(), "/videos");
    EXPECT_EQ(created.job->make_psp_thumbnail, 0);
    // The 0 is the value of AV_PIX_FMT_YUV420P, a real format and not a mark for "unset". The PSP
    // preset had left -1 here.
    EXPECT_EQ(created.job->pixel_format, 0);
    EXPECT_STREQ(created.job->output_file_name, "/videos/holiday.mp4");
}

// What counts is the profile being left. Coming from a sound-only one, the switched-off video was
// the profile's doing and is undone for a video profile; coming from a video one, it was the
// user's choice and stays, as in the fourth row. A sound-only target ends with video off in both
// rows that have one.
TEST(ApplyProfile, VideoComesBackWhenASoundJobMovesToAVideoProfile) {
    struct Case {
        const char* first;
        bool user_disables_video;
        const char* second;
        int video_disable;
    };
    const Case cases[] = {
        {"WMA - Windows Media Audio", false, "DVD Video Format", 0},
        {"WAV Format", false, "AVI - Audio-Video Interleaved", 0},
        {"MP3 - MPEG Layer-3 Audio", false, "OGG - Ogg Vorbis Audio", 1},
        {"AVI - Audio-Video Interleaved", true, "DVD Video Format", 1},
        {"AVI - Audio-Video Interleaved", false, "MP3 - MPEG Layer-3 Audio", 1},
    };
    for (const Case& c : cases) {
        _PROBE_RESULT created =
            create_job(audio_video_clip().c_str(), profile_named(c.first), "/videos");
        ASSERT_TRUE(created.job) << created.message;
        // This has to happen between the two profiles, as a user would do it; apply_profile then
        // finds a video profile whose pictures are switched off.
        if (c.user_disables_video)
            created.job->video_disable = 1;
        apply_profile(profile_named(c.second), created.job.get(), "/videos");
        EXPECT_EQ(created.job->video_disable, c.video_disable) << c.first << " -> " << c.second;
    }
}
