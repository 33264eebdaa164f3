#pragma once

// What the converter thread needs from its owner (the main window, the command-line tool, a
// test): the job list it walks and the work that finishes a job, a way to run a step on the
// user-interface thread, and the main gauge and status panel that show progress. The engine knows
// no toolkit; the window implements these with its widgets and a blocking queued call.

#include "codec_log.h"
#include "job_admission.h"
#include "opt_block.h"
#include "queue_figures.h"
#include "worker_process.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

// Images of the job list's icon strip that the thread sets on a row.
constexpr int ROW_ICON_BUSY_FIRST = 47; // eight busy frames, 47 to 54
constexpr int ROW_ICON_BUSY_COUNT = 8;
constexpr int ROW_ICON_IDLE = 61;

// The job list: rows in display order. Called only inside synchronised steps, so on the
// user-interface thread when the dispatcher is a real one.
class TConverterJobList {
public:
    virtual ~TConverterJobList() = default;
    virtual int row_count() const = 0;
    virtual bool row_checked(int row) const = 0;
    // The job the row carries; null when it carries none.
    virtual _JOB_BLOCK* row_job(int row) const = 0;
    // Sets the small icon of the job's row (`list_item`) to `image_index` of the icon strip.
    virtual void set_row_icon(_JOB_BLOCK* job, int image_index) = 0;
    // Repaints the job's row (state, gauge, result column).
    virtual void redraw_row(_JOB_BLOCK* job) = 0;
    // The finishing work on the job's output once its files are closed, whatever its result
    // (a job that asks for one gets its PSP thumbnail, see psp_thumbnails.h). The worker
    // waits for it.
    virtual void finish_output(const _JOB_BLOCK* job) = 0;
};

// Runs a step of the converter thread on the user-interface thread.
class TConverterDispatcher {
public:
    virtual ~TConverterDispatcher() = default;
    // Runs `step` on the user-interface thread and returns only once it has run.
    virtual void run_synchronised(const std::function<void()>& step) = 0;
};

// Runs the step at once on the calling thread, one step at a time however many jobs run:
// for owners without an event loop (the command-line tool, tests).
class TDirectDispatcher final : public TConverterDispatcher {
public:
    void run_synchronised(const std::function<void()>& step) override {
        std::lock_guard guard(lock_);
        step();
    }

private:
    std::mutex lock_;
};

// What the main gauge shows.
struct _GAUGE_STATE {
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool show_percent = false; // the percentage inside the gauge
    bool show_text = false;    // `text` inside the gauge instead of the percentage
    char text[TEXT_SIZE] = {}; // "%02d:%02d:%02d" of the elapsed time for an unknown duration
};

enum class status_colour : uint8_t { black, blue, red };

// The main gauge and the status panel (`MainGauge`, `TotalStatusPanel`). One job at a time,
// they show that job; while several jobs may run at once they show the whole queue.
class TConverterProgressView {
public:
    virtual ~TConverterProgressView() = default;
    virtual void show_gauge(const _GAUGE_STATE& gauge) = 0;
    virtual void show_status(const char* text, status_colour colour) = 0;
    // While several jobs may run at once: a running job's own progress line and gauge, at
    // each of its reports, and once with its state finished. Nothing by default (the
    // window's rows draw their gauges from the job).
    virtual void show_job_progress(const _JOB_BLOCK* /*job*/, const char* /*text*/,
                                   const _GAUGE_STATE& /*gauge*/) {}
    // The whole queue, at each report of a running job and once more when the queue has
    // ended (after its last job, or a stop). Nothing by default.
    virtual void show_queue(const _QUEUE_FIGURES& /*queue*/) {}
    // The engine's final statistics line of a run; standard error by default.
    virtual void show_statistics(const char* line) { std::fputs(line, stderr); }
};

// Everything the thread is given when it is created. `job_list` and `dispatcher` are
// required (without a job list the thread ends at once); the rest may be left empty.
struct _CONVERTER_OWNER {
    TConverterJobList* job_list = nullptr;
    TConverterDispatcher* dispatcher = nullptr;
    TConverterProgressView* progress_view = nullptr;
    // Jobs converted at once: 1 one after another, 0 automatic (as many as keep the cores
    // busy and fit in memory), or the user's figure.
    int jobs_at_once = 1;
    // With more than one job at once: each job's thread count becomes its share of the cores
    // (the library's automatic threads for a job alone). Off: each keeps its block's figure.
    bool share_cores = false;
    // The machine's memory as the queue reads it before it starts one more job.
    _MEMORY_READINGS memory;
    _CODEC_LOG* codec_log = nullptr; // receives codec messages while a run sets up
    // The library's log handler as the owner found it; it gets the messages that are not
    // captured, and is the handler again whenever no job sets up.
    log_handler saved_log_handler = av_log_default_callback;
    // When non-zero: sent to the thread of every running job while a stop is pending, so
    // that a job blocked in a system call (a pipe nobody reads) gets out of it and ends (see
    // io_interrupt.h). The owner handles the signal, without SA_RESTART.
    int wake_signal = 0;
    // With a program: each job converts in a worker process of its own, started from it.
    _WORKER_LAUNCH worker;
    // The termination handler: called once on the worker thread as its very last action,
    // after the last step. It must not wait for the worker (the window posts a queued
    // signal and deletes the thread object from its own event loop).
    std::function<void()> on_finished;
};
