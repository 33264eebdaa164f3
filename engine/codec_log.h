#pragma once

// Capture of the media library's messages while a run opens its codecs and writes its
// headers. The log belongs to whoever owns the engine (the main window, the command-line
// tool, a test); the worker appends to it, a log window reads it, both under `lock`.

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

struct _CODEC_LOG {
    std::mutex lock;                // codec_log_lock
    std::vector<std::string> lines; // codec_log_lines; each keeps its final line feed
};

using log_handler = void (*)(void*, int, const char*, va_list);

// The library's log handler signature; appends whole lines to the active log.
void capture_codec_log(void* object, int level, const char* format, va_list args);

// Makes `capture_codec_log` the library's handler, appending to `log`.
void start_codec_log_capture(_CODEC_LOG* log);
// Puts `saved` back as the library's handler.
void restore_log_handler(log_handler saved);
