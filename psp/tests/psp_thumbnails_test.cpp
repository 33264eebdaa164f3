/*
 * Checks how thumbnails are named, made, found and read back, and which frame of a video they
 * show. Tests that write files do so in a temporary folder, run the thumbnail functions on fixture
 * clips, and examine the result by probing it, by walking through its JPEG segments or by looking
 * at single pixels. The clips have plain, known colours, so the colour of a pixel tells which
 * frame or which part of the picture was taken.
 */
#include "media_fixtures.h"
#include "protocol_like_names.h"
#include "psp_thumbnails.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kivo::test;

namespace {

// One second of red then one of blue, a key frame every 25 frames, cut by stream copy
// at 0.4 s so that the file starts with fifteen non-key frames of the red part.
std::string red_then_blue_cut_clip() {
    return fixture("red_then_blue_cut.mp4");
}

std::string copy_into(const std::string& file, const std::string& folder, const std::string& name) {
    const fs::path target = fs::path(folder) / name;
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    return target.string();
}

// The order is that of the bytes in a pixel; centre_colour fills the members by position and
// depends on it.
struct Colour {
    int blue, green, red;
};

Colour centre_colour(const _BGR_IMAGE& image) {
    // A pixel takes three bytes. In a picture of 16 by 12 this is row 6, 8 * 3 = 24 bytes in.
    const uint8_t* pixel = image.row(image.height / 2) + (image.width / 2) * 3;
    return {pixel[0], pixel[1], pixel[2]};
}

// A whole picture of the asked size whose centre is the test clip's blue.
void expect_blue_image(const std::optional<_BGR_IMAGE>& image, int width, int height) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    // The rows are stored without padding: 16 by 12 needs 576 bytes. The cast makes the whole
    // product a size_t.
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(width) * height * 3);
    const Colour colour = centre_colour(*image);
    // Limits instead of exact values, because lossy video coding shifts the colours slightly.
    EXPECT_GT(colour.blue, 200);
    EXPECT_LT(colour.red, 60);
}

} // namespace

