#include "queue_figures.h"

#include <gtest/gtest.h>

namespace {

TEST(QueueFigures, TimeLeftFollowsTheRateSoFarOnceAFewSecondsAreWorked) {
    const struct {
        _WORK_FIGURES work;
        std::optional<double> left;
    } cases[] = {
        {{2.9, 10, 100}, std::nullopt}, // too early to tell
        {{3, 0, 100}, std::nullopt},    // nothing converted yet
        {{60, 10, 0}, std::nullopt},    // no duration known
        {{3, 10, 100}, 27.0},           // 10/3 s of media per second, 90 s of media to go
        {{10, 50, 50}, 0.0},
        {{10, 60, 50}, 0.0}, // the output ran past the source's known duration
    };
    for (const auto& c : cases) {
        const std::optional<double> left = c.work.seconds_left();
        ASSERT_EQ(left.has_value(), c.left.has_value()) << c.work.work_seconds;
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

TEST(QueueFigures, TheQueueTakesAtLeastAsLongAsEachRunningJob) {
    const struct {
        _WORK_FIGURES queue;
        std::vector<_WORK_FIGURES> running;
        std::optional<double> left;
    } cases[] = {
        {{10, 100, 200}, {{10, 50, 60}}, 10.0},                // the queue's rate holds
        {{10, 150, 200}, {{10, 10, 100}, {10, 40, 50}}, 90.0}, // the slow job holds it
        {{10, 100, 150}, {{2, 10, 100}}, 5.0},                 // the job's rate is not known yet
        {{2, 150, 200}, {{2, 10, 100}}, std::nullopt},
    };
    for (const auto& c : cases) {
        _QUEUE_FIGURES figures;
        figures.work = c.queue;
        for (const _WORK_FIGURES& work : c.running)
            figures.running_jobs.push_back({nullptr, work});
        const std::optional<double> left = figures.seconds_left();
        ASSERT_EQ(left.has_value(), c.left.has_value()) << c.queue.media_done;
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

} // namespace
