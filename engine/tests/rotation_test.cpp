// Clips marked as turned (a phone's portrait video) come out upright: the pictures turned,
// the frame size that of the shown picture, and no mark left on the output.

#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

enum class Corner { top_left, top_right, bottom_left, bottom_right };

// The stored colour of one pixel of the first picture, without the ffmpeg tool's own turn.
std::string rgb_at(const std::string& file, int x, int y) {
    return run_command({"ffmpeg", "-nostdin", "-v", "error", "-noautorotate", "-i", file,
                        "-frames:v", "1", "-vf",
                        "format=rgb24,crop=1:1:" + std::to_string(x) + ":" + std::to_string(y),
                        "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
        .output;
}

bool is_red(const std::string& rgb) {
    return rgb.size() == 3 && static_cast<unsigned char>(rgb[0]) > 180 &&
           static_cast<unsigned char>(rgb[1]) < 90 && static_cast<unsigned char>(rgb[2]) < 90;
}

// The red corner is where it shows upright, and only there.
void expect_red_corner(const std::string& file, int width, int height, Corner red) {
    const int inset_x = width / 16;
    const int inset_y = height / 16;
    const struct {
        Corner corner;
        int x;
        int y;
    } corners[] = {
        {Corner::top_left, inset_x, inset_y},
        {Corner::top_right, width - 1 - inset_x, inset_y},
        {Corner::bottom_left, inset_x, height - 1 - inset_y},
        {Corner::bottom_right, width - 1 - inset_x, height - 1 - inset_y},
    };
    for (const auto& corner : corners)
        EXPECT_EQ(is_red(rgb_at(file, corner.x, corner.y)), corner.corner == red)
            << "corner " << static_cast<int>(corner.corner);
}

struct TurnedCase {
    const char* source;
    const char* profile;
    const char* extension;
    int width; // of the output
    int height;
    Corner red;
};

void PrintTo(const TurnedCase& c, std::ostream* out) {
    *out << c.source << " " << c.profile;
}

// The source is 320x180 with its red corner stored at the top left; the ffmpeg tool shows
// "rotate=90" a quarter turn counterclockwise, as the display matrix says.
constexpr TurnedCase turned_cases[] = {
    {"marked_rotate_90.mp4", "MP4 - H.264/AVC Video", "mp4", 180, 320, Corner::bottom_left},
    {"marked_rotate_90.mp4", "WebM - VP9 Video", "webm", 180, 320, Corner::bottom_left},
    {"marked_rotate_90.mp4", "MKV - Matroska H.264 Video", "mkv", 180, 320, Corner::bottom_left},
    {"marked_rotate_90.mp4", "MP4 - H.265/HEVC Video", "mp4", 180, 320, Corner::bottom_left},
    {"marked_rotate_180.mp4", "MP4 - H.264/AVC Video", "mp4", 320, 180, Corner::bottom_right},
    {"marked_rotate_270.mp4", "MP4 - H.264/AVC Video", "mp4", 180, 320, Corner::top_right},
    {"marked_rotate_270.mp4", "WebM - AV1 Video", "webm", 180, 320, Corner::top_right},
    // An old profile's fixed size takes the upright picture, scaled.
    {"marked_rotate_90.mp4", "VideoCD Format", "mpg", 352, 240, Corner::bottom_left},
    {"marked_rotate_90.mp4", "AVI - Audio-Video Interleaved", "avi", 180, 320, Corner::bottom_left},
};

class TurnedSource : public testing::TestWithParam<TurnedCase> {};

TEST_P(TurnedSource, ComesOutUpright) {
    const TurnedCase& c = GetParam();
    const Converted converted = convert_with(fixture(c.source), c.profile, c.extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile::Entries video = probe_file(converted.output).first("video");
    EXPECT_EQ(video.at("width") + "x" + video.at("height"),
              std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(probe_value(converted.output, "stream_side_data=rotation", "v:0"), "");
    expect_red_corner(converted.output, c.width, c.height, c.red);
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

INSTANTIATE_TEST_SUITE_P(Profiles, TurnedSource, testing::ValuesIn(turned_cases));

// A size the user sets is that of the shown picture.
TEST(TurnedSourceSize, ASetSizeIsTheShownPictures) {
    const Converted converted = convert_with(fixture("marked_rotate_90.mp4"),
                                             "MP4 - H.264/AVC Video", "mp4", [](_JOB_BLOCK* job) {
                                                 job->frame_width = 90;
                                                 job->frame_height = 160;
                                             });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_value(converted.output, "stream=width", "v:0"), "90");
    EXPECT_EQ(probe_value(converted.output, "stream=height", "v:0"), "160");
    expect_red_corner(converted.output, 90, 160, Corner::bottom_left);
}

// Pixels 4:3 wide become pixels 3:4 wide: the shown shape stays.
TEST(TurnedSourceSize, WidePixelsBecomeTallOnes) {
    const Converted converted =
        convert_with(fixture("marked_rotate_90_wide_pixels.mp4"), "MP4 - H.264/AVC Video", "mp4");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    const ProbedFile::Entries video = probe_file(converted.output).first("video");
    EXPECT_EQ(video.at("width") + "x" + video.at("height"), "180x320");
    EXPECT_EQ(probe_value(converted.output, "stream=sample_aspect_ratio", "v:0"), "3:4");
    EXPECT_EQ(probe_value(converted.output, "stream=display_aspect_ratio", "v:0"), "27:64");
    expect_red_corner(converted.output, 180, 320, Corner::bottom_left);
}

} // namespace
} // namespace kivo::test
