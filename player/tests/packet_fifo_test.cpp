/*
 * Checks the packet queue through its public calls: packets go in with put and come out with get,
 * and the counters are compared along the way. Outside the abort test everything runs on one
 * thread, so get is called without waiting and returns 1 for a packet or 0 when the queue is
 * empty.
 */
#include "packet_fifo.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The payload stays uninitialised and the duration 0, so tests compare sizes only and set a
// duration where it matters.
PacketPtr make_packet(int size) {
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), size), 0);
    return packet;
}

// A failed ASSERT leaves this helper only; the calling test goes on.
void put_sizes(PacketFifo& fifo, const std::vector<int>& sizes) {
    for (int size : sizes) {
        PacketPtr packet = make_packet(size);
        ASSERT_EQ(fifo.put(packet.get()), 0);
    }
}

} // namespace

TEST(PacketFifo, CountsPacketsAndBytesInOrder) {
    PacketFifo fifo;
    put_sizes(fifo, {10, 200, 3000});
    EXPECT_EQ(fifo.packet_count(), 3);
    EXPECT_EQ(fifo.byte_count(), 3210);
    PacketPtr out(av_packet_alloc());
    for (int expected : {10, 200, 3000}) {
        ASSERT_EQ(fifo.get(out.get(), false), 1);
        EXPECT_EQ(out->size, expected);
        // The same packet receives the next get, so its reference is released first.
        av_packet_unref(out.get());
    }
    EXPECT_EQ(fifo.get(out.get(), false), 0);
    EXPECT_EQ(fifo.byte_count(), 0);
}

TEST(PacketFifo, PutCopiesDataThatThePacketDoesNotOwn) {
    PacketFifo fifo;
    uint8_t reader_buffer[4] = {1, 2, 3, 4};
    PacketPtr borrowed(av_packet_alloc());
    // With no `buf` set, the packet merely points at the array on the stack.
    borrowed->data = reader_buffer;
    borrowed->size = 4;
    ASSERT_EQ(fifo.put(borrowed.get()), 0);
    reader_buffer[0] = 9;
    PacketPtr out(av_packet_alloc());
    ASSERT_EQ(fifo.get(out.get(), false), 1);
    EXPECT_EQ(out->data[0], 1);
}

TEST(PacketFifo, AbortWakesABlockedReaderAndFlushEmpties) {
    PacketFifo fifo;
    int result = 0;
    // The abort may come before or during the wait; get must return -1 either way. `result` is
    // read only after the join.
    std::thread reader([&] {
        PacketPtr out(av_packet_alloc());
        result = fifo.get(out.get(), true);
    });
    fifo.abort();
    reader.join();
    EXPECT_EQ(result, -1);
    put_sizes(fifo, {50, 60});
    fifo.flush();
    EXPECT_EQ(fifo.packet_count(), 0);
    EXPECT_EQ(fifo.byte_count(), 0);
    EXPECT_TRUE(fifo.stop_requested());
}

TEST(PacketFifo, TrimEmptyTailDropsOnlyTrailingSmallPacketsWithoutDuration) {
    struct Sized {
        int size;
        int64_t duration;
    };
    struct Case {
        std::vector<Sized> packets;
        std::vector<int> kept;
    };
    // Trimming works from the back and stops at the first packet of 100 bytes or more, or with a
    // duration: 99 goes, 100 stays, and so does a 20 ahead of the 500.
    const Case cases[] = {
        {{{500, 1}, {99, 0}, {20, 0}}, {500}},
        {{{500, 1}, {100, 0}}, {500, 100}},
        {{{20, 0}, {500, 1}, {10, 0}}, {20, 500}},
        {{{99, 0}}, {}},
        {{}, {}},
        // Silence in AAC takes a few bytes a packet: sound, not leftovers.
        {{{500, 1024}, {6, 1024}, {6, 1024}}, {500, 6, 6}},
        {{{6, 1024}, {10, 0}}, {6}},
    };
    for (const Case& c : cases) {
        PacketFifo fifo;
        for (const Sized& sized : c.packets) {
            PacketPtr packet = make_packet(sized.size);
            packet->duration = sized.duration;
            ASSERT_EQ(fifo.put(packet.get()), 0);
        }
        fifo.trim_empty_tail();
        std::vector<int> kept;
        PacketPtr out(av_packet_alloc());
        while (fifo.get(out.get(), false) == 1) {
            kept.push_back(out->size);
            av_packet_unref(out.get());
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(PacketFifo, EndOfStreamComesAfterThePacketsBeforeIt) {
    PacketFifo fifo;
    put_sizes(fifo, {50});
    fifo.put_end();
    // At 50 bytes without duration, the packet would be trimmed if it were last; the end marker
    // behind it keeps it.
    fifo.trim_empty_tail(); // the end stays where it is
    PacketPtr out(av_packet_alloc());
    ASSERT_EQ(fifo.get(out.get(), false), 1);
    EXPECT_EQ(out->size, 50);
    EXPECT_EQ(fifo.get(out.get(), false), PacketFifo::END_OF_STREAM);
    // The end is handed out once, then the queue is simply empty.
    EXPECT_EQ(fifo.get(out.get(), false), 0);
    EXPECT_EQ(fifo.byte_count(), 0);
}
