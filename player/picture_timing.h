#pragma once

// How long each picture stays on screen.

namespace kivo::player {

struct PictureTiming {
    double prev_frame_pts = 0.0;
    double prev_frame_delay = 0.04;
};

// The time from the previous picture to this one; a repeat, a step back or a jump of a
// second or more keeps the previous delay. Remembers this picture for the next.
double nominal_picture_delay(PictureTiming& timing, double pts);

// The delay corrected toward the audio clock: `ahead` is the picture's time less the audio
// clock. A picture late by the threshold goes at once, one early by it waits twice as long;
// differences of 10 s or more are not corrected.
double synced_picture_delay(double delay, double ahead);

} // namespace kivo::player
