/*
 * Passes packets between threads in order, with one mutex guarding the queue, byte count and abort
 * flag. A null entry travels in line as the end of the stream.
 */
#include "packet_fifo.h"

namespace {
constexpr int SMALL_PACKET_BYTES = 100;
}

int PacketFifo::put(AVPacket* packet) {
    if (av_packet_make_refcounted(packet) < 0)
        return -1;
    PacketPtr entry(av_packet_alloc());
    if (!entry)
        return -1;
    // On success the caller's packet is left blank; on the failures above it still holds its data.
    av_packet_move_ref(entry.get(), packet);
    {
        std::lock_guard guard(lock_);
        byte_count_ += entry->size;
        packets_.push_back(std::move(entry));
    }
    cond_.notify_one();
    return 0;
}

void PacketFifo::put_end() {
    {
        std::lock_guard guard(lock_);
        packets_.emplace_back();
    }
    cond_.notify_one();
}

int PacketFifo::get(AVPacket* packet, bool block) {
    std::unique_lock guard(lock_);
    for (;;) {
        // Tested before the queue, so an abort also withholds packets still waiting.
        if (stop_requested_)
            return -1;
        if (!packets_.empty()) {
            PacketPtr entry = std::move(packets_.front());
            packets_.pop_front();
            if (!entry)
                return END_OF_STREAM;
            // Must come before the move, which resets the entry's size.
            byte_count_ -= entry->size;
            av_packet_move_ref(packet, entry.get());
            return 1;
        }
        if (!block)
            return 0;
        cond_.wait(guard);
    }
}

void PacketFifo::abort() {
    {
        std::lock_guard guard(lock_);
        stop_requested_ = true;
    }
    cond_.notify_all();
}

void PacketFifo::flush() {
    std::lock_guard guard(lock_);
    packets_.clear();
    byte_count_ = 0;
}

void PacketFifo::trim_empty_tail() {
    std::lock_guard guard(lock_);
    // An end marker at the tail stops the trimming at once. Untimed packets of 4000, 6 and 40
    // bytes leave only the first.
    while (!packets_.empty() && packets_.back() && packets_.back()->size < SMALL_PACKET_BYTES &&
           packets_.back()->duration <= 0) {
        byte_count_ -= packets_.back()->size;
        packets_.pop_back();
    }
}

int PacketFifo::packet_count() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(packets_.size());
}

int PacketFifo::byte_count() const {
    std::lock_guard guard(lock_);
    return byte_count_;
}

bool PacketFifo::stop_requested() const {
    std::lock_guard guard(lock_);
    return stop_requested_;
}
