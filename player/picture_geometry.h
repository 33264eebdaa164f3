#pragma once

// Where a picture goes in the display area: as large as fits at its display aspect, centred.

extern "C" {
#include <libavutil/rational.h>
}

struct PictureRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PictureRect&) const = default;
};

PictureRect picture_rect(int area_width, int area_height, int picture_width, int picture_height,
                         AVRational sample_aspect);
