#include "run_signals.h"

#include "transcoder.h"

#include <chrono>
#include <thread>

namespace {

bool requested(const std::atomic<uint8_t>* flag) {
    return flag && flag->load(std::memory_order_relaxed) == 1;
}

} // namespace

RunSignals::RunSignals(const _RUN_CONTROL& control)
    : stop_request_(control.stop_request), pause_request_(control.pause_request) {}

bool RunSignals::stop_requested() const {
    return requested(stop_request_);
}

bool RunSignals::wait_while_paused() const {
    while (requested(pause_request_) && !requested(stop_request_))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return requested(stop_request_);
}
