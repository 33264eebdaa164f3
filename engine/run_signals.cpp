#include "run_signals.h"

#include "transcoder.h"

#include <chrono>
#include <thread>

namespace {

bool requested(const std::atomic<uint8_t>* flag) {
    return flag && flag->load(std::memory_order_relaxed) == 1;
}

// Counted among the held runs for as long as it lives.
class held_run {
public:
    explicit held_run(std::atomic<int>* count) : count_(count) {
        if (count_)
            ++*count_;
    }
    ~held_run() {
        if (count_)
            --*count_;
    }
    held_run(const held_run&) = delete;
    held_run& operator=(const held_run&) = delete;

private:
    std::atomic<int>* count_;
};

} // namespace

RunSignals::RunSignals(const _RUN_CONTROL& control)
    : stop_request_(control.stop_request), pause_request_(control.pause_request),
      held_runs_(control.held_runs) {}

bool RunSignals::stop_requested() const {
    return requested(stop_request_);
}

bool RunSignals::wait_while_paused() const {
    if (requested(pause_request_) && !requested(stop_request_)) {
        const held_run held(held_runs_);
        while (requested(pause_request_) && !requested(stop_request_))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return requested(stop_request_);
}
