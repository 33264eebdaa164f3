#include "picture_timing.h"

#include <cmath>

namespace {
// Pictures less than their own duration (at least 10 ms) off the sound are in step.
constexpr double SYNC_THRESHOLD = 0.01;
// A difference of 10 s or more is a jump in the time stamps, not drift: mended picture by
// picture, it would stop or race the video for as long.
constexpr double NO_SYNC_LIMIT = 10.0;
// Pictures this far behind their schedule were held up (the end of the file, a seek, a slow
// read): catching the schedule up would race them through the next seconds.
constexpr double STALLED_SCHEDULE = 0.1;
} // namespace

double nominal_picture_delay(PictureTiming& timing, double pts) {
    double delay = pts - timing.prev_frame_pts;
    if (delay <= 0.0 || delay >= 1.0)
        delay = timing.prev_frame_delay;
    timing.prev_frame_delay = delay;
    timing.prev_frame_pts = pts;
    return delay;
}

double synced_picture_delay(double delay, double ahead) {
    const double threshold = delay > SYNC_THRESHOLD ? delay : SYNC_THRESHOLD;
    if (std::fabs(ahead) >= NO_SYNC_LIMIT)
        return delay;
    if (ahead <= -threshold)
        return 0.0;
    if (ahead >= threshold)
        return 2.0 * delay;
    return delay;
}

double schedule_next_picture(PictureTiming& timing, double pts, std::optional<double> shown_ahead,
                             double now) {
    double delay = nominal_picture_delay(timing, pts);
    if (shown_ahead)
        delay = synced_picture_delay(delay, *shown_ahead);
    timing.next_due += delay;
    if (now - timing.next_due > STALLED_SCHEDULE)
        timing.next_due = now;
    return timing.next_due;
}
