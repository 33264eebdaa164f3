#pragma once

// The converter thread: converts the checked jobs of the job list in list order, one after
// another or several at once. Its worker starts the jobs; each running job does its media
// work on a thread of its own, with state that no other job sees, or, when the owner names a
// worker program, in a worker process that the job's thread starts and follows. Every step that
// touches the list or the progress display runs through the owner's dispatcher, which blocks the
// calling thread until the step has run.

#include "converter_owner.h"
#include "job_admission.h"
#include "named_file.h"
#include "opt_block.h"
#include "transcoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class TVideoConverterThread {
public:
    // Starts the worker at once.
    explicit TVideoConverterThread(const _CONVERTER_OWNER& owner);
    // Asks a running worker to stop and waits for it. Never call it from the worker itself
    // (`on_finished` included), nor while the worker waits in a synchronised step that
    // needs the calling thread.
    ~TVideoConverterThread();
    TVideoConverterThread(const TVideoConverterThread&) = delete;
    TVideoConverterThread& operator=(const TVideoConverterThread&) = delete;

    // Waits until the worker has ended (no further checked job, or a stop) and with it
    // every job it started.
    void wait();

    // Requests from the user-interface thread, polled by the worker and by every running
    // job without a lock.
    std::atomic<uint8_t> stop_request{0};
    std::atomic<uint8_t> pause_request{0};

    // The acknowledgement of a pause, for the owner and tests; any thread may ask. Taken once
    // requested and neither the worker nor a running job goes on: the worker starts no
    // further job, and every running job's loop is held (it writes nothing) or the job has
    // finished.
    bool pause_taken() const;
    // How often the worker, and the held loop of a running job (0 for a job not running),
    // have looked at the pause request and kept holding: work that goes on while a pause
    // holds everything else.
    uint64_t worker_pause_looks() const { return worker_looks; }
    uint64_t job_pause_looks(const _JOB_BLOCK* job) const;

    // The synchronised steps; they run on the user-interface thread. `pick_next_job` and
    // `prepare_job` work on `active_job`, the job about to start; `finish_last_started_job`
    // and `show_progress` on the job prepared last (the former only while it converts and
    // has not been finished yet).
    void pick_next_job();
    void prepare_job();
    void finish_last_started_job();
    void show_progress();

    // The text of the job's result code, copied into a buffer of TEXT_SIZE.
    static void result_text(const _JOB_BLOCK* job, char* buffer);

    // The job picked or started last; null once the list has no further checked job.
    _JOB_BLOCK* current_job() const { return active_job; }

private:
    // One started job, from its preparation until the worker has seen it end.
    struct running_job {
        _JOB_BLOCK* job = nullptr;
        char status_text[TEXT_SIZE] = {};              // its last progress line
        std::size_t codec_log_block = 0;               // its lines in the owner's codec log
        std::vector<const _NAMED_FILE*> other_sources; // of every row but its own
        std::vector<std::string> sources;              // as the run reads them
        std::string output;                            // as the run writes it
        bool output_written = false; // an earlier job of the run has written that output
        int block_thread_count = 1;  // the block's own figure, back when the job finishes
        double media_seconds = 0;    // what the job converts, for the queue's share
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::duration paused_before; // the queue's pauses before it started
        bool finished = false; // `finish_ended_job` has run; guarded by `queue_lock`
        _PAUSE_HOLD hold;
        std::thread thread;
    };

    void Execute();
    // Whether `active_job` must wait for a running job: it would write what that job writes
    // or reads, or read what it writes (so pass 2 of an output waits for its pass 1); or,
    // automatic, its threads would not fit beside the running jobs' on the cores.
    bool clashes_with_running_job() const;
    bool exceeds_the_cores() const;
    void join_finished_jobs(std::unique_lock<std::mutex>& lock);
    // Sends the owner's wake signal to the thread of every running job; `queue_lock` held.
    void wake_running_jobs();
    void run_job(running_job& slot);
    void run_job_in_worker(running_job& slot);
    // The job's run has ended: its files closed, its result counted and shown.
    void finish_ended_job(running_job& slot);
    void show_progress(running_job& slot);
    void show_queue();
    _QUEUE_FIGURES queue_figures();
    // Keeps the time the queue stands paused; called with `queue_lock` held, often enough
    // while the queue runs (the worker looks at least every `pause_step`).
    void note_pause(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::duration
    paused_time(std::chrono::steady_clock::time_point now) const;
    void synchronise(const std::function<void()>& step);
    void collect_other_sources(running_job& slot);
    const std::vector<const _NAMED_FILE*>& source_files(const _JOB_BLOCK* job);
    void count_waiting_jobs();
    // The thread count of a job started now beside `running` others.
    int thread_share(int running_jobs) const;

    _CONVERTER_OWNER owner_form;
    const bool one_at_a_time;
    const int cores;
    TJobAdmission admission;
    int next_index = 0;
    _JOB_BLOCK* active_job = nullptr;
    bool active_job_waits = false; // `active_job` clashes with a running job
    running_job* last_started = nullptr;
    std::atomic<bool> worker_holds{false}; // paused, or past its last job: it starts none
    std::atomic<uint64_t> worker_looks{0};

    mutable std::mutex queue_lock;
    std::condition_variable job_finished;
    std::list<std::unique_ptr<running_job>> running; // in start order

    // The files the run has met, each taken once, for as long as the run: the sources of a
    // row when the run first reads it, the outputs written. Kept by the synchronised steps.
    std::deque<_NAMED_FILE> named_files;
    std::unordered_map<const _JOB_BLOCK*, std::vector<const _NAMED_FILE*>> row_sources;
    std::vector<const _NAMED_FILE*> written_outputs; // by the jobs of this run that succeeded

    // Figures of the queue, kept by the synchronised steps.
    int done_jobs = 0;
    int converted_jobs = 0;     // of the done ones: with success,
    int failed_jobs = 0;        // with a failure,
    int stopped_jobs = 0;       // stopped by the user
    double done_seconds = 0;    // media time of the finished jobs
    double skipped_seconds = 0; // of it, what jobs that failed or stopped did not convert
    int waiting_jobs = 0;       // checked rows after `next_index`
    double waiting_seconds = 0; // their media time

    // The queue's clock; the pause figures are guarded by `queue_lock`.
    const std::chrono::steady_clock::time_point queue_started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration paused_total{};
    std::optional<std::chrono::steady_clock::time_point> paused_since;

    std::thread worker; // last: starts once everything above is set
};
