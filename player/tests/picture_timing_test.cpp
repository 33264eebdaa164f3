#include "picture_timing.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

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

TEST(PictureTiming, AScheduleLeftBehindByAStallStartsAgainFromNow) {
    struct Step {
        double pts;
        double now; // when the picture before it was shown
        double due;
    };
    PictureTiming timing{0.0, 0.04, 10.0};
    const Step steps[] = {
        {0.04, 10.0, 10.04},  {0.08, 10.04, 10.08},
        {5.00, 13.08, 13.08},                       // 3 s at the end of the file, then a seek back
        {5.04, 13.08, 13.12}, {5.08, 13.17, 13.16}, // a little late: the schedule holds
        {5.12, 13.42, 13.42},                       // held up for longer
    };
    for (const Step& step : steps)
        EXPECT_NEAR(schedule_next_picture(timing, step.pts, std::nullopt, step.now), step.due, 1e-9)
            << step.pts;
}

namespace {

// 25 pictures a second up to 0.48 s, 5 a second up to 2.4 s, then 25 a second again.
std::vector<double> variable_rate_stamps() {
    std::vector<double> stamps;
    for (int i = 0; i <= 12; ++i)
        stamps.push_back(i * 0.04);
    for (int i = 3; i <= 12; ++i)
        stamps.push_back(i * 0.2);
    for (int i = 1; i <= 10; ++i)
        stamps.push_back(2.4 + i * 0.04);
    return stamps;
}

// Shows each picture the moment it is due; how far ahead of its sound each came. The sound
// starts with the first picture and runs `audio_rate` times as fast as the wall clock; without
// a rate the pictures run on their own (the audio is not the master) and are measured against
// sound that keeps time.
std::vector<double> aheads_when_shown(const std::vector<double>& stamps,
                                      std::optional<double> audio_rate) {
    PictureTiming timing{0.0, 0.04, 10.0};
    std::vector<double> aheads;
    double first_due = 0.0;
    double shown_ahead = 0.0;
    double now = timing.next_due;
    for (const double pts : stamps) {
        const double due = schedule_next_picture(
            timing, pts, audio_rate ? std::optional(shown_ahead) : std::nullopt, now);
        now = due;
        if (aheads.empty())
            first_due = due;
        shown_ahead = pts - (stamps.front() + (due - first_due) * audio_rate.value_or(1.0));
        aheads.push_back(shown_ahead);
    }
    return aheads;
}

} // namespace

TEST(PictureTiming, PicturesOfAVariableRateFileComeWithTheirSound) {
    struct Case {
        std::optional<double> audio_rate;
        double within; // seconds either side of the sound
    };
    // Each picture stays for its own time. A sound device that runs slow or fast, as a busy
    // machine's can, is followed within a 5 fps picture's time and the drift over it; back at
    // 25 fps the pictures are in step again.
    for (const Case c :
         {Case{std::nullopt, 1e-9}, Case{1.0, 1e-9}, Case{0.9, 0.21}, Case{1.1, 0.21}}) {
        const std::string name = c.audio_rate ? std::to_string(*c.audio_rate) : "none";
        const std::vector<double> stamps = variable_rate_stamps();
        const std::vector<double> aheads = aheads_when_shown(stamps, c.audio_rate);
        for (size_t i = 0; i < stamps.size(); ++i)
            EXPECT_LE(std::fabs(aheads[i]), c.within)
                << "audio rate " << name << ", picture " << stamps[i];
        EXPECT_LE(std::fabs(aheads.back()), 0.04 + 1e-9) << "audio rate " << name;
    }
}
