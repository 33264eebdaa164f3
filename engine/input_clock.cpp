/*
 * One mutex guards the loop's progress, its expected times and the moves not yet collected. The
 * loop publishes progress and times together; the decoder stage waits for the count, then reads.
 */
#include "input_clock.h"

#include "transcode_state.h"

InputClock::InputClock(std::size_t input_streams)
    : next_times_(input_streams, UNKNOWN_TIME), moves_(input_streams, 0) {}

void InputClock::loop_done(int64_t events_done, const std::vector<int64_t>& next_times) {
    {
        std::lock_guard guard(lock_);
        events_done_ = events_done;
        next_times_ = next_times;
    }
    changed_.notify_all();
}

void InputClock::loop_ended() {
    {
        std::lock_guard guard(lock_);
        loop_ended_ = true;
    }
    changed_.notify_all();
}

void InputClock::move(int input_stream, int64_t delta) {
    std::lock_guard guard(lock_);
    // Moves add up until the decoder stage collects them: 500 and then -200 leave 300.
    moves_[input_stream] += delta;
}

bool InputClock::wait_for_loop(int64_t events_read) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return loop_ended_ || events_done_ >= events_read; });
    return !loop_ended_;
}

int64_t InputClock::expected_time(int input_stream) {
    std::lock_guard guard(lock_);
    return next_times_[input_stream];
}

void InputClock::take_moves(std::vector<int64_t>& next_dts) {
    std::lock_guard guard(lock_);
    for (std::size_t s = 0; s < moves_.size(); ++s) {
        // An unknown time has nothing to shift; its move is still cleared below.
        if (next_dts[s] != UNKNOWN_TIME)
            next_dts[s] += moves_[s];
        moves_[s] = 0;
    }
}
