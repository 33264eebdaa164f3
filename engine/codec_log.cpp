/*
 * Routes the media library's messages either into a job's block of lines or on to the earlier
 * handler. The thread-local capture decides which: start_codec_log_capture fills it,
 * capture_codec_log gathers message pieces in it, and append_codec_log_line stores the finished
 * line under the log's lock. A separate count of capturing threads decides when the process-wide
 * handler is installed and removed.
 */
#include "codec_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// What one thread is capturing: a job's set-up runs on one thread, so its pending line
// never mixes with another job's.
struct thread_capture {
    // Null while this thread does not capture.
    _CODEC_LOG* log = nullptr;
    std::size_t block = 0;
    std::string pending_line;
    bool at_line_start = true;
    std::vector<std::pair<const void*, std::string>> names; // the latest naming counts
};
thread_local thread_capture capture;

// The library's handler is process-wide: installed while any thread captures.
std::mutex install_lock;
int capturing_threads = 0;
// Atomic because capture_codec_log reads it on any thread without install_lock.
std::atomic<log_handler> forward_handler{av_log_default_callback};

// Longer messages are cut to fit by vsnprintf.
constexpr size_t SCRATCH_SIZE = 8192;

const std::string* object_name(const void* object) {
    // Newest first, so an address used again by a later object gets the later name.
    for (auto named = capture.names.rbegin(); named != capture.names.rend(); ++named)
        if (named->first == object)
            return &named->second;
    return nullptr;
}

} // namespace

std::size_t open_codec_log_block(_CODEC_LOG& log, std::string job_name) {
    std::lock_guard guard(log.lock);
    log.blocks.push_back({std::move(job_name), {}});
    return log.blocks.size() - 1;
}

void append_codec_log_line(_CODEC_LOG& log, std::size_t block, std::string line) {
    std::lock_guard guard(log.lock);
    // A clear removes the blocks while jobs may still hold their indexes, so the block is made
    // again.
    if (block >= log.blocks.size())
        log.blocks.resize(block + 1);
    log.blocks[block].lines.push_back(std::move(line));
}

void clear_codec_log(_CODEC_LOG& log) {
    std::lock_guard guard(log.lock);
    log.blocks.clear();
    ++log.generation;
}

std::vector<std::string> codec_log_lines(_CODEC_LOG& log) {
    std::lock_guard guard(log.lock);
    std::vector<std::string> lines;
    for (const _CODEC_LOG_BLOCK& block : log.blocks)
        lines.insert(lines.end(), block.lines.begin(), block.lines.end());
    return lines;
}

void capture_codec_log(void* object, int level, const char* format, va_list args) {
    if (!capture.log) {
        forward_handler.load()(object, level, format, args);
        return;
    }
    // Every level is kept.
    char scratch[SCRATCH_SIZE];
    if (capture.at_line_start) {
        capture.pending_line.clear();
        // By the library's convention, the first member of an object that logs is a pointer to its
        // AVClass.
        const AVClass* description = object ? *static_cast<AVClass**>(object) : nullptr;
        if (const std::string* name = object_name(object)) {
            capture.pending_line += "[" + *name + "] ";
        } else if (description && description->item_name) {
            std::snprintf(scratch, sizeof scratch, "[%s] ", description->item_name(object));
            capture.pending_line += scratch;
        }
    }
    // A message without a line feed leaves the line open, so "a" and then "b\n" are stored as one
    // line with one tag.
    capture.at_line_start = std::strchr(format, '\n') != nullptr;
    std::vsnprintf(scratch, sizeof scratch, format, args);
    capture.pending_line += scratch;
    if (capture.at_line_start)
        append_codec_log_line(*capture.log, capture.block, capture.pending_line);
}

void start_codec_log_capture(_CODEC_LOG* log, std::size_t block, log_handler saved) {
    // A thread that captures already only changes its target and is not counted twice.
    const bool was_capturing = capture.log != nullptr;
    capture.log = log;
    capture.block = block;
    capture.pending_line.clear();
    capture.at_line_start = true;
    capture.names.clear();
    if (was_capturing || !log)
        return;
    std::lock_guard guard(install_lock);
    if (capturing_threads++ == 0) {
        forward_handler = saved ? saved : av_log_default_callback;
        av_log_set_callback(capture_codec_log);
    }
}

void name_codec_log_object(const void* object, std::string name) {
    if (capture.log)
        capture.names.emplace_back(object, std::move(name));
}

void stop_codec_log_capture() {
    // Keeps a stop without a start from lowering the count.
    if (!capture.log)
        return;
    capture.log = nullptr;
    capture.names.clear();
    std::lock_guard guard(install_lock);
    if (--capturing_threads == 0)
        av_log_set_callback(forward_handler.load());
}
