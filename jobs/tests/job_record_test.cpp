/*
 * Checks that a job can be written to a record of named text fields and rebuilt from it on another
 * job over the same source. A heavily changed job goes through job_record, a second job is made
 * under a different profile, and restore_job_fields lays the record over it. That function returns
 * the names of the fields it refused, so an empty list means that the whole record was taken. The
 * other tests cover a job recorded in the middle of a conversion and records holding values that
 * cannot be used.
 */
#include "job_record.h"
#include "media_fixtures.h"
#include "media_probe.h"
#include "media_test_fixtures.h"
#include "named_option.h"
#include "option_parsers.h"
#include "output_profiles.h"

#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

using namespace kivo::test;

namespace {

std::unique_ptr<_JOB_BLOCK> job_under(const char* profile) {
    _PROBE_RESULT made =
        create_job(audio_video_clip().c_str(), find_profile_by_name(profile), "/tmp/outputs");
    // EXPECT is used because ASSERT can only stand in a function returning void. When the probe
    // fails, the failure is recorded and the caller gets an empty pointer.
    EXPECT_TRUE(made.job) << made.message;
    return std::move(made.job);
}

// A job changed in the ways a user changes one, every kind of field among them.
std::unique_ptr<_JOB_BLOCK> changed_job() {
    std::unique_ptr<_JOB_BLOCK> job = job_under("DVD Video Format");
    // The profile change comes before the assignments below, since applying a profile writes job
    // fields and builds the output name again in the given folder. Done later, it would undo
    // several of them, the chosen file name included.
    apply_profile(find_profile_by_name("MPEG-4 Video Format"), job.get(), "/tmp/outputs");
    job->frame_width = 352;
    job->frame_aspect = 1.7777778f;
    job->video_qblur = 0.3f;
    job->pixel_format = AV_PIX_FMT_YUV422P;
    job->gop_size = 12; // the reset value, though the profile set another
    job->video_codec_id = AV_CODEC_ID_MSMPEG4V3;
    job->audio_codec_id = AV_CODEC_ID_AC3;
    job->output_format = av_guess_format("avi", nullptr, nullptr);
    job->duration_limit = 5 * AV_TIME_BASE;
    job->start_offset = AV_TIME_BASE / 2;
    // The title mixes characters outside ASCII with an equals sign, a comma, a semicolon and a
    // quote, which a text record must carry through unchanged even where it uses such signs
    // itself.
    job->title = "Ein Titel – mit Zeichen: =, ; und \"";
    job->intra_matrix_text = "8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,"
                             "38,22,22,26,27,29,34,37,40,22,26,27,29,32,35,40,48,26,27,29,32,35,"
                             "40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,56,69,83";
    job->rc_equation = "tex^qComp*2";
    add_or_replace_option(job->named_options, "mv4", "");
    add_or_replace_option(job->named_options, "qns", "2");
    // These options go through the parser, which answers 0 when it takes one, while the two above
    // go straight into the job's list of named options. The value of dia_size ends up in the codec
    // options, where the test below reads it back.
    EXPECT_EQ(apply_named_option(job.get(), "trellis", "1"), 0);
    EXPECT_EQ(apply_named_option(job.get(), "mpeg_quant", "1"), 0);
    EXPECT_EQ(apply_named_option(job.get(), "dia_size", "3"), 0);
    EXPECT_EQ(apply_named_option(job.get(), "qpel", ""), 0);
    job->video_stream_choice = 1;
    job->audio_stream_choice = 0;
    copy_text(job->output_file_name, "/elsewhere/chosen name.avi");
    job->state = JOB_FINISHED;
    job->error_code = RESULT_OUTPUT_WRITE;
    // The system error is kept beside the result code, because the result text is built from both:
    // the code gives the sentence and ENOSPC the "No space left on device" after the colon.
    job->write_error = AVERROR(ENOSPC);
    return job;
}

} // namespace

