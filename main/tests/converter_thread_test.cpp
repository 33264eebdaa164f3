#include "converter_thread.h"
#include "io_interrupt.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "media_probe.h"
#include "media_test_fixtures.h"
#include "output_files.h"
#include "output_profiles.h"
#include "process_state.h"
#include "psp_thumbnails.h"
#include "waiting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kivo::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A job list whose rows the test sets up; `on_redraw` lets a test act when a row changes,
// inside the synchronised step as the window would.
class TTestJobList final : public TConverterJobList, public TConverterProgressView {
public:
    struct row {
        bool checked = true;
        _JOB_BLOCK* job = nullptr;
    };

    int row_count() const override { return static_cast<int>(rows.size()); }
    bool row_checked(int index) const override { return rows[index].checked; }
    _JOB_BLOCK* row_job(int index) const override { return rows[index].job; }
    void set_row_icon(_JOB_BLOCK* job, int image_index) override {
        std::lock_guard lock(mutex);
        icons.emplace_back(job, image_index);
    }
    void redraw_row(_JOB_BLOCK* job) override {
        if (on_redraw)
            on_redraw(job);
    }
    // As the window and kivo-convert finish a job; each call is noted with what the job
    // looked like then.
    void finish_output(const _JOB_BLOCK* job) override {
        {
            std::lock_guard lock(mutex);
            finished_outputs.push_back({job, job->state, job->output_file_count});
        }
        make_job_thumbnail(job);
    }
    void show_gauge(const _GAUGE_STATE& gauge) override {
        std::lock_guard lock(mutex);
        gauges.push_back(gauge);
    }
    void show_status(const char* text, status_colour) override {
        std::lock_guard lock(mutex);
        statuses.emplace_back(text);
    }
    void show_queue(const _QUEUE_FIGURES& figures) override {
        std::lock_guard lock(mutex);
        queues.push_back(figures);
    }

    std::vector<row> rows;
    std::function<void(_JOB_BLOCK*)> on_redraw;
    std::mutex mutex;
    std::vector<std::pair<_JOB_BLOCK*, int>> icons;
    std::vector<_GAUGE_STATE> gauges;
    std::vector<std::string> statuses;
    std::vector<_QUEUE_FIGURES> queues;
    struct finished_output {
        const _JOB_BLOCK* job;
        int state;
        int open_outputs;
    };
    std::vector<finished_output> finished_outputs;
};

// Holds the worker at its first step until the test has set everything up.
class TGatedDispatcher final : public TConverterDispatcher {
public:
    void run_synchronised(const std::function<void()>& step) override {
        open.wait(false);
        step();
    }
    void release() {
        open = true;
        open.notify_all();
    }

private:
    std::atomic<bool> open{false};
};

class ConverterThread : public ::testing::Test {
protected:
    void SetUp() override { folder = make_temp_dir("kivo-converter"); }
    void TearDown() override { fs::remove_all(folder); }

    // Each job writes its own file: "<folder>/job<N>.<extension>".
    _JOB_BLOCK* add_job(const std::string& source, const char* profile_name) {
        const OutputProfile* profile = find_profile_by_name(profile_name);
        _PROBE_RESULT created = create_job(source.c_str(), profile, folder.c_str());
        EXPECT_TRUE(created.job) << created.message;
        const std::string output =
            folder + "/job" + std::to_string(jobs.size()) + "." + profile->extension;
        copy_text(created.job->output_file_name, output.c_str());
        jobs.push_back(std::move(created.job));
        list.rows.push_back({true, jobs.back().get()});
        return jobs.back().get();
    }

    // The jobs here are small, and whether several run at once must not hang on how much
    // memory the machine has free just then: held back for memory, a second job would start
    // only once the first had run a second, after these jobs have ended.
    _CONVERTER_OWNER owner(int jobs_at_once = 1) {
        _CONVERTER_OWNER result;
        result.jobs_at_once = jobs_at_once;
        result.job_list = &list;
        result.dispatcher = &dispatcher;
        result.progress_view = &list;
        result.memory.available = [] { return int64_t{64} << 30; };
        result.memory.total = [] { return int64_t{64} << 30; };
        result.on_finished = [this] { finished = true; };
        // The same queue with each job in a worker process, as the window runs it.
        if (const char* worker = std::getenv("KIVO_TEST_WORKER")) {
            result.worker.program = worker;
            result.worker.describe_job = [](const _JOB_BLOCK& job) {
                return job_record(job).fields;
            };
        }
        return result;
    }

    // Converts the queue's checked jobs, one run to its end.
    static void run_to_end(const _CONVERTER_OWNER& queue) {
        TVideoConverterThread thread(queue);
        thread.wait();
    }

    static void wait_for(const std::function<bool()>& condition) {
        ASSERT_TRUE(wait_until(condition));
    }

    // Waits until the pause has taken effect, then until the worker, or else each of `held`
    // (jobs whose loops the pause holds), has looked at the pause again and kept holding:
    // whatever the test sees next must not have changed since the pause took effect.
    static void wait_while_paused(const TVideoConverterThread& thread,
                                  const std::vector<_JOB_BLOCK*>& held = {}) {
        ASSERT_TRUE(wait_until([&] { return thread.pause_taken(); }))
            << "the pause did not take effect";
        for (const _JOB_BLOCK* job : held)
            ASSERT_EQ(job->state, JOB_CONVERTING) << "a job ended before the pause held it";
        const uint64_t worker_looks = thread.worker_pause_looks();
        std::vector<uint64_t> looks;
        for (const _JOB_BLOCK* job : held)
            looks.push_back(thread.job_pause_looks(job));
        ASSERT_TRUE(wait_until([&] {
            if (held.empty())
                return thread.worker_pause_looks() >= worker_looks + 2;
            for (size_t i = 0; i < held.size(); ++i)
                if (thread.job_pause_looks(held[i]) < looks[i] + 2)
                    return false;
            return true;
        })) << "the pause stopped holding";
    }

