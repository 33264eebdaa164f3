// The converter thread with each job in a worker process (kivo-worker), as the window and
// kivo-convert run it: real processes, real conversions, ffprobe as the judge.

#include "converter_thread.h"
#include "file_contents.h"
#include "job_record.h"
#include "media_fixtures.h"
#include "media_probe.h"
#include "media_test_fixtures.h"
#include "output_files.h"
#include "output_profiles.h"
#include "waiting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kivo::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class TWorkerJobList final : public TConverterJobList, public TConverterProgressView {
public:
    int row_count() const override { return static_cast<int>(rows.size()); }
    bool row_checked(int) const override { return true; }
    _JOB_BLOCK* row_job(int index) const override { return rows[index]; }
    void set_row_icon(_JOB_BLOCK*, int) override {}
    void redraw_row(_JOB_BLOCK* job) override {
        if (on_redraw)
            on_redraw(job);
    }
    void finish_output(const _JOB_BLOCK*) override {}
    void show_gauge(const _GAUGE_STATE&) override {}
    void show_status(const char*, status_colour) override {}
    void show_job_progress(const _JOB_BLOCK* job, const char*, const _GAUGE_STATE&) override {
        std::lock_guard lock(mutex);
        if (job->state == JOB_CONVERTING)
            reported.insert(job);
    }
    void show_statistics(const char* line) override {
        std::lock_guard lock(mutex);
        statistics.emplace_back(line);
    }
    std::size_t reporting_jobs() {
        std::lock_guard lock(mutex);
        return reported.size();
    }

    std::vector<_JOB_BLOCK*> rows;
    std::function<void(_JOB_BLOCK*)> on_redraw; // inside the synchronised step, as the window
    std::mutex mutex;
    std::set<const _JOB_BLOCK*> reported; // jobs that have shown progress while converting
    std::vector<std::string> statistics;
};

// The worker processes this process has started and that still run.
std::vector<pid_t> worker_children() {
    std::vector<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;) {
            std::ifstream command(fs::path("/proc") / std::to_string(pid) / "comm");
            std::string name;
            std::getline(command, name);
            if (name == "kivo-worker")
                children.push_back(pid);
        }
    }
    return children;
}

std::string result_of(const _JOB_BLOCK* job) {
    char text[TEXT_SIZE];
    TVideoConverterThread::result_text(job, text);
    return text;
}

class WorkerConverter : public ::testing::Test {
protected:
    void SetUp() override { folder = make_temp_dir("kivo-worker"); }
    void TearDown() override { fs::remove_all(folder); }

    _JOB_BLOCK* add_job(const std::string& source, const char* profile_name,
                        const std::string& output_name) {
        const OutputProfile* profile = find_profile_by_name(profile_name);
        _PROBE_RESULT created = create_job(source.c_str(), profile, folder.c_str());
        EXPECT_TRUE(created.job) << created.message;
        copy_text(created.job->output_file_name, (folder + "/" + output_name).c_str());
        created.job->thread_count = 1;
        jobs.push_back(std::move(created.job));
        list.rows.push_back(jobs.back().get());
        return jobs.back().get();
    }

    _CONVERTER_OWNER owner(int jobs_at_once = 1, const std::string& program = KIVO_WORKER_PATH) {
        _CONVERTER_OWNER result;
        result.jobs_at_once = jobs_at_once;
        result.job_list = &list;
        result.dispatcher = &dispatcher;
        result.progress_view = &list;
        result.codec_log = &codec_log;
        result.memory.available = [] { return int64_t{64} << 30; };
        result.memory.total = [] { return int64_t{64} << 30; };
        result.worker.program = program;
        result.worker.describe_job = [](const _JOB_BLOCK& job) { return job_record(job).fields; };
        return result;
    }

    static void wait_for(const std::function<bool()>& condition) {
        ASSERT_TRUE(wait_until(condition));
    }

    // Only the finished outputs are left in the folder, no temporary part.
    void expect_no_parts() {
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".kivo-part"), std::string::npos)
                << entry.path();
    }

    std::string folder;
    std::vector<std::unique_ptr<_JOB_BLOCK>> jobs;
    TWorkerJobList list;
    TDirectDispatcher dispatcher;
    _CODEC_LOG codec_log;
};

} // namespace

