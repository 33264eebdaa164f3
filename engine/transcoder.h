#pragma once

// One conversion run of a job, once its output is open (output_setup.h): transcoding
// set-up, the packet loop, the flush and the trailers, with the scheduler of the run's
// stages (scheduler.h) made here, once set-up has opened the codecs. Failures are result
// codes in the job's `error_code`; nothing here shows a window.

#include "codec_log.h"
#include "opt_block.h"

#include <atomic>
#include <cstdint>
#include <functional>

// How a run tells the thread that drives it that a pause has taken effect: `held` while the
// loop waits for the pause to end (it writes nothing meanwhile), `looks` counts each look at
// the request that kept it waiting, one per step.
struct _PAUSE_HOLD {
    std::atomic<bool> held{false};
    std::atomic<uint64_t> looks{0};
    // Called on the loop's thread after each change of the two; a worker reports them so.
    std::function<void(const _PAUSE_HOLD&)> changed;
};

// What a run needs from the thread that drives it.
struct _RUN_CONTROL {
    const std::atomic<uint8_t>* stop_request = nullptr;  // 1: end the run with code 30
    const std::atomic<uint8_t>* pause_request = nullptr; // 1: hold the loop in 100 ms steps
    _PAUSE_HOLD* pause_hold = nullptr;                   // kept while a pause holds; may be null
    // Receives each progress line after `progress_seconds` is written; shows it on the
    // user-interface thread and returns once it has been shown. May be empty.
    std::function<void(const char* status_text)> show_progress;
    // Receives the final statistics line of the run; empty: standard error.
    std::function<void(const char* line)> show_statistics;
    _CODEC_LOG* codec_log = nullptr;         // where codec messages go during set-up; null: none
    std::size_t codec_log_block = 0;         // the job's block of `codec_log`
    log_handler saved_log_handler = nullptr; // gets the messages of threads that do not capture
    // With a thread count other than 1 the run's stages work side by side on threads of their
    // own; false keeps the whole run on the caller's thread (the same file, for comparison).
    bool overlap_stages = true;
};

// Opens the codecs, writes the header, converts to the end (or a limit, or a stop) and
// writes the trailer. The output container stays in `output_files` for the caller to close.
void run_transcode(_JOB_BLOCK* job, const _RUN_CONTROL& control);
