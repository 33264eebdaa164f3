#pragma once

// The one way two stages of a run hand each other work: a small bounded queue, safe
// between threads, that its producer closes at the end of its stream and either side may
// stop. Closed, the consumer still takes what is queued and then sees the end; stopped,
// both sides return at once and nothing more goes through. Run on one thread, the same
// queue only holds the items between a stage's two steps.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Room counted in items.
template <typename T> class ItemRoom {
public:
    explicit ItemRoom(std::size_t capacity = 1) : capacity_(capacity) {}
    bool has_room() const { return items_ < capacity_; }
    void added(const T&) { ++items_; }
    void removed(const T&) { --items_; }

private:
    std::size_t capacity_;
    std::size_t items_ = 0;
};

template <typename T, typename Room = ItemRoom<T>> class StageQueue {
public:
    explicit StageQueue(Room room = Room{}) : room_(std::move(room)) {}
    StageQueue(const StageQueue&) = delete;
    StageQueue& operator=(const StageQueue&) = delete;

    // Waits until the queue has room; false once it is closed or stopped.
    bool wait_for_room() {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return closed_ || stopped_ || room_.has_room(); });
        return !closed_ && !stopped_;
    }

    // Waits for room and queues the item; false, the item left with the caller, once the
    // queue is closed or stopped.
    bool push(T& item) {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return closed_ || stopped_ || room_.has_room(); });
        if (closed_ || stopped_)
            return false;
        room_.added(item);
        items_.push_back(std::move(item));
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // The oldest item, once there is one; none at the end of the stream or once stopped.
    std::optional<T> pop() {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return stopped_ || closed_ || !items_.empty(); });
        return take_front(lock);
    }

    // The oldest item if one is queued, without waiting.
    std::optional<T> try_pop() {
        std::unique_lock lock(lock_);
        return take_front(lock);
    }

    // The producer's end of the stream.
    void close() {
        {
            std::lock_guard guard(lock_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    // Wakes whoever waits on either side; nothing more is pushed or popped.
    void stop() {
        {
            std::lock_guard guard(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    // What was queued and never taken, oldest first; for the end of a run, once stopped.
    std::vector<T> take_rest() {
        std::lock_guard guard(lock_);
        std::vector<T> rest;
        for (T& item : items_) {
            room_.removed(item);
            rest.push_back(std::move(item));
        }
        items_.clear();
        return rest;
    }

private:
    std::optional<T> take_front(std::unique_lock<std::mutex>& lock) {
        if (stopped_ || items_.empty())
            return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        room_.removed(*item);
        lock.unlock();
        changed_.notify_all();
        return item;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    Room room_;
    std::deque<T> items_;
    bool closed_ = false;
    bool stopped_ = false;
};
