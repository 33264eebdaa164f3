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
    : stop_request_(control.stop_request), pause_request_(control.pause_request),
      pause_hold_(control.pause_hold) {}

bool RunSignals::stop_requested() const {
    return requested(stop_request_);
}

// Only the run's thread writes the output: from `held` on nothing more is written until the
// run lets go, so the owner may take `held` as the pause's acknowledgement.
bool RunSignals::wait_while_paused() const {
    if (!requested(pause_request_) || requested(stop_request_))
        return requested(stop_request_);
    const auto note = [this](bool held, uint64_t more_looks) {
        if (!pause_hold_)
            return;
        pause_hold_->held = held;
        pause_hold_->looks += more_looks;
        if (pause_hold_->changed)
            pause_hold_->changed(*pause_hold_);
    };
    note(true, 0);
    while (requested(pause_request_) && !requested(stop_request_)) {
        note(true, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    note(false, 0);
    return requested(stop_request_);
}
