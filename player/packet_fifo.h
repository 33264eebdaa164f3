#pragma once

// A queue of demultiplexed packets between the input thread and one decoder, counted in
// packets and payload bytes so that the reader can bound its read-ahead.

#include "ffmpeg_ptr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kivo::player {

class PacketFifo {
public:
    PacketFifo() = default;
    PacketFifo(const PacketFifo&) = delete;
    PacketFifo& operator=(const PacketFifo&) = delete;
    ~PacketFifo() { flush(); }

    // Takes the packet's data (made its own when it points into a reader's buffer);
    // -1 when that fails.
    int put(AVPacket* packet);
    // 1 with a packet handed over, 0 when empty and not blocking, -1 once aborted.
    int get(AVPacket* packet, bool block);
    // Wakes every waiting reader; from now on get answers -1.
    void abort();
    void flush();
    // Drops packets under 100 bytes from the tail (left over at the end of some files).
    void trim_small_tail();

    int packet_count() const;
    int byte_count() const;
    bool stop_requested() const;

private:
    mutable std::mutex lock_;
    std::condition_variable cond_;
    std::deque<PacketPtr> packets_;
    int byte_count_ = 0;
    bool stop_requested_ = false;
};

} // namespace kivo::player