    static std::string read_file(const std::string& file) {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    static double duration_of(const std::string& file) {
        return std::atof(probe_value(file, "format=duration").c_str());
    }

    std::string folder;
    std::vector<std::unique_ptr<_JOB_BLOCK>> jobs;
    TTestJobList list;
    TDirectDispatcher dispatcher;
    std::atomic<bool> finished{false};
};

} // namespace

TEST_F(ConverterThread, AFailingJobDoesNotStopTheOthers) {
    _JOB_BLOCK* first = add_job(audio_video_clip(), "WAV Format");
    _JOB_BLOCK* second = add_job(audio_video_clip(), "WAV Format");
    _JOB_BLOCK* third = add_job(audio_only_clip(), "WAV Format");
    second->output_file_name[0] = '\0';
    run_to_end(owner());
    EXPECT_TRUE(finished);
    for (_JOB_BLOCK* job : {first, second, third})
        EXPECT_EQ(job->state, JOB_FINISHED);
    EXPECT_EQ(first->error_code, RESULT_SUCCESS);
    EXPECT_EQ(second->error_code, RESULT_EMPTY_OUTPUT_NAME);
    EXPECT_EQ(third->error_code, RESULT_SUCCESS);
    char text[TEXT_SIZE];
    TVideoConverterThread::result_text(second, text);
    EXPECT_STREQ(text, "The output filename can't be empty!");
    EXPECT_TRUE(decodes_cleanly(first->output_file_name));
    EXPECT_TRUE(decodes_cleanly(third->output_file_name));
    EXPECT_NEAR(duration_of(third->output_file_name), 2.0, 0.1);

    // The owner finishes every job's output once, the failed one too, after its files are
    // closed and before the row shows the result.
    ASSERT_EQ(list.finished_outputs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.finished_outputs[i].job, jobs[i].get());
        EXPECT_EQ(list.finished_outputs[i].state, JOB_CONVERTING);
        EXPECT_EQ(list.finished_outputs[i].open_outputs, 0);
    }

    // Every job's row ends with the idle icon; the converting rows showed busy frames.
    for (_JOB_BLOCK* job : {first, second, third}) {
        int last_icon = -1;
        bool busy_shown = false;
        for (const auto& [icon_job, icon] : list.icons) {
            if (icon_job != job)
                continue;
            last_icon = icon;
            busy_shown = busy_shown || (icon >= ROW_ICON_BUSY_FIRST &&
                                        icon < ROW_ICON_BUSY_FIRST + ROW_ICON_BUSY_COUNT);
        }
        EXPECT_EQ(last_icon, ROW_ICON_IDLE);
        EXPECT_TRUE(busy_shown);
    }
    // The gauge runs against the source's duration in seconds; without a job it is reset.
    ASSERT_FALSE(list.gauges.empty());
    EXPECT_EQ(list.gauges.front().maximum, 2);
    EXPECT_TRUE(list.gauges.front().show_percent);
}

TEST_F(ConverterThread, TheListIsReadAsTheThreadReachesEachRow) {
    _JOB_BLOCK* unchecked_above = add_job(audio_only_clip(), "WAV Format");
    list.rows.back().checked = false;
    list.rows.push_back({true, nullptr}); // a checked row without a job is skipped
    _JOB_BLOCK* converted = add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* unchecked_later = add_job(audio_only_clip(), "WAV Format");
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job == converted && job->state == JOB_FINISHED) {
            list.rows[0].checked = true; // above the thread's position: no effect now
            list.rows[3].checked = false;
        }
    };
    run_to_end(owner());
    EXPECT_EQ(converted->state, JOB_FINISHED);
    EXPECT_EQ(converted->error_code, RESULT_SUCCESS);
    EXPECT_EQ(unchecked_above->state, JOB_WAITING);
    EXPECT_EQ(unchecked_later->state, JOB_WAITING);
    EXPECT_FALSE(fs::exists(unchecked_later->output_file_name));
}

TEST_F(ConverterThread, AJobMayNotWriteOverTheSourceOfAnotherRow) {
    // The other row's source, named three ways: as itself, by another path, by a hard link.
    const std::string other_source = folder + "/clip.wav";
    fs::copy_file(audio_only_clip(), other_source);
    fs::create_directory(folder + "/sub");
    fs::create_hard_link(other_source, folder + "/link.wav");
    const std::string original = read_file(other_source);
    struct layout {
        const char* name;
        bool other_row_first;
        bool other_row_checked;
    };
    for (const layout& c : {layout{"clip.wav", false, true}, layout{"sub/../clip.wav", false, true},
                            layout{"link.wav", false, true}, layout{"clip.wav", false, false},
                            layout{"clip.wav", true, true}, layout{"clip.wav", true, false}}) {
        const std::string what = std::string(c.name) + (c.other_row_first ? " above" : " below") +
                                 (c.other_row_checked ? "" : " unchecked");
        jobs.clear();
        list.rows.clear();
        _JOB_BLOCK* other = nullptr;
        if (c.other_row_first)
            other = add_job(other_source, "WAV Format");
        _JOB_BLOCK* writer = add_job(copy_clip_as(folder, "clip.avi"), "WAV Format");
        copy_text(writer->output_file_name, (folder + "/" + c.name).c_str());
        if (!c.other_row_first)
            other = add_job(other_source, "WAV Format");
        list.rows[c.other_row_first ? 0 : 1].checked = c.other_row_checked;
        run_to_end(owner());
        EXPECT_EQ(writer->error_code, RESULT_OUTPUT_IS_SOURCE) << what;
        EXPECT_EQ(read_file(other_source), original) << what;
        if (c.other_row_checked) {
            EXPECT_EQ(other->error_code, RESULT_SUCCESS) << what;
            EXPECT_NEAR(duration_of(other->output_file_name), 2.0, 0.1) << what;
        }
    }
}

