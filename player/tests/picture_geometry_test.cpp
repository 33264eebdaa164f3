#include "picture_geometry.h"
#include "position_text.h"

#include <gtest/gtest.h>

TEST(PictureGeometry, FitsTheDisplayAspectAndCentres) {
    struct Case {
        int area_w, area_h, pic_w, pic_h;
        AVRational sar;
        PictureRect expected;
    };
    const Case cases[] = {
        // Wide panel: full height, centred across.
        {640, 240, 320, 240, {0, 1}, {160, 0, 320, 240}},
        // Narrow panel: full width, centred down.
        {320, 480, 320, 240, {1, 1}, {0, 120, 320, 240}},
        // 2:1 pixels make 320x240 an 8:3 picture.
        {640, 480, 320, 240, {2, 1}, {0, 120, 640, 240}},
        // The width loses its bit of value 2: 245 * 4/3 = 326.67 -> 327 -> 325.
        {640, 245, 320, 240, {1, 1}, {157, 0, 325, 245}},
        // So does a height fitted to the width: 102 / (4/3) = 76.5 -> 77 -> 77, 99 -> 74.25 -> 74
        // -> 72.
        {99, 300, 320, 240, {1, 1}, {0, 114, 99, 72}},
        // A sample aspect of 0:0 counts as square.
        {400, 300, 400, 300, {0, 0}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture_rect(c.area_w, c.area_h, c.pic_w, c.pic_h, c.sar), c.expected)
            << c.area_w << "x" << c.area_h;
}

TEST(PositionText, ShowsHoursMinutesAndSecondsOfBoth) {
    EXPECT_EQ(position_text(3725, 7322), "01:02:05/02:02:02");
    EXPECT_EQ(position_text(0, 0), "00:00:00/00:00:00");
    EXPECT_EQ(position_text(59, 360000), "00:00:59/100:00:00");
}
