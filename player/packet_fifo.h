#pragma once

// A queue of demultiplexed packets between the input thread and one decoder, counted in
// packets and payload bytes so that the reader can bound its read-ahead.

#include "ffmpeg_ptr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class PacketFifo {
public:
    // What get hands over besides a packet (1), nothing (0) or the abort (-1): the end of
    // the stream, after which a decoder gives out the pictures or sound it still holds.
    static constexpr int END_OF_STREAM = 2;

    PacketFifo() = default;
    PacketFifo(const PacketFifo&) = delete;
    PacketFifo& operator=(const PacketFifo&) = delete;
    ~PacketFifo() { flush(); }

    // Takes the packet's data (made its own when it points into a reader's buffer);
    // -1 when that fails.
    int put(AVPacket* packet);
    // Queues the end of the stream behind the packets already there.
    void put_end();
    // 1 with a packet handed over, END_OF_STREAM, 0 when empty and not blocking, -1 once
    // aborted.
    int get(AVPacket* packet, bool block);
    // Wakes every waiting reader; from now on get answers -1.
    void abort();
    void flush();
    // Drops packets under 100 bytes that hold no time (no duration) from the tail: left
    // over at the end of some files. Small packets with a duration are sound or pictures
    // (silence in AAC takes a few bytes) and stay.
    void trim_empty_tail();

    int packet_count() const; // entries waiting, the end of the stream included
    int byte_count() const;
    bool stop_requested() const;

private:
    mutable std::mutex lock_;
    std::condition_variable cond_;
    std::deque<PacketPtr> packets_; // a null entry is the end of the stream
    int byte_count_ = 0;
    bool stop_requested_ = false;
};