TEST_F(ConverterThread, ASourceThatChangesWhileTheListRunsIsStillNotWrittenOver) {
    // The run has looked at every row's sources when the first job starts. Then the file that
    // the writer's output names becomes the other row's source: a new file replaces the
    // source of that name, or the row's block is given that source (as a deleted row's block
    // may hold a new job).
    for (const bool file_replaced : {true, false}) {
        const std::string what = file_replaced ? "file replaced" : "row given another source";
        jobs.clear();
        list.rows.clear();
        const std::string kept = folder + "/clip.wav";
        const std::string other_source = file_replaced ? kept : folder + "/earlier.wav";
        fs::copy_file(audio_only_clip(), kept, fs::copy_options::overwrite_existing);
        fs::copy_file(audio_only_clip(), other_source, fs::copy_options::overwrite_existing);
        _JOB_BLOCK* first = add_job(audio_only_clip(), "WAV Format");
        _JOB_BLOCK* writer = add_job(copy_clip_as(folder, "clip.avi"), "WAV Format");
        copy_text(writer->output_file_name, kept.c_str());
        _JOB_BLOCK* other = add_job(other_source, "WAV Format");
        std::string kept_bytes;
        list.on_redraw = [&](_JOB_BLOCK* job) {
            if (job != first || job->state != JOB_FINISHED || !kept_bytes.empty())
                return;
            if (file_replaced) {
                fs::copy_file(audio_only_clip(), folder + "/new.wav");
                fs::rename(folder + "/new.wav", kept);
            } else {
                _PROBE_RESULT created =
                    create_job(kept.c_str(), find_profile_by_name("WAV Format"), folder.c_str());
                ASSERT_TRUE(created.job) << created.message;
                std::swap(other->input_files, created.job->input_files);
            }
            kept_bytes = read_file(kept);
        };
        run_to_end(owner());
        list.on_redraw = nullptr;
        ASSERT_FALSE(kept_bytes.empty()) << what;
        EXPECT_EQ(writer->error_code, RESULT_OUTPUT_IS_SOURCE) << what;
        EXPECT_TRUE(read_file(kept) == kept_bytes) << what;
        EXPECT_EQ(other->error_code, RESULT_SUCCESS) << what;
    }
}

// A source cut or rewritten while its job reads it ended the run early or mixed, and the job
// said "Success" for part of it: it fails as a changed source.
TEST_F(ConverterThread, ASourceChangedWhileItsJobRunsFailsTheJob) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        int result;
    } cases[] = {
        {"left alone", [](const std::string&) {}, RESULT_SUCCESS},
        // The run goes on reading the file it opened, whole.
        {"replaced by a copy renamed over it",
         [](const std::string& file) {
             fs::copy_file(audio_only_clip(), file + ".new");
             fs::rename(file + ".new", file);
         },
         RESULT_SUCCESS},
        {"cut to two thirds",
         [](const std::string& file) { fs::resize_file(file, fs::file_size(file) * 2 / 3); },
         RESULT_SOURCE_CHANGED},
        {"written to, its size kept",
         [](const std::string& file) {
             std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)
                 .seekp(static_cast<std::streamoff>(fs::file_size(file) - 4))
                 .write("kivo", 4);
         },
         RESULT_SOURCE_CHANGED},
    };
    for (const auto& c : cases) {
        const std::string source = folder + "/source.avi";
        fs::copy_file(fixture("long_clip.avi"), source, fs::copy_options::overwrite_existing);
        jobs.clear();
        list.rows.clear();
        _JOB_BLOCK* job = add_job(source, "MPEG-1 Video Format");
        bool changed = false;
        list.on_redraw = [&](_JOB_BLOCK* shown) {
            if (shown != job || job->state != JOB_CONVERTING || job->progress_seconds <= 0 ||
                changed)
                return;
            c.change(source);
            changed = true;
        };
        run_to_end(owner());
        list.on_redraw = nullptr;
        EXPECT_TRUE(changed) << c.what << ": the run ended before its first progress";
        EXPECT_EQ(job->error_code, c.result) << c.what;
    }
}

