#include "input_clock.h"
#include "transcode_state.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// A move reaches the decoding times the decoder stage knows, once; an unknown time stays
// unknown, for it is then read from what the loop expects.
TEST(InputClock, MovesReachTheKnownDecodingTimesOnce) {
    InputClock clock(3);
    clock.move(0, 5000);
    clock.move(1, 7000);
    clock.move(0, -1000);
    std::vector<int64_t> next_dts = {100, UNKNOWN_TIME, 0};
    clock.take_moves(next_dts);
    EXPECT_EQ(next_dts, (std::vector<int64_t>{4100, UNKNOWN_TIME, 0}));
    clock.take_moves(next_dts);
    EXPECT_EQ(next_dts, (std::vector<int64_t>{4100, UNKNOWN_TIME, 0}));
}

TEST(InputClock, TheExpectedTimesAreThoseOfTheLoopsLastReport) {
    InputClock clock(2);
    EXPECT_EQ(clock.expected_time(1), UNKNOWN_TIME);
    clock.loop_done(3, {10, 20});
    clock.loop_done(4, {11, 21});
    EXPECT_EQ(clock.expected_time(0), 11);
    EXPECT_EQ(clock.expected_time(1), 21);
}

// The decoder stage waits until the loop is done with what it read, and never after the
// loop has ended.
TEST(InputClock, AWaitEndsWhenTheLoopCatchesUpOrEnds) {
    const struct {
        const char* name;
        bool ends;
    } cases[] = {{"catches up", false}, {"ends", true}};
    for (const auto& c : cases) {
        InputClock clock(1);
        clock.loop_done(2, {0});
        EXPECT_TRUE(clock.wait_for_loop(2)) << c.name; // done already
        bool caught_up = c.ends;                       // the opposite of what the wait must say
        std::thread reader([&] { caught_up = clock.wait_for_loop(5); });
        if (c.ends)
            clock.loop_ended();
        else
            clock.loop_done(5, {0});
        reader.join();
        EXPECT_EQ(caught_up, !c.ends) << c.name;
        EXPECT_EQ(clock.wait_for_loop(5), !c.ends) << c.name;
    }
}

} // namespace
