#include "codec_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>

namespace {

// The library may log from its codec threads too, so the pending line is guarded.
std::mutex capture_lock;
_CODEC_LOG* active_log = nullptr;
std::string pending_line;
bool at_line_start = true;

constexpr size_t SCRATCH_SIZE = 8192;

} // namespace

void capture_codec_log(void* object, int /*level: every level is kept*/, const char* format,
                       va_list args) {
    char scratch[SCRATCH_SIZE];
    std::lock_guard guard(capture_lock);
    if (at_line_start) {
        pending_line.clear();
        const AVClass* description = object ? *static_cast<AVClass**>(object) : nullptr;
        if (description && description->item_name) {
            std::snprintf(scratch, sizeof scratch, "[%s @ %p]", description->item_name(object),
                          static_cast<const void*>(description));
            pending_line += scratch;
        }
    }
    at_line_start = std::strchr(format, '\n') != nullptr;
    std::vsnprintf(scratch, sizeof scratch, format, args);
    pending_line += scratch;
    if (at_line_start && active_log) {
        std::lock_guard log_guard(active_log->lock);
        active_log->lines.push_back(pending_line);
    }
}

void start_codec_log_capture(_CODEC_LOG* log) {
    {
        std::lock_guard guard(capture_lock);
        active_log = log;
        pending_line.clear();
        at_line_start = true;
    }
    av_log_set_callback(capture_codec_log);
}

void restore_log_handler(log_handler saved) {
    av_log_set_callback(saved ? saved : av_log_default_callback);
    std::lock_guard guard(capture_lock);
    active_log = nullptr;
}