TEST_F(ConverterThread, AJobMayNotWriteOverTheOutputOfAnEarlierJobOfTheRun) {
    // Two sources of the same name in different folders get the same default output name.
    _JOB_BLOCK* first = add_job(audio_video_clip(), "WAV Format");
    _JOB_BLOCK* second = add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* third = add_job(audio_only_clip(), "WAV Format");
    copy_text(second->output_file_name, first->output_file_name);
    std::string written_first;
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job == first && job->state == JOB_FINISHED)
            written_first = read_file(first->output_file_name);
    };
    run_to_end(owner());
    list.on_redraw = nullptr;
    EXPECT_EQ(first->error_code, RESULT_SUCCESS);
    EXPECT_EQ(second->error_code, RESULT_OUTPUT_WRITTEN);
    EXPECT_STREQ(result_code_text(RESULT_OUTPUT_WRITTEN),
                 "An earlier job of the list has written this output file!");
    // The first job's file is still its own, and the list goes on after the refusal.
    EXPECT_FALSE(written_first.empty());
    EXPECT_EQ(read_file(first->output_file_name), written_first);
    EXPECT_EQ(third->error_code, RESULT_SUCCESS);

    // A second run starts afresh: the same output may be written again.
    second->state = JOB_WAITING;
    list.rows[0].checked = false;
    list.rows[2].checked = false;
    run_to_end(owner());
    EXPECT_EQ(second->error_code, RESULT_SUCCESS);
}

TEST_F(ConverterThread, AJobThatFailsBeforeItsHeaderLeavesTheOutputNameAsItWas) {
    struct failure {
        const char* what;
        std::function<void(_JOB_BLOCK*)> spoil;
        int code;
    };
    const failure failures[] = {
        {"no encoder", [](_JOB_BLOCK* job) { job->video_codec_id = AV_CODEC_ID_VP6; },
         RESULT_NO_ENCODER},
        {"header refused", [](_JOB_BLOCK* job) { job->audio_codec_id = AV_CODEC_ID_PCM_S16LE; },
         RESULT_WRITE_HEADER},
        {"crop wider than the picture",
         [](_JOB_BLOCK* job) { job->crop_left = job->crop_right = 400; }, RESULT_NO_SCALER},
    };
    for (const failure& failure : failures) {
        jobs.clear();
        list.rows.clear();
        _JOB_BLOCK* job = add_job(audio_video_clip(), "MPEG-4 Video Format");
        failure.spoil(job);
        std::ofstream(job->output_file_name) << "an older file";
        run_to_end(owner());
        EXPECT_EQ(job->error_code, failure.code) << failure.what;
        EXPECT_EQ(read_file(job->output_file_name), "an older file") << failure.what;
        // Nothing else is left behind in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << failure.what;
        fs::remove(job->output_file_name);
    }
    // Without an older file none appears.
    jobs.clear();
    list.rows.clear();
    _JOB_BLOCK* job = add_job(audio_video_clip(), "MPEG-4 Video Format");
    job->video_codec_id = AV_CODEC_ID_VP6;
    run_to_end(owner());
    EXPECT_EQ(job->error_code, RESULT_NO_ENCODER);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ConverterThread, PauseHoldsTheNextJobAndStopWhilePausedEndsTheThread) {
    _JOB_BLOCK* first = add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* second = add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* third = add_job(audio_only_clip(), "WAV Format");
    TGatedDispatcher gate;
    _CONVERTER_OWNER gated = owner();
    gated.dispatcher = &gate;
    TVideoConverterThread thread(gated);
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job->state == JOB_FINISHED && job != third)
            thread.pause_request = 1;
    };
    gate.release();
    wait_for([&] { return first->state == JOB_FINISHED; });
    wait_while_paused(thread);
    EXPECT_EQ(second->state, JOB_WAITING);
    EXPECT_FALSE(finished);

    thread.pause_request = 0;
    wait_for([&] { return second->state == JOB_FINISHED; });
    wait_while_paused(thread);
    EXPECT_EQ(third->state, JOB_WAITING);

    thread.stop_request = 1;
    thread.wait();
    EXPECT_TRUE(finished);
    EXPECT_EQ(first->error_code, RESULT_SUCCESS);
    EXPECT_EQ(second->error_code, RESULT_SUCCESS);
    EXPECT_EQ(third->state, JOB_WAITING);
}

TEST_F(ConverterThread, AJobStoppedWhilePausedIsFinalisedAndStillGetsItsThumbnail) {
    const std::string source = fixture("long_clip.avi");
    _JOB_BLOCK* job = add_job(source, "PSP Video Format");
    ASSERT_EQ(job->make_psp_thumbnail, 1);
    const std::string output = job->output_file_name;
    TVideoConverterThread thread(owner());
    wait_for([&] { return job->state == JOB_FINISHED || size_being_written(output) > 100 * 1024; });
    // Paused mid-job: nothing is written and nothing is closed until the stop.
    thread.pause_request = 1;
    ASSERT_TRUE(wait_until([&] { return thread.pause_taken(); }));
    const long long paused_size = size_being_written(output);
    wait_while_paused(thread, {job});
    EXPECT_EQ(size_being_written(output), paused_size);
    EXPECT_EQ(job->state, JOB_CONVERTING);
    thread.stop_request = 1;
    thread.wait();

    EXPECT_EQ(job->state, JOB_FINISHED);
    EXPECT_EQ(job->error_code, RESULT_CANCELLED);
    EXPECT_TRUE(decodes_cleanly(output));
    const double duration = duration_of(output);
    EXPECT_GT(duration, 0.5);
    EXPECT_LT(duration, 59.0);

    const std::string thumbnail = thumbnail_file_name(output);
    ASSERT_TRUE(fs::exists(thumbnail));
    EXPECT_EQ(probe_value(thumbnail, "stream=width,height", "v:0"), "160");
    EXPECT_TRUE(decodes_cleanly(thumbnail));
}

