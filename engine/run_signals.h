#pragma once

// The user's stop and pause of a run, the one part of the run's control that every stage and
// thread of it reads: the requests are set on the user-interface thread and polled here.

#include <atomic>
#include <cstdint>

struct _RUN_CONTROL;

struct _PAUSE_HOLD;

class RunSignals {
public:
    explicit RunSignals(const _RUN_CONTROL& control);

    // Whether the user has asked the run to stop, now.
    bool stop_requested() const;
    // Holds the caller while the run is paused; true when the run must stop.
    bool wait_while_paused() const;

private:
    const std::atomic<uint8_t>* stop_request_;
    const std::atomic<uint8_t>* pause_request_;
    _PAUSE_HOLD* pause_hold_;
};
