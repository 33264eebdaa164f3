#pragma once

// What the converter thread tells its owner of the queue as a whole and of each running job:
// the results so far, the media time done and to do, and the time worked on it, from which
// the time left follows.

#include <optional>
#include <vector>

struct _JOB_BLOCK;

// Work measured in media time and in the time spent on it.
struct _WORK_FIGURES {
    double work_seconds = 0; // wall time worked on it, the time it stood paused left out
    double media_done = 0;   // seconds of media converted
    double media_total = 0;  // seconds of media to convert; 0 when unknown

    // The time still needed at the rate so far; none before a few seconds of work have
    // converted some media, or when the media time to convert is unknown.
    std::optional<double> seconds_left() const;
};

// No estimate is given before this much work: the first seconds of a run (opening, the
// encoders' start) say little of its rate.
inline constexpr double TIME_LEFT_MIN_WORK_SECONDS = 3.0;

struct _RUNNING_JOB_FIGURES {
    const _JOB_BLOCK* job = nullptr;
    _WORK_FIGURES work;
};

struct _QUEUE_FIGURES {
    int converted = 0; // jobs of this run that have finished with success
    int failed = 0;    // ... with a failure
    int stopped = 0;   // ... stopped by the user (result 30)
    int running = 0;
    int waiting = 0;            // checked rows the queue has still to reach
    double share_done = 0;      // 0 to 1: by media time, or by jobs when no duration is known
    double elapsed_seconds = 0; // wall time since the queue started, pauses included
    _WORK_FIGURES work;         // every job done, running and waiting
    std::vector<_RUNNING_JOB_FIGURES> running_jobs; // in the order they started

    // The queue's time left at its rate so far, but never less than a running job's own:
    // a quick job beside a slow one speeds up the rate, not the slow job.
    std::optional<double> seconds_left() const;
};