TEST_F(ConverterThread, ASecondRunStartsAgainAtTheStartOffset) {
    _JOB_BLOCK* job = add_job(audio_video_clip(), "WAV Format");
    job->start_offset = 1000000;
    for (int run = 0; run < 2; ++run) {
        TVideoConverterThread thread(owner());
        thread.wait();
        EXPECT_EQ(job->error_code, RESULT_SUCCESS) << "run " << run;
        EXPECT_NEAR(duration_of(job->output_file_name), 1.0, 0.15) << "run " << run;
    }
}

TEST_F(ConverterThread, ASourceOfUnknownDurationShowsTheElapsedTimeAsText) {
    _JOB_BLOCK* job = add_job(raw_h264_clip(), "MPEG-4 Video Format");
    run_to_end(owner());
    EXPECT_EQ(job->error_code, RESULT_SUCCESS);
    ASSERT_FALSE(list.gauges.empty());
    const _GAUGE_STATE& gauge = list.gauges.back();
    EXPECT_TRUE(gauge.show_text);
    EXPECT_FALSE(gauge.show_percent);
    // Two seconds of source; the last frame starts just before the end.
    EXPECT_GE(job->progress_seconds, 1);
    EXPECT_LE(job->progress_seconds, 2);
    EXPECT_STREQ(gauge.text, job->progress_seconds == 1 ? "00:00:01" : "00:00:02");
    // A raw stream cannot seek by time; it is read again from its first byte.
    EXPECT_EQ(probe_value(job->output_file_name, "stream=nb_frames", "v:0"), "50");
}

namespace {
std::atomic<int> owner_handler_calls{0};
void owner_log_handler(void*, int, const char*, va_list) {
    ++owner_handler_calls;
}
} // namespace

TEST_F(ConverterThread, TheOwnersLogHandlerIsBackAfterEveryJob) {
    if (std::getenv("KIVO_TEST_WORKER"))
        GTEST_SKIP() << "jobs in workers capture nothing in this process";
    add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* failing = add_job(audio_only_clip(), "WAV Format");
    failing->output_file_name[0] = '\0';
    _CODEC_LOG log;
    _CONVERTER_OWNER with_log = owner();
    with_log.codec_log = &log;
    with_log.saved_log_handler = owner_log_handler;
    run_to_end(with_log);
    owner_handler_calls = 0;
    av_log(nullptr, AV_LOG_ERROR, "after the run\n");
    EXPECT_EQ(owner_handler_calls, 1);
    av_log_set_callback(av_log_default_callback);
}

TEST_F(ConverterThread, WithoutAJobListTheThreadEndsAtOnce) {
    _CONVERTER_OWNER nothing;
    nothing.dispatcher = &dispatcher;
    nothing.on_finished = [this] { finished = true; };
    TVideoConverterThread thread(nothing);
    thread.wait();
    EXPECT_TRUE(finished);
}

TEST_F(ConverterThread, PreparingAJobReadsItsMatricesAndNamedOptions) {
    TVideoConverterThread thread(owner()); // an empty list: the worker ends at once
    thread.wait();
    _JOB_BLOCK* job = add_job(audio_video_clip(), "MPEG-1 Video Format");
    std::string matrix;
    for (int i = 1; i <= 64; ++i)
        matrix += std::to_string(i) + (i < 64 ? "," : "");
    job->intra_matrix_text = matrix;
    job->inter_matrix_text = "1,2,3";
    job->inter_matrix = std::make_unique<std::array<uint16_t, 64>>();
    job->pad_color = 0x0000FF; // red
    add_or_replace_option(job->named_options, "trell", "");
    job->video_size = 5;
    job->frames_dropped = 3;
    job->progress_seconds = 9;
    job->state = JOB_FINISHED;
    job->error_code = RESULT_CANCELLED;

    thread.pick_next_job();
    ASSERT_EQ(thread.current_job(), job);
    thread.prepare_job();
    EXPECT_EQ(job->error_code, RESULT_SUCCESS);
    EXPECT_EQ(job->state, JOB_CONVERTING);
    EXPECT_EQ(job->progress_seconds, 0);
    EXPECT_EQ(job->video_size, 0);
    EXPECT_EQ(job->frames_dropped, 0);
    EXPECT_EQ(job->pad_yuv, pad_color_to_yuv(0x0000FF));
    ASSERT_TRUE(job->intra_matrix);
    EXPECT_EQ((*job->intra_matrix)[0], 1);
    EXPECT_EQ((*job->intra_matrix)[63], 64);
    EXPECT_FALSE(job->inter_matrix); // a matrix that does not parse is dropped...
    EXPECT_EQ(job->parse_error, 0);  // ...and so is its message
    EXPECT_EQ(job->codec_options->trellis, 1);

    thread.finish_last_started_job();
    EXPECT_EQ(job->state, JOB_FINISHED);
    EXPECT_EQ(list.icons.back(), std::make_pair(job, ROW_ICON_IDLE));
}

// Several jobs at once.

namespace {

// Watches the rows as the steps redraw them: how many jobs were converting at once.
struct concurrency_watch {
    explicit concurrency_watch(const std::vector<std::unique_ptr<_JOB_BLOCK>>& watched)
        : jobs(watched) {}
    void operator()(_JOB_BLOCK*) {
        int converting = 0;
        for (const auto& job : jobs)
            converting += job->state == JOB_CONVERTING;
        most = std::max(most, converting);
    }
    const std::vector<std::unique_ptr<_JOB_BLOCK>>& jobs;
    int most = 0;
};

std::string long_source() {
    return fixture("long_clip.avi");
}

} // namespace

