/*
 * Checks the two messages of a worker job as round trips: a job description is encoded and decoded
 * again, and a job's results are turned into fields and applied to a fresh block. Each then has
 * its fields removed or spoiled one at a time, and the receiving side must refuse the whole
 * message.
 */
#include "worker_job.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WorkerJob, AJobDescriptionComesBackWholeAndAnIncompleteOneIsRefused) {
    _WORKER_JOB job;
    // The values hold spaces, equals signs and line breaks, so the encoding can't rely on any of
    // these as a bare separator.
    job.settings = {{"output_file_name", "/out/a b.mp4"}, {"named_options", "g=5\nbf=2\n"}};
    job.source = "/in/clip.avi";
    job.source_streams = "avi;0:12;1:86016";
    job.output = "/out/a b.mp4";
    job.pass = 2;
    job.protected_files = {"/in/other.avi", "/in/third.avi"};
    job.log_level = 32;
    const std::optional<_WORKER_JOB> back = decode_worker_job(encode_worker_job(job));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->settings, job.settings);
    EXPECT_EQ(back->source, job.source);
    EXPECT_EQ(back->source_streams, job.source_streams);
    EXPECT_EQ(back->output, job.output);
    EXPECT_EQ(back->pass, 2);
    EXPECT_EQ(back->protected_files, job.protected_files);
    EXPECT_EQ(back->log_level, 32);

    const std::optional<_MESSAGE_FIELDS> fields = decode_fields(encode_worker_job(job));
    ASSERT_TRUE(fields);
    // Leaves out one field per turn, so every field proves to be required; a failure prints the
    // name of the one that was missing.
    for (std::size_t left_out = 0; left_out < fields->size(); ++left_out) {
        _MESSAGE_FIELDS fewer = *fields;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left_out));
        EXPECT_FALSE(decode_worker_job(encode_fields(fewer))) << (*fields)[left_out].first;
    }
    _MESSAGE_FIELDS bad_pass = *fields;
    for (auto& [name, value] : bad_pass)
        if (name == "pass")
            value = "two";
    EXPECT_FALSE(decode_worker_job(encode_fields(bad_pass)));
}

TEST(WorkerJob, AResultComesBackOntoTheBlockAndABrokenOneLeavesItAlone) {
    _JOB_BLOCK done;
    done.error_code = RESULT_OUTPUT_WRITE;
    done.write_error = -28;
    done.changed_settings = "picture size 100x100 changed to 96x96";
    // Needs more than 32 bits, so a size narrowed to int on the way would show.
    done.video_size = 123456789012;
    done.audio_size = 42;
    done.extra_size = 7;
    done.frames_duplicated = 3;
    done.frames_dropped = 4;
    done.progress_seconds = 59;
    const _MESSAGE_FIELDS fields = job_result_fields(done);

    _JOB_BLOCK parent;
    ASSERT_TRUE(apply_job_result(&parent, fields));
    EXPECT_EQ(parent.error_code, RESULT_OUTPUT_WRITE);
    EXPECT_EQ(parent.write_error, -28);
    EXPECT_EQ(parent.changed_settings, done.changed_settings);
    EXPECT_EQ(parent.video_size, 123456789012);
    EXPECT_EQ(parent.audio_size, 42);
    EXPECT_EQ(parent.extra_size, 7);
    EXPECT_EQ(parent.frames_duplicated, 3);
    EXPECT_EQ(parent.frames_dropped, 4);
    EXPECT_EQ(parent.progress_seconds, 59);

    for (std::size_t broken = 0; broken < fields.size(); ++broken) {
        for (const bool left_out : {true, false}) {
            _MESSAGE_FIELDS wrong = fields;
            // changed_settings is free text, where an added "x" is still valid, so it is only
            // tested by removal. The other values are numbers: "42x" must be refused, not read as
            // 42.
            if (left_out)
                wrong.erase(wrong.begin() + static_cast<std::ptrdiff_t>(broken));
            else if (wrong[broken].first != "changed_settings")
                wrong[broken].second += "x";
            else
                continue;
            _JOB_BLOCK untouched;
            // The broken field may be the last one, so the fields have to be checked before any is
            // stored in the block.
            EXPECT_FALSE(apply_job_result(&untouched, wrong)) << fields[broken].first;
            EXPECT_EQ(untouched.error_code, RESULT_SUCCESS) << fields[broken].first;
            EXPECT_EQ(untouched.progress_seconds, 0) << fields[broken].first;
        }
    }
}

} // namespace
