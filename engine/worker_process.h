#pragma once

// The converter's side of a job in a worker process: the worker program is started for the
// job, gets its description, and its reports come back onto the converter's block and
// through the run's callbacks as an in-process run gives them. A worker that dies, or ends
// without a result, fails its job with the way it ended, and leaves no temporary output. A
// stopped worker that has not ended a few seconds later is killed.

#include "codec_log.h"
#include "opt_block.h"
#include "transcoder.h"
#include "worker_job.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

// How the converter starts its workers (converter_owner.h). Without a program every job runs
// in the converter's own process.
struct _WORKER_LAUNCH {
    std::string program;
    // The settings of the job's block by field name, from which the worker makes the job
    // again; called in a synchronised step.
    std::function<_MESSAGE_FIELDS(const _JOB_BLOCK& job)> describe_job;
    // How long a stopped worker may take to finish its output before it is killed.
    std::chrono::milliseconds stop_grace{5000};
};

// What one worker run needs from the thread that drives it.
struct _WORKER_RUN {
    std::string program;
    _WORKER_JOB description;
    const std::atomic<uint8_t>* stop_request = nullptr;
    const std::atomic<uint8_t>* pause_request = nullptr;
    _PAUSE_HOLD* pause_hold = nullptr; // as the worker's run reports it; may be null
    std::chrono::milliseconds stop_grace{5000};
    // As `_RUN_CONTROL`'s (transcoder.h).
    std::function<void(const char* status_text)> show_progress;
    std::function<void(const char* line)> show_statistics;
    _CODEC_LOG* codec_log = nullptr;
    std::size_t codec_log_block = 0;
    log_handler saved_log_handler = nullptr; // the worker's uncaptured library messages
};

// Runs the job in a worker started from `run.program` and waits until the worker has ended;
// the block gets the result (`error_code` and the figures of `job_result_fields`).
void run_worker_process(_JOB_BLOCK* job, const _WORKER_RUN& run);

// The worker program: `kivo-worker` beside the running program, else where an installation
// puts it; empty when there is none.
std::string find_worker_program();