// The same job, in this process and in a worker: the same file, figures and log.
TEST_F(WorkerConverter, AWorkerWritesTheSameFileAndFiguresAsARunInProcess) {
    struct profile_case {
        const char* profile;
        const char* extension;
        int pass;
        bool same_bytes; // Matroska gives its tracks random numbers
    };
    const profile_case cases[] = {
        {"AVI - Audio-Video Interleaved", "avi", 0, true},
        {"PSP Video Format", "mp4", 0, true},
        {"DVD Video Format", "mpg", 0, true},
        {"MP3 - MPEG Layer-3 Audio", "mp3", 0, true},
        {"WebM - VP9 Video", "webm", 0, false},
        {"MPEG-4 Video Format", "mp4", 1, true},
        {"MPEG-4 Video Format", "mp4", 2, true},
    };
    for (const profile_case& entry : cases) {
        SCOPED_TRACE(std::string(entry.profile) + " pass " + std::to_string(entry.pass));
        jobs.clear();
        list.rows.clear();
        // The two passes of a job meet through the statistics beside its output.
        std::string stem = "two-pass.";
        if (!entry.pass) {
            // Piece by piece: GCC 12's -O3 warns falsely on `"p" + std::string`.
            stem = "p";
            stem += std::to_string(&entry - cases);
            stem += '.';
        }
        _JOB_BLOCK* here =
            add_job(audio_video_clip(), entry.profile, stem + "here." + entry.extension);
        _JOB_BLOCK* there =
            add_job(audio_video_clip(), entry.profile, stem + "worker." + entry.extension);
        for (_JOB_BLOCK* job : {here, there})
            job->pass = entry.pass;
        _CONVERTER_OWNER in_process = owner(1, {});
        list.rows = {here};
        TVideoConverterThread(in_process).wait();
        list.rows = {there};
        TVideoConverterThread(owner()).wait();
        ASSERT_EQ(here->error_code, RESULT_SUCCESS) << result_of(here);
        ASSERT_EQ(there->error_code, RESULT_SUCCESS) << result_of(there);
        if (entry.same_bytes) {
            EXPECT_TRUE(file_bytes(there->output_file_name) == file_bytes(here->output_file_name));
        }
        EXPECT_TRUE(decodes_cleanly(there->output_file_name));
        EXPECT_EQ(there->video_size, here->video_size);
        EXPECT_EQ(there->audio_size, here->audio_size);
        EXPECT_EQ(there->progress_seconds, here->progress_seconds);
        EXPECT_EQ(there->changed_settings, here->changed_settings);
    }
    // Each run's codec messages came into the job's block, as in process.
    const std::vector<std::string> lines = codec_log_lines(codec_log);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(list.statistics.size(), 2 * std::size(cases));
    expect_no_parts();
}

// Inside its sandbox a worker still has every file a profile's job needs: its source, its
// temporary and final output, and what the libraries read.
TEST_F(WorkerConverter, EveryProfileConvertsInASandboxedWorker) {
    for (int i = 0; output_profiles[i].name; ++i)
        add_job(audio_video_clip(), output_profiles[i].name,
                "profile" + std::to_string(i + 1) + "." + output_profiles[i].extension);
    TVideoConverterThread(owner(0)).wait();
    for (int i = 0; output_profiles[i].name; ++i) {
        const _JOB_BLOCK* job = jobs[i].get();
        EXPECT_EQ(job->error_code, RESULT_SUCCESS)
            << output_profiles[i].name << ": " << result_of(job);
        EXPECT_TRUE(decodes_cleanly(job->output_file_name)) << output_profiles[i].name;
    }
    expect_no_parts();
}

