/*
 * Hands pushed events in order to the waiting thread and mixes in one timed refresh, both guarded
 * by the same lock and condition variable.
 */
#include "player_events.h"

void PlayerEventQueue::push(PlayerEvent event) {
    {
        std::lock_guard guard(lock_);
        events_.push_back(event);
    }
    cond_.notify_one();
}

void PlayerEventQueue::arm_refresh(int milliseconds) {
    {
        std::lock_guard guard(lock_);
        refresh_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }
    cond_.notify_one();
}

PlayerEvent PlayerEventQueue::wait() {
    std::unique_lock guard(lock_);
    for (;;) {
        // Pushed events go first; a due refresh waits until the queue is empty.
        if (!events_.empty()) {
            const PlayerEvent event = events_.front();
            events_.pop_front();
            return event;
        }
        if (refresh_due_ && std::chrono::steady_clock::now() >= *refresh_due_) {
            // Cleared, so each arming gives at most one refresh.
            refresh_due_.reset();
            return PlayerEvent::refresh;
        }
        if (refresh_due_)
            cond_.wait_until(guard, *refresh_due_);
        else
            cond_.wait(guard);
    }
}
