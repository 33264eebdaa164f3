/*
 * Estimates the remaining time from the rate so far, for one job or a whole queue.
 */
#include "queue_figures.h"

#include <algorithm>

std::optional<double> _WORK_FIGURES::seconds_left() const {
    if (work_seconds < TIME_LEFT_MIN_WORK_SECONDS || media_done <= 0 || media_total <= 0)
        return std::nullopt;
    // 60 of 300 media seconds converted in 20 seconds of work give a rate of 3 and 80 seconds
    // left.
    const double rate = media_done / work_seconds;
    return std::max(0.0, media_total - media_done) / rate;
}

std::optional<double> _QUEUE_FIGURES::seconds_left() const {
    std::optional<double> left = work.seconds_left();
    for (const _RUNNING_JOB_FIGURES& running : running_jobs)
        if (const std::optional<double> job_left = running.work.seconds_left())
            left = std::max(left.value_or(0.0), *job_left);
    return left;
}