// A library assertion aborts the worker, not the program: the job fails with what ended it
// and the next job converts.
TEST_F(WorkerConverter, AnAbortingJobFailsAloneAndTheQueueGoesOn) {
    // A slow encoder: the job is still far from its end when the pause holds it.
    _JOB_BLOCK* aborting =
        add_job(fixture("long_clip.avi"), "MP4 - H.265/HEVC Video", "aborting.mp4");
    const std::string older = "an older file of that name";
    std::ofstream(aborting->output_file_name) << older;
    _JOB_BLOCK* next = add_job(audio_only_clip(), "WAV Format", "next.wav");
    TVideoConverterThread thread(owner());
    wait_for([&] { return aborting->progress_seconds > 0 && worker_children().size() == 1; });
    // Held by a pause, the worker has not finished its output when it aborts.
    thread.pause_request = 1;
    wait_for([&] { return thread.pause_taken(); });
    ASSERT_EQ(aborting->state, JOB_CONVERTING);
    // What an assertion of the library does to the process.
    ASSERT_EQ(kill(worker_children().front(), SIGABRT), 0);
    wait_for([&] { return aborting->state != JOB_CONVERTING; });
    thread.pause_request = 0;
    thread.wait();
    EXPECT_EQ(aborting->error_code, RESULT_WORKER_ENDED);
    EXPECT_EQ(result_of(aborting), "The conversion stopped unexpectedly (Aborted).");
    EXPECT_TRUE(file_bytes(aborting->output_file_name) == older) << "the older output stays whole";
    EXPECT_EQ(next->error_code, RESULT_SUCCESS) << result_of(next);
    EXPECT_TRUE(decodes_cleanly(next->output_file_name));
    expect_no_parts();
}

TEST_F(WorkerConverter, OneOfFourWorkersKilledFailsItsJobAndTheOthersFinish) {
    const std::string older = "an older file of that name";
    for (int i = 0; i < 4; ++i) {
        _JOB_BLOCK* job = add_job(fixture("long_clip.avi"), "PSP Video Format",
                                  "job" + std::to_string(i) + ".mp4");
        std::ofstream(job->output_file_name) << older;
    }
    TVideoConverterThread thread(owner(4));
    wait_for([&] { return list.reporting_jobs() == 4 && worker_children().size() == 4; });
    const std::vector<pid_t> workers = worker_children();
    ASSERT_FALSE(workers.empty());
    ASSERT_EQ(kill(workers.front(), SIGKILL), 0);
    thread.wait();

    int killed = 0;
    for (const auto& job : jobs) {
        if (job->error_code == RESULT_WORKER_ENDED) {
            ++killed;
            EXPECT_EQ(result_of(job.get()), "The conversion stopped unexpectedly (Killed).");
            EXPECT_TRUE(file_bytes(job->output_file_name) == older)
                << "the older output stays whole";
            continue;
        }
        EXPECT_EQ(job->error_code, RESULT_SUCCESS) << result_of(job.get());
        EXPECT_TRUE(decodes_cleanly(job->output_file_name)) << job->output_file_name;
        EXPECT_NEAR(std::atof(probe_value(job->output_file_name, "format=duration").c_str()), 60.0,
                    0.5);
    }
    EXPECT_EQ(killed, 1);
    expect_no_parts();
    EXPECT_TRUE(worker_children().empty());
}

// A worker that no longer reacts (stopped by SIGSTOP) is killed once the stop's grace has
// passed: the queue ends, and the job is stopped.
TEST_F(WorkerConverter, AWorkerThatDoesNotReactToStopIsKilledAndTheQueueEnds) {
    _JOB_BLOCK* stuck = add_job(fixture("long_clip.avi"), "MP4 - H.265/HEVC Video", "stuck.mp4");
    add_job(audio_only_clip(), "WAV Format", "never.wav");
    _CONVERTER_OWNER queue = owner();
    queue.worker.stop_grace = 1s;
    TVideoConverterThread thread(queue);
    wait_for([&] { return stuck->progress_seconds >= 1 && worker_children().size() == 1; });
    ASSERT_EQ(kill(worker_children().front(), SIGSTOP), 0);
    thread.stop_request = 1;
    thread.wait();
    EXPECT_EQ(stuck->error_code, RESULT_CANCELLED);
    EXPECT_FALSE(fs::exists(stuck->output_file_name));
    EXPECT_EQ(jobs[1]->state, JOB_WAITING) << "the queue stopped before the next job";
    expect_no_parts();
    EXPECT_TRUE(worker_children().empty());
}

