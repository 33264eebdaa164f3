#pragma once

// How long each picture stays on screen.

#include <optional>

struct PictureTiming {
    double prev_frame_pts = 0.0;
    double prev_frame_delay = 0.04;
    double next_due = 0.0; // wall-clock seconds: when the last scheduled picture is due
};

// The time from the previous picture to this one; a repeat, a step back or a jump of a
// second or more keeps the previous delay. Remembers this picture for the next.
double nominal_picture_delay(PictureTiming& timing, double pts);

// The delay corrected toward the audio clock: `ahead` is the picture's time less the audio
// clock. A picture late by the threshold goes at once, one early by it waits twice as long;
// differences of 10 s or more are not corrected.
double synced_picture_delay(double delay, double ahead);

// Schedules the picture at `pts` that follows the one on screen and returns when it is due:
// the one on screen stays for its own time, up to this picture's time stamp, corrected by
// how far ahead of the audio clock it came (`shown_ahead`, none when the audio is not the
// master). A schedule left well behind `now` (wall-clock seconds) by a stall, such as the
// end of the file before a seek, starts again from `now`.
double schedule_next_picture(PictureTiming& timing, double pts, std::optional<double> shown_ahead,
                             double now);
