/*
 * Reduces a display matrix to a swap of the sides and two mirrorings, and copies a frame's planes
 * sample by sample so that the picture stands upright. The matrix comes from the stream's side
 * data or straight from a caller and ends as a PictureOrientation. orient_picture takes that value
 * and relies on can_orient having accepted the frame's format. Nothing is kept between calls.
 */
#include "picture_orientation.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstring>

PictureOrientation matrix_orientation(const int32_t matrix[9]) {
    // The library gives the angle counterclockwise; the turn that shows the picture goes
    // the other way.
    double turn = -std::round(av_display_rotation_get(matrix));
    // Brings the turn into 0 to 359: -90 gives floor(-0.2475) = -1 and becomes 270. A matrix
    // without an angle gives NaN, which fails each comparison below and ends in the unturned
    // default.
    turn -= 360 * std::floor(turn / 360 + 0.9 / 360);
    const auto near = [turn](double angle) { return std::fabs(turn - angle) < 1.0; };
    // The angle does not tell a turned picture from a mirrored one; the sign of an entry in the
    // matrix's second row does. A plain clockwise turn has matrix[3] < 0.
    if (near(90)) // clockwise, or mirrored about the main diagonal
        return matrix[3] > 0 ? PictureOrientation{true, false, false}
                             : PictureOrientation{true, false, true};
    if (near(270)) // counterclockwise, or mirrored about the other diagonal
        return matrix[3] < 0 ? PictureOrientation{true, true, true}
                             : PictureOrientation{true, true, false};
    if (near(180))
        return {false, matrix[0] < 0, matrix[4] < 0};
    if (near(0) || near(360))
        return {false, false, matrix[4] < 0};
    return {};
}

PictureOrientation stream_orientation(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {};
    int32_t matrix[9];
    // Side data is plain bytes, so it is copied rather than read through an int32_t pointer.
    std::memcpy(matrix, data, sizeof matrix);
    return matrix_orientation(matrix);
}

bool can_orient(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                             AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (descriptor->nb_components > 1 && !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR))
        return false;
    // Swapping the sides also swaps those of the chroma planes, which fits the same format only
    // with equal subsampling: 4:2:0 passes, 4:2:2 does not.
    if (descriptor->log2_chroma_w != descriptor->log2_chroma_h)
        return false;
    // One component a plane (no interleaved chroma), each in whole bytes.
    for (int c = 0; c < descriptor->nb_components; ++c) {
        const AVComponentDescriptor& component = descriptor->comp[c];
        if ((component.step != 1 && component.step != 2) || component.offset != 0 ||
            component.shift != 0)
            return false;
    }
    return av_pix_fmt_count_planes(format) == descriptor->nb_components;
}

void orient_picture(const AVFrame* input, AVFrame* output, PictureOrientation orientation) {
    const auto format = static_cast<AVPixelFormat>(input->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    for (int c = 0; c < descriptor->nb_components; ++c) {
        const int p = descriptor->comp[c].plane;
        const bool chroma = c == 1 || c == 2;
        const int shift = chroma ? descriptor->log2_chroma_w : 0;
        const ptrdiff_t bytes = descriptor->comp[c].step;
        // Sizes round up, so a 4:2:0 picture 5 pixels wide has 3 chroma columns.
        const int in_width = AV_CEIL_RSHIFT(input->width, shift);
        const int in_height = AV_CEIL_RSHIFT(input->height, shift);
        const int out_width = AV_CEIL_RSHIFT(output->width, shift);
        const int out_height = AV_CEIL_RSHIFT(output->height, shift);
        const ptrdiff_t in_line = input->linesize[p];
        // Moving along an upright row moves along a stored row, or down a stored column
        // when the sides swap; a mirrored direction runs backwards.
        const ptrdiff_t u_step = orientation.flip_x ? -bytes : bytes;
        const ptrdiff_t v_step = orientation.flip_y ? -in_line : in_line;
        const ptrdiff_t u_origin = orientation.flip_x ? (in_width - 1) * bytes : 0;
        const ptrdiff_t v_origin = orientation.flip_y ? (in_height - 1) * in_line : 0;
        // A clockwise turn (swap, flip_y) of a 4x2 plane with 1-byte samples and a line size of 4
        // starts at offset 4, moves by -4 along an output row and by 1 to the next row, so the
        // rows read offsets 4, 0, then 5, 1, and so on.
        const ptrdiff_t along_row = orientation.swap ? v_step : u_step;
        const ptrdiff_t next_row = orientation.swap ? u_step : v_step;
        const uint8_t* row_start = input->data[p] + u_origin + v_origin;
        for (int y = 0; y < out_height; ++y, row_start += next_row) {
            uint8_t* out = output->data[p] + static_cast<ptrdiff_t>(y) * output->linesize[p];
            const uint8_t* in = row_start;
            if (bytes == 1) {
                for (int x = 0; x < out_width; ++x, in += along_row)
                    out[x] = *in;
            } else {
                for (int x = 0; x < out_width; ++x, in += along_row)
                    std::memcpy(out + x * bytes, in, 2);
            }
        }
    }
}
