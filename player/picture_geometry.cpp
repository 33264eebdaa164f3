/*
 * Tries the full height first and turns to the full width when the picture would be too wide.
 */
#include "picture_geometry.h"

#include <cmath>

PictureRect picture_rect(int area_width, int area_height, int picture_width, int picture_height,
                         AVRational sample_aspect) {
    float aspect = 0.0f;
    // For 720 by 576 pixels with a sample aspect of 16:15 this gives 768 / 576, or about 1.333.
    if (sample_aspect.num != 0 && sample_aspect.den != 0)
        aspect = static_cast<float>(av_q2d(sample_aspect)) * picture_width / picture_height;
    if (aspect <= 0.0f)
        aspect = static_cast<float>(picture_width) / picture_height;
    PictureRect rect;
    rect.h = area_height;
    rect.w = static_cast<int>(std::lround(rect.h * aspect)) & ~2;
    if (rect.w > area_width) {
        rect.w = area_width;
        rect.h = static_cast<int>(std::lround(rect.w / aspect)) & ~2;
    }
    rect.x = (area_width - rect.w) / 2;
    rect.y = (area_height - rect.h) / 2;
    return rect;
}