// A stop that the worker hears finishes the output it has so far, as in process.
TEST_F(WorkerConverter, AStoppedWorkerFinishesItsOutput) {
    _JOB_BLOCK* job = add_job(fixture("long_clip.avi"), "MP4 - H.265/HEVC Video", "stopped.mp4");
    TVideoConverterThread thread(owner());
    wait_for([&] { return job->progress_seconds >= 2; });
    ASSERT_EQ(job->state, JOB_CONVERTING);
    thread.stop_request = 1;
    thread.wait();
    EXPECT_EQ(job->error_code, RESULT_CANCELLED);
    EXPECT_TRUE(decodes_cleanly(job->output_file_name));
    const double kept = std::atof(probe_value(job->output_file_name, "format=duration").c_str());
    EXPECT_GE(kept, 1.5);
    EXPECT_LT(kept, 59.0);
    expect_no_parts();
}

// A stop that comes while the worker is still starting, with its job's description not yet
// read, reaches it all the same.
TEST_F(WorkerConverter, AStopBeforeTheWorkerHasStartedReachesIt) {
    _JOB_BLOCK* job = add_job(fixture("long_clip.avi"), "PSP Video Format", "early.mp4");
    std::atomic<std::atomic<uint8_t>*> stop{nullptr};
    bool stopped = false;
    // The first redraw of the converting job is its preparation, before its worker starts.
    list.on_redraw = [&](_JOB_BLOCK* shown) {
        if (shown != job || job->state != JOB_CONVERTING || stopped)
            return;
        while (!stop)
            std::this_thread::yield();
        *stop.load() = 1;
        stopped = true;
    };
    TVideoConverterThread thread(owner());
    stop = &thread.stop_request;
    thread.wait();
    EXPECT_EQ(job->error_code, RESULT_CANCELLED) << result_of(job);
    expect_no_parts();
}

// What ends a worker without a result is a failure that says how, a clean exit too.
TEST_F(WorkerConverter, AWorkerThatEndsWithoutAResultFailsTheJob) {
    struct ending {
        const char* program;
        const char* text;
    };
    const ending endings[] = {
        {"/bin/true", "The conversion stopped unexpectedly (exit status 0)."},
        {"/bin/false", "The conversion stopped unexpectedly (exit status 1)."},
        {"/nonexistent/kivo-worker", "The conversion stopped unexpectedly (exit status 127)."},
    };
    for (const ending& entry : endings) {
        SCOPED_TRACE(entry.program);
        jobs.clear();
        list.rows.clear();
        _JOB_BLOCK* job = add_job(audio_only_clip(), "WAV Format", "none.wav");
        TVideoConverterThread(owner(1, entry.program)).wait();
        EXPECT_EQ(job->error_code, RESULT_WORKER_ENDED);
        EXPECT_EQ(result_of(job), entry.text);
        EXPECT_FALSE(fs::exists(job->output_file_name));
    }
}

// The job made again in the worker still sees a source that changed since it was added.
TEST_F(WorkerConverter, ASourceThatChangedOrWentIsReportedFromTheWorker) {
    const std::string source = folder + "/source.avi";
    fs::copy_file(audio_video_clip(), source);
    _JOB_BLOCK* changed = add_job(source, "WAV Format", "changed.wav");
    const std::string gone_source = folder + "/gone.avi";
    fs::copy_file(audio_video_clip(), gone_source);
    _JOB_BLOCK* gone = add_job(gone_source, "WAV Format", "gone.wav");
    fs::copy_file(audio_only_clip(), source, fs::copy_options::overwrite_existing);
    fs::remove(gone_source);
    TVideoConverterThread(owner()).wait();
    EXPECT_EQ(changed->error_code, RESULT_SOURCE_CHANGED) << result_of(changed);
    EXPECT_EQ(gone->error_code, RESULT_SOURCE_GONE) << result_of(gone);
}