// The cases with a dot in the folder's name show that only the part after the last slash is
// searched for an extension; otherwise "/my.videos/clip" would become "/my.thm".
TEST(ThumbnailFileName, ReplacesTheFileNamesExtensionOnly) {
    const struct {
        const char* video;
        const char* thumbnail;
    } cases[] = {
        {"/media/stick/MP_ROOT/100MNV01/M4V00012.MP4",
         "/media/stick/MP_ROOT/100MNV01/M4V00012.thm"},
        {"/videos/clip.mp4", "/videos/clip.thm"},
        {"/videos/clip.tar.gz", "/videos/clip.tar.thm"},
        {"/videos/clip", "/videos/clip.thm"},
        {"/my.videos/clip", "/my.videos/clip.thm"},
        {"/my.videos/clip.psp", "/my.videos/clip.thm"},
        {"clip", "clip.thm"},
        {"clip.mp4", "clip.thm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail_file_name(c.video), c.thumbnail) << c.video;
}

TEST(MakeThumbnail, WritesA160x120JpegBesideTheVideoReplacingAnOldOne) {
    const std::string folder = make_temp_dir("psp-thm");
    const std::string video = copy_into(av_clip(), folder, "clip.avi");
    const std::string thumbnail = folder + "/clip.thm";
    // The unnamed stream is destroyed at the end of the statement, so the old file is written and
    // closed before the thumbnail is made.
    std::ofstream(thumbnail) << "an old thumbnail";

    // Starts at a value that no video can have, so a length that was never set would show.
    int length = -1;
    ASSERT_TRUE(
        make_thumbnail(video, std::nullopt, PSP_THUMBNAIL_WIDTH, &length, PSP_THUMBNAIL_HEIGHT));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(probe_value(thumbnail, "stream=codec_name", "v:0"), "mjpeg");
    EXPECT_EQ(probe_value(thumbnail, "stream=width", "v:0"), "160");
    EXPECT_EQ(probe_value(thumbnail, "stream=height", "v:0"), "120");
    EXPECT_TRUE(decodes_cleanly(thumbnail));
    // No temporary file may stay beside the finished thumbnail.
    EXPECT_FALSE(fs::exists(thumbnail + ".part"));
    fs::remove_all(folder);
}

// The segments of a JPEG file up to its scan: marker and contents, in file order.
std::vector<std::pair<int, std::string>> jpeg_segments(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<int, std::string>> segments;
    // Without the start marker the list stays empty, which the caller takes as "not a JPEG".
    if (bytes.compare(0, 2, "\xff\xd8") != 0)
        return segments;
    // Each turn reads four bytes: 0xff, the marker and two bytes of length.
    for (size_t at = 2; at + 4 <= bytes.size() && static_cast<uint8_t>(bytes[at]) == 0xff;) {
        const int marker = static_cast<uint8_t>(bytes[at + 1]);
        // The length is big-endian and counts its own two bytes but not the marker's. A length of
        // 16 therefore means 14 bytes of contents, and the next segment starts 18 bytes on.
        const size_t length =
            static_cast<uint8_t>(bytes[at + 2]) * 256 + static_cast<uint8_t>(bytes[at + 3]);
        segments.emplace_back(marker, bytes.substr(at + 4, length - 2));
        if (marker == 0xda) // the scan: entropy-coded data follow
            break;
        at += 2 + length;
    }
    return segments;
}

// As cameras write them: JFIF header first, one baseline frame of 8-bit samples.
TEST(MakeThumbnail, IsABaselineJfifFile) {
    const std::string folder = make_temp_dir("psp-thm");
    const std::string thumbnail = folder + "/clip.thm";
    ASSERT_TRUE(
        make_thumbnail(av_clip(), thumbnail, PSP_THUMBNAIL_WIDTH, nullptr, PSP_THUMBNAIL_HEIGHT));
    const auto segments = jpeg_segments(thumbnail);
    ASSERT_FALSE(segments.empty()) << "no JPEG start";
    EXPECT_EQ(segments.front().first, 0xe0);
    // The explicit length of 5 keeps the closing zero byte, which is part of the identifier.
    EXPECT_EQ(segments.front().second.substr(0, 5), std::string("JFIF\0", 5));
    std::vector<int> frames;
    // Markers 0xc0 to 0xcf start a frame, except 0xc4 (Huffman tables), 0xc8 (reserved) and 0xcc
    // (arithmetic coding conditions).
    for (const auto& [marker, contents] : segments)
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            frames.push_back(marker);
            ASSERT_GE(contents.size(), 6u);
            EXPECT_EQ(static_cast<uint8_t>(contents[0]), 8); // bits per sample
            EXPECT_EQ(static_cast<uint8_t>(contents[1]) * 256 + static_cast<uint8_t>(contents[2]),
                      PSP_THUMBNAIL_HEIGHT);
            EXPECT_EQ(static_cast<uint8_t>(contents[3]) * 256 + static_cast<uint8_t>(contents[4]),
                      PSP_THUMBNAIL_WIDTH);
            EXPECT_EQ(static_cast<uint8_t>(contents[5]), 3); // components
        }
    // Compares the whole list, so a second frame fails as well as one of another kind; a
    // progressive file would have 0xc2.
    EXPECT_EQ(frames, std::vector<int>{0xc0}); // baseline
    // jpeg_segments stops at the scan, so a last segment of another kind means that no scan was
    // found.
    EXPECT_EQ(segments.back().first, 0xda);
    fs::remove_all(folder);
}

TEST(MakeThumbnail, GoesToTheGivenPath) {
    const std::string folder = make_temp_dir("psp-thm");
    const std::string given = folder + "/elsewhere.jpg";
    ASSERT_TRUE(make_thumbnail(av_clip(), given, 160, nullptr, 120));
    EXPECT_EQ(probe_value(given, "stream=width", "v:0"), "160");
    fs::remove_all(folder);
}

TEST(MakeThumbnail, StaysInAFolderWithADotWhenTheVideoHasNoExtension) {
    const std::string root = make_temp_dir("psp-thm");
    const std::string folder = root + "/my.videos";
    fs::create_directory(folder);
    const std::string video = copy_into(av_clip(), folder, "clip");

    ASSERT_TRUE(make_thumbnail(video, std::nullopt, 160, nullptr, 120));
    EXPECT_EQ(probe_value(folder + "/clip.thm", "stream=height", "v:0"), "120");
    // This is where the thumbnail would land if the path were cut at its last dot without regard
    // to the slash.
    EXPECT_FALSE(fs::exists(root + "/my.thm"));
    fs::remove_all(root);
}

// Relative names as kivo-convert gives its outputs: each names the file, never a protocol.
TEST(MakeThumbnail, NamesThatLookLikeProtocolsAreFiles) {
    const std::string folder = make_temp_dir("psp-thm");
    make_protocol_like_files(folder, av_clip());
    // The names are passed without a folder, so this one has to be the current folder. The check
    // below uses the full path, so that the probe itself does not meet a name that looks like a
    // protocol.
    const CurrentFolder inside(folder);
    for (const std::string& name : protocol_like_names()) {
        ASSERT_TRUE(make_thumbnail(name, std::nullopt, 160, nullptr, 120)) << name;
        EXPECT_EQ(probe_value(folder + "/" + thumbnail_file_name(name), "stream=width", "v:0"),
                  "160");
    }
    fs::remove_all(folder);
}

TEST(GrabKeyFrame, TakesTheFirstKeyFrameAfterNonKeyFrames) {
    int length = -1;
    const std::optional<_BGR_IMAGE> frame =
        grab_key_frame(16, 12, red_then_blue_cut_clip(), &length);
    // The clip starts with red frames that cannot be decoded on their own; a red centre would mean
    // that one of them was used.
    expect_blue_image(frame, 16, 12);
    // The fraction is dropped, not rounded, or the length would be 2.
    EXPECT_EQ(length, 1); // 1.6 s
}

TEST(GrabKeyFrame, WaitsForADecoderThatHoldsPicturesBack) {
    // With B-frames the decoder gives its first picture only after the next packets.
    const std::string clip = fixture("blue_with_b_frames.mp4");
    // Guards the fixture: without B-frames the decoder would hold nothing back and the test would
    // prove nothing.
    ASSERT_EQ(probe_value(clip, "stream=has_b_frames", "v:0"), "1");
    const std::optional<_BGR_IMAGE> frame = grab_key_frame(16, 12, clip);
    ASSERT_TRUE(frame);
    EXPECT_GT(centre_colour(*frame).blue, 200);
}

TEST(GrabKeyFrame, ResamplesTheWholePictureIntoBgrRowsTopFirst) {
    // Red over blue: the top row must be red, the bottom row blue.
    const std::string clip = fixture("red_over_blue.mp4");
    const std::optional<_BGR_IMAGE> frame = grab_key_frame(40, 30, clip);
    ASSERT_TRUE(frame);
    // Column 20 of 40, three bytes to a pixel; row 29 below is the last of the 30.
    const uint8_t* top = frame->row(0) + 20 * 3;
    const uint8_t* bottom = frame->row(29) + 20 * 3;
    EXPECT_GT(top[2], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);
}

TEST(GrabKeyFrame, FailsCleanlyWithoutAPicture) {
    const std::string folder = make_temp_dir("psp-thm");
    const struct {
        // The length expected although no picture is found: a sound file still has one, and the
        // others must give 0 instead of the -1 set before the call.
        std::string file;
        int length;
    } cases[] = {
        {not_media_file(), 0},
        {audio_only_clip(), 2},
        {folder + "/missing.mp4", 0},
    };
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_FALSE(grab_key_frame(64, 36, c.file, &length)) << c.file;
        EXPECT_EQ(length, c.length) << c.file;
        const std::string thumbnail = folder + "/out.thm";
        EXPECT_FALSE(make_thumbnail(c.file, thumbnail, 160, nullptr, 120)) << c.file;
        EXPECT_FALSE(fs::exists(thumbnail)) << c.file;
    }
    // The same failure with a derived thumbnail name, which must not leave a file beside the video
    // either.
    const std::string copied = copy_into(not_media_file(), folder, "broken.mp4");
    EXPECT_FALSE(make_thumbnail(copied, std::nullopt, 160, nullptr, 120));
    EXPECT_FALSE(fs::exists(folder + "/broken.thm"));
    fs::remove_all(folder);
}