// The record of a job made again from the same source gives the same job.
TEST(JobRecord, AJobMadeAgainFromItsRecordIsTheSameJob) {
    const std::unique_ptr<_JOB_BLOCK> original = changed_job();
    const _JOB_RECORD record = job_record(*original);
    EXPECT_EQ(record.source, audio_video_clip());

    // Made again under another profile, as the next start would with any profile chosen.
    const std::unique_ptr<_JOB_BLOCK> again = job_under("WMA - Windows Media Audio");
    EXPECT_TRUE(restore_job_fields(*again, record).empty());
    const _JOB_RECORD restored = job_record(*again);
    // Comparing the two records covers the recorded fields at one stroke, but a field that
    // job_record left out would be missing from both. The checks that follow therefore look at the
    // job itself.
    EXPECT_EQ(restored.fields, record.fields);
    EXPECT_EQ(again->gop_size, 12);
    EXPECT_EQ(again->title, original->title);
    EXPECT_STREQ(again->output_file_name, "/elsewhere/chosen name.avi");
    EXPECT_STREQ(again->profile_name, "MPEG-4 Video Format");
    EXPECT_EQ(again->frame_aspect, original->frame_aspect);
    EXPECT_EQ(std::string(again->output_format->name), "avi");
    EXPECT_EQ(again->private_codec_options, original->private_codec_options);
    EXPECT_EQ(again->codec_option_count, original->codec_option_count);
    int64_t diamond = 0;
    ASSERT_GE(av_opt_get_int(again->codec_options.get(), "dia_size", 0, &diamond), 0);
    EXPECT_EQ(diamond, 3);
    char text[TEXT_SIZE];
    result_text(again.get(), text);
    EXPECT_STREQ(text, "The output file could not be written: No space left on device");
    // The source's own facts are the new job's.
    EXPECT_EQ(again->input_file_count, 1);
}

TEST(JobRecord, AJobThatWasConvertingIsWaitingAgain) {
    std::unique_ptr<_JOB_BLOCK> job = job_under("AVI - Audio-Video Interleaved");
    job->state = JOB_CONVERTING;
    const std::unique_ptr<_JOB_BLOCK> again = job_under("AVI - Audio-Video Interleaved");
    // A new job is waiting already, so this would fail if the restore copied JOB_CONVERTING across
    // as it stands.
    restore_job_fields(*again, job_record(*job));
    EXPECT_EQ(again->state, JOB_WAITING);
}

TEST(JobRecord, FieldsThatCannotBeTakenKeepTheFreshValue) {
    _JOB_RECORD record;
    record.fields.emplace_back("frame_height", "tall");
    record.fields.emplace_back("video_codec", "no such codec");
    record.fields.emplace_back("output_format", "no such format");
    record.fields.emplace_back("a_field_of_a_later_version", "1");
    // A text of TEXT_SIZE characters leaves no place for the terminating zero in a buffer of that
    // size, so it is refused whole and not cut short.
    record.fields.emplace_back("output_file_name", std::string(TEXT_SIZE, 'x'));
    const std::unique_ptr<_JOB_BLOCK> again = job_under("AVI - Audio-Video Interleaved");
    const std::vector<std::string> refused = restore_job_fields(*again, record);
    // The names come back in the restore's own order, not the record's: output_format was added
    // third and is reported first, and the name that no field answers to comes last.
    EXPECT_EQ(refused,
              (std::vector<std::string>{"output_format", "frame_height", "video_codec",
                                        "output_file_name", "a_field_of_a_later_version"}));
    // The fresh value is that of a default block, not that of the profile the job was made under.
    // The AVI profile had given this job a video codec, a container and an output name, yet after
    // the refusals they read 0, null and empty.
    const _JOB_BLOCK fresh;
    EXPECT_EQ(again->frame_height, fresh.frame_height);
    EXPECT_EQ(again->video_codec_id, 0);
    EXPECT_EQ(again->output_format, nullptr);
    EXPECT_STREQ(again->output_file_name, "");
}