TEST_F(ConverterThread, JobsAtOnceWriteTheSameFilesAsOneAtATime) {
    const char* profiles[] = {"AVI - Audio-Video Interleaved", "MPEG-4 Video Format", "WAV Format",
                              "MPEG-1 Video Format", "PSP Video Format"};
    std::vector<std::string> one_at_a_time;
    for (const int jobs_at_once : {1, 3, 0}) {
        jobs.clear();
        list.rows.clear();
        for (const char* profile : profiles)
            add_job(audio_video_clip(), profile);
        concurrency_watch watch(jobs);
        list.on_redraw = std::ref(watch);
        run_to_end(owner(jobs_at_once));
        list.on_redraw = nullptr;
        std::vector<std::string> files;
        for (const auto& job : jobs) {
            EXPECT_EQ(job->error_code, RESULT_SUCCESS) << job->profile_name;
            files.push_back(read_file(job->output_file_name));
        }
        if (jobs_at_once == 1) {
            EXPECT_EQ(watch.most, 1);
            one_at_a_time = files;
            continue;
        }
        EXPECT_GT(watch.most, 1) << jobs_at_once;
        EXPECT_LE(watch.most, jobs_at_once == 0 ? usable_cores() : jobs_at_once);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(files[i] == one_at_a_time[i]) << profiles[i] << ", " << jobs_at_once;
    }
}

TEST_F(ConverterThread, PauseAndStopHoldAndEndEveryRunningJob) {
    for (int i = 0; i < 4; ++i)
        add_job(long_source(), "MPEG-4 Video Format");
    TVideoConverterThread thread(owner(3));
    const auto first_three = [&] {
        return std::vector<_JOB_BLOCK*>{jobs[0].get(), jobs[1].get(), jobs[2].get()};
    };
    wait_for([&] {
        for (_JOB_BLOCK* job : first_three())
            if (job->state != JOB_CONVERTING ||
                size_being_written(job->output_file_name) <= 32 * 1024)
                return false;
        return true;
    });
    thread.pause_request = 1;
    ASSERT_TRUE(wait_until([&] { return thread.pause_taken(); }));
    std::vector<long long> paused_sizes;
    for (_JOB_BLOCK* job : first_three())
        paused_sizes.push_back(size_being_written(job->output_file_name));
    wait_while_paused(thread, first_three());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(size_being_written(jobs[i]->output_file_name), paused_sizes[i]) << i;
        EXPECT_EQ(jobs[i]->state, JOB_CONVERTING) << i;
    }
    EXPECT_EQ(jobs[3]->state, JOB_WAITING);

    thread.stop_request = 1;
    thread.wait();
    EXPECT_TRUE(finished);
    for (_JOB_BLOCK* job : first_three()) {
        EXPECT_EQ(job->state, JOB_FINISHED);
        EXPECT_EQ(job->error_code, RESULT_CANCELLED);
        EXPECT_TRUE(decodes_cleanly(job->output_file_name)) << job->output_file_name;
        EXPECT_GT(duration_of(job->output_file_name), 0.5);
        EXPECT_LT(duration_of(job->output_file_name), 59.0);
    }
    EXPECT_EQ(jobs[3]->state, JOB_WAITING);
    EXPECT_FALSE(fs::exists(jobs[3]->output_file_name));
}

TEST_F(ConverterThread, WithJobsAtOnceALaterJobStillMayNotWriteAnEarlierOnesOutput) {
    // The first job is still being written when the second comes up: the second waits for
    // it, then is refused as when one job runs after the other.
    _JOB_BLOCK* first = add_job(long_source(), "MPEG-4 Video Format");
    first->duration_limit = 20 * AV_TIME_BASE;
    _JOB_BLOCK* second = add_job(audio_video_clip(), "MPEG-4 Video Format");
    _JOB_BLOCK* third = add_job(audio_video_clip(), "WAV Format");
    copy_text(second->output_file_name, (folder + "/sub/../job0.mp4").c_str());
    fs::create_directory(folder + "/sub");
    std::string written_first;
    bool second_started_beside_first = false;
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job == first && job->state == JOB_FINISHED)
            written_first = read_file(first->output_file_name);
        if (second->state == JOB_CONVERTING && first->state == JOB_CONVERTING)
            second_started_beside_first = true;
    };
    run_to_end(owner(3));
    list.on_redraw = nullptr;
    EXPECT_EQ(first->error_code, RESULT_SUCCESS);
    EXPECT_EQ(second->error_code, RESULT_OUTPUT_WRITTEN);
    EXPECT_FALSE(second_started_beside_first);
    EXPECT_FALSE(written_first.empty());
    EXPECT_EQ(read_file(first->output_file_name), written_first);
    EXPECT_NEAR(duration_of(first->output_file_name), 20.0, 0.5);
    EXPECT_EQ(third->error_code, RESULT_SUCCESS);
}