TEST(LoadThmThumbnail, ReadsTheThumbnailBackAtTheAskedSize) {
    const std::string folder = make_temp_dir("psp-thm");
    const std::string video = copy_into(red_then_blue_cut_clip(), folder, "M4V00001.MP4");
    EXPECT_FALSE(find_thumbnail_file(video)); // none yet
    ASSERT_TRUE(make_thumbnail(video, std::nullopt, 160, nullptr, 120));

    // The file holds 160 by 120 pixels; loading scales it to the size asked for.
    const std::optional<_BGR_IMAGE> image = load_thm_file(folder + "/M4V00001.thm", 64, 36);
    expect_blue_image(image, 64, 36);
    fs::remove_all(folder);
}

TEST(LoadThmThumbnail, FindsAThumbnailWhoseExtensionIsInUpperCase) {
    const std::string folder = make_temp_dir("psp-thm");
    const std::string video = copy_into(red_then_blue_cut_clip(), folder, "clip.mp4");
    ASSERT_TRUE(make_thumbnail(video, folder + "/clip.THM", 160, nullptr, 120));
    EXPECT_EQ(find_thumbnail_file(video), folder + "/clip.THM");
    EXPECT_EQ(thumbnail_files_in(folder).at("clip"), folder + "/clip.THM");
    EXPECT_TRUE(load_thm_file(folder + "/clip.THM", 64, 36));
    // The video's own name must match: another video's thumbnail is not this one's.
    EXPECT_FALSE(find_thumbnail_file(folder + "/Clip.mp4"));
    // A name that merely begins like the thumbnail's is no match.
    EXPECT_FALSE(find_thumbnail_file(folder + "/clip2.mp4"));
    // The exact name comes first.
    ASSERT_TRUE(make_thumbnail(video, std::nullopt, 160, nullptr, 120));
    EXPECT_EQ(find_thumbnail_file(video), folder + "/clip.thm");
    const auto thumbnails = thumbnail_files_in(folder);
    // "clip.THM" and "clip.thm" now lie side by side, which takes a file system that tells case
    // apart. Both belong to the key "clip", so there is one entry, and the exact name must win it.
    EXPECT_EQ(thumbnails.size(), 1u);
    EXPECT_EQ(thumbnails.at("clip"), folder + "/clip.thm");
    fs::remove_all(folder);
}

TEST(LoadThmThumbnail, RefusesAThumbnailThatIsNoJpeg) {
    const std::string folder = make_temp_dir("psp-thm");
    std::ofstream(folder + "/clip.thm") << "not a picture";
    // Creates an empty file, the second way of being no picture.
    std::ofstream(folder + "/empty.thm");
    EXPECT_FALSE(load_thm_file(folder + "/clip.thm", 64, 36));
    EXPECT_FALSE(load_thm_file(folder + "/empty.thm", 64, 36));
    fs::remove_all(folder);
}
