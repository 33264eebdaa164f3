#pragma once

// One conversion run of a job: output set-up, then transcoding set-up and the packet loop.
// Failures are result codes in the job's `error_code`; nothing here shows a window.

#include "codec_log.h"
#include "named_file.h"
#include "opt_block.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run needs from the thread that drives it.
struct _RUN_CONTROL {
    const std::atomic<uint8_t>* stop_request = nullptr;  // 1: end the run with code 30
    const std::atomic<uint8_t>* pause_request = nullptr; // 1: hold the loop in 100 ms steps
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

// A picture the container attaches to the sound (cover art): one picture with no rate of
// its own, converted as a still picture for the length of the sound.
inline bool is_cover_picture(const AVStream* stream) {
    return stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

// The files the job reads (the names its inputs were opened with).
std::vector<std::string> job_sources(const _JOB_BLOCK* job);

// Whether `output_name` is one of `files`, compared as files (device and inode), so another
// spelling or a link counts.
bool names_a_file_of(const char* output_name, const std::vector<std::string>& files);

// Builds entry 0 of `output_files`; `error_code` is 0 or one of 1 to 8 (or the
// output-is-source code) on return. An output that is the job's own source or one of
// `protected_files` (the sources of the other jobs in the list) is refused with the
// output-is-source code and the file is left alone. A start offset at or past the source's known
// end is refused too, before any file is touched.
void open_job_output(_JOB_BLOCK* job, const std::vector<const _NAMED_FILE*>& protected_files = {});

// Opens the codecs, writes the header, converts to the end (or a limit, or a stop) and
// writes the trailer. The output container stays in `output_files` for the caller to close.
void run_transcode(_JOB_BLOCK* job, const _RUN_CONTROL& control);
