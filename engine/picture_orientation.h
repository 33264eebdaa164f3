#pragma once

// A source picture's orientation from its stream's display matrix (a phone's portrait clip
// is stored landscape and marked as turned), and the step that makes the picture upright,
// so that the output shows it so without a mark.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

// The upright picture's pixel (x, y) is the stored picture's (u, v) with (u, v) = (y, x)
// when `swap`, else (x, y), then mirrored in u by `flip_x` and in v by `flip_y`.
struct PictureOrientation {
    bool swap = false;
    bool flip_x = false;
    bool flip_y = false;

    bool upright() const { return !swap && !flip_x && !flip_y; }
};

// What the stream's display matrix asks for: turns of 90, 180 and 270 degrees and the
// mirrorings. Another angle, or none, leaves the picture as stored.
PictureOrientation stream_orientation(const AVStream* stream);
// The same from a display matrix (nine 16.16 and 2.30 fixed-point values).
PictureOrientation matrix_orientation(const int32_t matrix[9]);

// Whether the picture's format can be turned as it is: planar, whole bytes of 8 or 16 bits,
// its chroma subsampled alike in both directions.
bool can_orient(AVPixelFormat format);
// Writes the upright picture of `input` into `output`, which has its format and the upright
// size (the sides swapped when `swap`).
void orient_picture(const AVFrame* input, AVFrame* output, PictureOrientation orientation);
