#pragma once

// Capture of the media library's messages while a run opens its codecs and writes its
// headers. The log belongs to whoever owns the engine (the main window, the command-line
// tool, a test); the workers append to it, a log window reads it, both under `lock`.
// Several jobs may set up at once: each job has its own block of lines, and a message goes
// to the block of the thread that logs it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The lines of one job, in the order it logged them.
struct _CODEC_LOG_BLOCK {
    std::string job_name;           // tags each line in the log window; may be empty
    std::vector<std::string> lines; // each keeps its final line feed
};

struct _CODEC_LOG {
    std::mutex lock;                      // codec_log_lock
    std::vector<_CODEC_LOG_BLOCK> blocks; // codec_log_lines, one block per job, in job order
    uint64_t generation = 0;              // counts the clears, so a reader notices one
};

// These take the log's lock.
// Adds a block for a job and returns its index.
std::size_t open_codec_log_block(_CODEC_LOG& log, std::string job_name);
// Appends a whole line to a block (made, untagged, when it does not exist yet).
void append_codec_log_line(_CODEC_LOG& log, std::size_t block, std::string line);
void clear_codec_log(_CODEC_LOG& log);
// Every line, block after block.
std::vector<std::string> codec_log_lines(_CODEC_LOG& log);

using log_handler = void (*)(void*, int, const char*, va_list);

// The library's log handler signature. On a thread that captures, appends whole lines to
// its block, each tagged with the name given to the object that logs it (its class's name
// when it has none); messages of any other thread go on to the handler saved at the first
// start.
void capture_codec_log(void* object, int level, const char* format, va_list args);

// Until it stops capturing, the calling thread's lines logged by `object` (a codec's
// context, say) are tagged with `name`, so that two objects of one kind are told apart
// ("video encoder libx264 #0").
void name_codec_log_object(const void* object, std::string name);

// The calling thread's messages go to `block` of `log` until it stops capturing. The first
// capture of the process makes `capture_codec_log` the library's handler; when the last one
// stops, `saved` is the handler again.
void start_codec_log_capture(_CODEC_LOG* log, std::size_t block, log_handler saved);
void stop_codec_log_capture();
