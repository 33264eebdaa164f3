#pragma once

// Picture helpers of the transcoding loop that stand on their own.

extern "C" {
#include <libavutil/frame.h>
}

#include <array>

// Fills the pad bands around the inner picture of a planar 4:2:0 picture of `width` x
// `height` with the Y, U and V values; the chroma planes use halved sizes.
void fill_pad_bands(AVFrame* picture, const std::array<int, 3>& yuv, int pad_top, int pad_bottom,
                    int pad_left, int pad_right, int width, int height);

// The old line deinterlacer: even lines kept, odd lines rebuilt with a (-1 4 2 4 -1) / 8
// vertical filter. `output` must have the size and format of `input`; false for a format
// that is not planar 8-bit.
bool deinterlace_lines(const AVFrame* input, AVFrame* output);
