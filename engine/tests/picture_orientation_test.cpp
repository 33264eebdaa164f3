// The turn and mirroring a display matrix asks for, applied to a small marked picture.

#include "ffmpeg_ptr.h"
#include "picture_orientation.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

namespace {

// One row of the table: the matrix is built from the rotation first and the flips after it, and
// the last two fields are what must come out.
struct MatrixCase {
    const char* name;
    double clockwise; // degrees, as av_display_rotation_set takes them
    bool hflip;
    bool vflip;
    // Where the stored top-left pixel shows: 0 top left, 1 top right, 2 bottom left,
    // 3 bottom right.
    int shown_corner;
    // Expected orientation.swap: true for the quarter turns, with or without a mirroring, since
    // neither a half turn nor a flip exchanges width and height.
    bool sides_swap;
};

// A picture whose luma value tells each pixel's place: 10 * y + x.
FramePtr marked_picture(AVPixelFormat format, int width, int height) {
    // Only plane 0 is written, one byte a sample, so the format needs 8-bit luma. Marks stay
    // distinct while the width is at most 10, and fit a byte: the largest here is 53, in a picture
    // 4 wide and 6 high.
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(10 * y + x);
    return frame;
}

TEST(PictureOrientation, DisplayMatrixTurnsTheStoredCornerWhereItShows) {
    const MatrixCase cases[] = {
        {"none", 0, false, false, 0, false},
        {"quarter clockwise", 90, false, false, 1, true},
        {"quarter counterclockwise", -90, false, false, 2, true},
        {"half", 180, false, false, 3, false},
        {"mirrored", 0, true, false, 1, false},
        {"upside down", 0, false, true, 2, false},
        {"quarter clockwise mirrored", 90, true, false, 0, true},
        {"quarter counterclockwise mirrored", -90, true, false, 3, true},
    };
    // Unequal sides make a missed swap of width and height visible; even ones let the 4:2:0 chroma
    // planes halve exactly.
    constexpr int width = 6;
    constexpr int height = 4;
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t matrix[9];
        // The rotation call sets the whole matrix, so it has to come before the flip, which
        // changes the matrix in place. The flip therefore mirrors the turned picture: a quarter
        // clockwise moves the stored top-left pixel to the top right, and hflip then brings it
        // back to the top left, corner 0.
        av_display_rotation_set(matrix, c.clockwise);
        av_display_matrix_flip(matrix, c.hflip, c.vflip);
        const PictureOrientation orientation = matrix_orientation(matrix);
        EXPECT_EQ(orientation.swap, c.sides_swap);

        const FramePtr stored = marked_picture(AV_PIX_FMT_YUV420P, width, height);
        const int shown_width = orientation.swap ? height : width;
        const int shown_height = orientation.swap ? width : height;
        FramePtr shown = marked_picture(AV_PIX_FMT_YUV420P, shown_width, shown_height);
        orient_picture(stored.get(), shown.get(), orientation);
        // The low bit of the corner number picks the right column and the next bit the bottom row,
        // so 3 gives the last pixel of the last row. The expected 0 is the mark that only the
        // stored pixel at (0, 0) carries.
        const int x = c.shown_corner % 2 ? shown_width - 1 : 0;
        const int y = c.shown_corner / 2 ? shown_height - 1 : 0;
        EXPECT_EQ(shown->data[0][y * shown->linesize[0] + x], 0);
        // Every stored pixel shows once.
        int sum = 0;
        for (int row = 0; row < shown_height; ++row)
            for (int column = 0; column < shown_width; ++column)
                sum += shown->data[0][row * shown->linesize[0] + column];
        // A sum does not depend on the order of the pixels, so one value serves every turn: 6 * (0
        // + 10 + 20 + 30) + 4 * 15 = 420.
        int stored_sum = 0;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                stored_sum += 10 * row + column;
        EXPECT_EQ(sum, stored_sum);
    }
}

TEST(PictureOrientation, FormatsThatCanBeTurnedAsTheyAre) {
    // The accepted formats keep each component in a plane of its own, with chroma at full size or
    // halved both ways, a layout that survives a quarter turn. 4:2:2 halves chroma only across,
    // NV12 interleaves its two chroma components, RGB24 packs three bytes a pixel and PAL8 stores
    // palette indices.
    const struct {
        AVPixelFormat format;
        bool turnable;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, true}, {AV_PIX_FMT_YUV444P, true},  {AV_PIX_FMT_YUV420P10LE, true},
        {AV_PIX_FMT_GRAY8, true},   {AV_PIX_FMT_YUV422P, false}, {AV_PIX_FMT_NV12, false},
        {AV_PIX_FMT_RGB24, false},  {AV_PIX_FMT_PAL8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(can_orient(c.format), c.turnable) << av_get_pix_fmt_name(c.format);
}

} // namespace
