#include "picture_timing.h"

#include <gtest/gtest.h>

using namespace kivo::player;

TEST(PictureTiming, NominalDelayFollowsTimeStampsAndKeepsTheLastOnJumps) {
    struct Step {
        double pts;
        double expected;
    };
    PictureTiming timing{0.0, 0.04};
    const Step steps[] = {
        {0.05, 0.05}, // time since the previous picture
        {0.05, 0.05}, // same time again: the previous delay
        {0.02, 0.05}, // backward
        {1.50, 0.05}, // a jump of a second or more
        {1.60, 0.10},
    };
    for (const Step& step : steps)
        EXPECT_NEAR(nominal_picture_delay(timing, step.pts), step.expected, 1e-9) << step.pts;
}

TEST(PictureTiming, SyncedDelayCorrectsTowardTheAudioClockWithinTenSeconds) {
    struct Case {
        double delay;
        double ahead;
        double expected;
    };
    const Case cases[] = {
        {0.04, 0.0, 0.04},   {0.04, -0.04, 0.0},    {0.04, -0.039, 0.04}, {0.04, 0.04, 0.08},
        {0.005, 0.01, 0.01}, {0.005, 0.009, 0.005}, // the threshold is at least 0.01 s
        {0.04, -9.9, 0.0},   {0.04, -10.0, 0.04},   {0.04, 12.0, 0.04},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(synced_picture_delay(c.delay, c.ahead), c.expected)
            << c.delay << " " << c.ahead;
}
