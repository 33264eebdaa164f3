#pragma once

// One job in a worker process of its own: what the converter hands the worker, the worker's
// run of the job with its reports on the channel to the converter, and the result figures
// that come back onto the converter's block.

#include "opt_block.h"
#include "worker_protocol.h"

#include <string>
#include <string_view>
#include <vector>

// What the converter hands a worker for one job.
struct _WORKER_JOB {
    _MESSAGE_FIELDS settings;                 // the owner's description of the block, by field name
    std::string source;                       // the worker makes the job again from it
    std::string source_streams;               // what job creation found in it (`source_streams`)
    std::string output;                       // the output name, for the worker's sandbox
    int pass = 0;                             // two-pass statistics files are written or read
    std::vector<std::string> protected_files; // the sources of the other rows
    int log_level = 0;                        // the library's log level of the converter
};

std::string encode_worker_job(const _WORKER_JOB& job);
std::optional<_WORKER_JOB> decode_worker_job(std::string_view body);

// The container format and the type and codec of each stream of a source's facts: a job
// made again from a file that no longer reads the same is refused as changed.
std::string source_streams(const AVFormatContext* facts);

// The figures of a run that the converter's block takes back.
_MESSAGE_FIELDS job_result_fields(const _JOB_BLOCK& job);
// False, leaving the block as it was, when the fields are not a result.
bool apply_job_result(_JOB_BLOCK* job, const _MESSAGE_FIELDS& fields);

// In the worker: converts the job made from `description` and reports on `channel` (a
// socket): the temporary output name once the file is open, progress, codec log lines,
// library messages, the statistics line, and last the result, the output closed. The
// converter's stop and pause messages, SIGINT and SIGTERM, and the end of the channel (the
// converter is gone) reach the run. `reader` is the channel's reader that took the job's
// description, with whatever came after it.
void run_worker_job(_JOB_BLOCK* job, const _WORKER_JOB& description, int channel,
                    TWorkerMessageReader& reader);