TEST_F(ConverterThread, AJobThatFailsBesideOthersLeavesThemAndTheirLogsAlone) {
    _JOB_BLOCK* first = add_job(long_source(), "MPEG-4 Video Format");
    first->duration_limit = 10 * AV_TIME_BASE;
    _JOB_BLOCK* failing = add_job(audio_video_clip(), "MPEG-4 Video Format");
    failing->audio_codec_id = AV_CODEC_ID_PCM_S16LE; // the muxer refuses the header
    _JOB_BLOCK* third = add_job(audio_video_clip(), "AVI - Audio-Video Interleaved");
    bool failed_beside_first = false;
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job == failing && job->state == JOB_FINISHED)
            failed_beside_first = first->state == JOB_CONVERTING;
    };
    _CODEC_LOG log;
    _CONVERTER_OWNER queue = owner(3);
    queue.codec_log = &log;
    run_to_end(queue);
    list.on_redraw = nullptr;
    EXPECT_TRUE(failed_beside_first);
    EXPECT_EQ(first->error_code, RESULT_SUCCESS);
    EXPECT_EQ(failing->error_code, RESULT_WRITE_HEADER);
    EXPECT_EQ(third->error_code, RESULT_SUCCESS);
    EXPECT_NEAR(duration_of(first->output_file_name), 10.0, 0.5);
    EXPECT_TRUE(decodes_cleanly(first->output_file_name));
    EXPECT_TRUE(decodes_cleanly(third->output_file_name));

    // One block per job in list order, each with its own lines only: the muxer's complaint
    // about the sound codec is the failing job's.
    std::lock_guard guard(log.lock);
    ASSERT_EQ(log.blocks.size(), 3u);
    EXPECT_EQ(log.blocks[0].job_name, "long_clip.avi");
    EXPECT_EQ(log.blocks[1].job_name, fs::path(audio_video_clip()).filename().string());
    const auto mentions = [](const _CODEC_LOG_BLOCK& block, const char* text) {
        return std::any_of(block.lines.begin(), block.lines.end(), [text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    // Every job's set-up says something of its own: the sound resampler's choice.
    for (const _CODEC_LOG_BLOCK& block : log.blocks)
        EXPECT_TRUE(mentions(block, "[SWR] ")) << block.job_name;
    EXPECT_EQ(mentions(log.blocks[0], "pcm_s16le"), false);
    EXPECT_EQ(mentions(log.blocks[1], "pcm_s16le"), true);
    EXPECT_EQ(mentions(log.blocks[2], "pcm_s16le"), false);
    EXPECT_EQ(mentions(log.blocks[0], "[avi] "), false);
    EXPECT_EQ(mentions(log.blocks[1], "[avi] "), false);
    EXPECT_EQ(mentions(log.blocks[2], "[avi] "), true);
}

TEST_F(ConverterThread, TwoJobsAtOnceNeverRunAThird) {
    // What a two-core machine is given: two at a time, in list order, every job done.
    for (int i = 0; i < 5; ++i) {
        _JOB_BLOCK* job = add_job(i % 2 ? audio_video_clip() : long_source(), "PSP Video Format");
        job->duration_limit = 4 * AV_TIME_BASE;
    }
    concurrency_watch watch(jobs);
    std::vector<_JOB_BLOCK*> start_order;
    list.on_redraw = [&](_JOB_BLOCK* job) {
        watch(job);
        if (job->state == JOB_CONVERTING &&
            std::find(start_order.begin(), start_order.end(), job) == start_order.end())
            start_order.push_back(job);
    };
    run_to_end(owner(2));
    list.on_redraw = nullptr;
    EXPECT_EQ(watch.most, 2);
    ASSERT_EQ(start_order.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(start_order[i], jobs[i].get()) << i;
        EXPECT_EQ(jobs[i]->error_code, RESULT_SUCCESS) << i;
        EXPECT_TRUE(decodes_cleanly(jobs[i]->output_file_name)) << i;
    }
}

TEST_F(ConverterThread, SharedCoresGiveEachJobItsThreadsAndTheBlockKeepsItsOwn) {
    struct case_ {
        int jobs_at_once;
        int job_count;
        int expected; // thread count while converting
    };
    const int cores = usable_cores();
    const case_ cases[] = {
        {0, 1, 0},               // alone: the library's automatic threads
        {0, 2, (cores + 1) / 2}, // two share the cores, rounded up
        {2, 3, (cores + 1) / 2}, // no more side by side than may run
        {1, 2, 1},               // one after another: the block's own figure
    };
    for (const case_& c : cases) {
        jobs.clear();
        list.rows.clear();
        for (int i = 0; i < c.job_count; ++i)
            add_job(audio_only_clip(), "WAV Format");
        std::vector<int> seen;
        list.on_redraw = [&](_JOB_BLOCK* job) {
            if (job->state == JOB_CONVERTING)
                seen.push_back(job->thread_count);
        };
        _CONVERTER_OWNER queue = owner(c.jobs_at_once);
        queue.share_cores = true;
        run_to_end(queue);
        list.on_redraw = nullptr;
        ASSERT_FALSE(seen.empty());
        // The first job starts with the whole queue still ahead of it.
        EXPECT_EQ(seen.front(), c.expected) << c.jobs_at_once << " " << c.job_count;
        for (const auto& job : jobs)
            EXPECT_EQ(job->thread_count, 1);
    }
}

TEST_F(ConverterThread, SeveralAtOnceTheMainGaugeAndStatusShowTheQueue) {
    for (int i = 0; i < 3; ++i)
        add_job(audio_video_clip(), "WAV Format");
    run_to_end(owner(2));
    ASSERT_FALSE(list.statuses.empty());
    EXPECT_EQ(list.statuses.front(), "0 done, 1 running, 2 waiting (0% of the queue)");
    EXPECT_EQ(list.statuses.back(), "3 done, 0 running, 0 waiting (100% of the queue)");
    EXPECT_EQ(list.gauges.back().value, list.gauges.back().maximum);
    EXPECT_TRUE(list.gauges.back().show_percent);
}

TEST_F(ConverterThread, AutomaticKeepsTheJobsOwnThreadsWithinTheCores) {
    // The jobs keep their own thread counts (kivo-convert --threads): automatic then starts
    // no more of them than the cores hold.
    const int cores = usable_cores();
    struct case_ {
        int thread_count;
        int most; // jobs at once
    };
    const case_ cases[] = {
        {0, 1},     // the library's automatic threads take every core
        {cores, 1}, // so does a figure of the cores
        {std::max(1, cores / 2), cores >= 2 ? 2 : 1},
    };
    for (const case_& c : cases) {
        jobs.clear();
        list.rows.clear();
        for (int i = 0; i < 3; ++i)
            add_job(audio_video_clip(), "MPEG-4 Video Format")->thread_count = c.thread_count;
        concurrency_watch watch(jobs);
        list.on_redraw = std::ref(watch);
        run_to_end(owner(0));
        list.on_redraw = nullptr;
        EXPECT_EQ(watch.most, c.most) << c.thread_count;
        for (const auto& job : jobs) {
            EXPECT_EQ(job->error_code, RESULT_SUCCESS);
            EXPECT_EQ(job->thread_count, c.thread_count);
        }
    }
}

// The queue's end figures count each kind of result, and neither the queue's work time nor
// the running job's holds the time the queue stood paused.
TEST_F(ConverterThread, TheQueueCountsItsResultsAndWorksWithoutItsPauses) {
    add_job(audio_only_clip(), "WAV Format");
    _JOB_BLOCK* failing = add_job(audio_only_clip(), "WAV Format");
    failing->output_file_name[0] = '\0';
    _JOB_BLOCK* stopped = add_job(long_source(), "MPEG-4 Video Format");
    std::optional<std::chrono::steady_clock::time_point> stopped_started;
    std::atomic<bool> resumed{false};
    // The gate holds the thread's reports until the watcher is in place.
    TGatedDispatcher gate;
    _CONVERTER_OWNER gated = owner(1);
    gated.dispatcher = &gate;
    TVideoConverterThread thread(gated);
    // The first report after the pause is the job's last: the stop comes with it.
    list.on_redraw = [&](_JOB_BLOCK* job) {
        if (job != stopped)
            return;
        if (!stopped_started)
            stopped_started = std::chrono::steady_clock::now();
        if (resumed && job->state == JOB_CONVERTING)
            thread.stop_request = 1;
    };
    gate.release();
    wait_for([&] { return stopped->progress_seconds > 0; });
    thread.pause_request = 1;
    // The queue stands paused at least from the pause's acknowledgement until the resume; ten
    // looks of the held loop make that a second or more.
    ASSERT_TRUE(wait_until([&] { return thread.pause_taken(); }));
    const auto paused_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return thread.job_pause_looks(stopped) >= 10; }));
    const double paused_for =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - paused_from).count();
    resumed = true;
    thread.pause_request = 0;
    thread.wait();
    list.on_redraw = nullptr;

    ASSERT_FALSE(list.queues.empty());
    const _QUEUE_FIGURES& end = list.queues.back();
    EXPECT_EQ(end.converted, 1);
    EXPECT_EQ(end.failed, 1);
    EXPECT_EQ(end.stopped, 1);
    EXPECT_EQ(end.running, 0);
    EXPECT_TRUE(end.running_jobs.empty());
    EXPECT_GE(end.elapsed_seconds - end.work.work_seconds, paused_for - 1e-6);
    EXPECT_DOUBLE_EQ(end.share_done, 1.0);

    // The last report of the stopped job while it converted.
    const auto report = std::find_if(list.queues.rbegin(), list.queues.rend(),
                                     [](const _QUEUE_FIGURES& f) { return f.running == 1; });
    ASSERT_NE(report, list.queues.rend());
    const _RUNNING_JOB_FIGURES& job = report->running_jobs.front();
    EXPECT_EQ(job.job, stopped);
    EXPECT_NEAR(job.work.media_total, 60.0, 0.1);
    EXPECT_GT(job.work.media_done, 0.0);
    ASSERT_TRUE(stopped_started);
    const double since_start =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *stopped_started).count();
    // Half the pause is margin enough for the steps between the job's start and its first row.
    EXPECT_LE(job.work.work_seconds, since_start - paused_for / 2);
    EXPECT_LE(job.work.work_seconds, report->work.work_seconds);
}

// The window's Stop: with the owner's wake signal, a job blocked opening a pipe nobody reads
// ends as a stop.
TEST_F(ConverterThread, AStopEndsAJobBlockedOnAPipeWithTheOwnersWakeSignal) {
    _JOB_BLOCK* job = add_job(audio_video_clip(), "WAV Format");
    const std::string pipe = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    copy_text(job->output_file_name, pipe.c_str());
    _CONVERTER_OWNER queue = owner();
    queue.wake_signal = install_wake_signal();
    TVideoConverterThread thread(queue);
    wait_for([&] { return job->state == JOB_CONVERTING; });
    ASSERT_TRUE(wait_until([] { return sleeps_in_system_call(SYS_openat); }))
        << "the job never blocked opening the pipe";
    thread.stop_request = 1;
    EXPECT_TRUE(wait_until([&] { return finished.load(); }))
        << "the job still waits for the pipe's reader";
    // A reader lets a job that still waits go on, so that the thread can end.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    thread.wait();
    if (reader >= 0)
        ::close(reader);
    EXPECT_EQ(job->error_code, RESULT_CANCELLED);
}
