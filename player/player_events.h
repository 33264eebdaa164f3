#pragma once

// The events of one playback and its refresh timer, handled by that playback's event
// thread. The thread sleeps until an event is pushed or the refresh falls due: a player
// with nothing to show (paused, at the end of its file) wakes no thread at all.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

enum class PlayerEvent { allocate_overlay, refresh, quit, resize };

class PlayerEventQueue {
public:
    void push(PlayerEvent event);
    // A refresh after `milliseconds`, in place of one armed before.
    void arm_refresh(int milliseconds);
    // The next event, or a refresh once it falls due; blocks until then.
    PlayerEvent wait();

private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::deque<PlayerEvent> events_;
    std::optional<std::chrono::steady_clock::time_point> refresh_due_;
};
