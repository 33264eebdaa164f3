/*
 * Gives tests clips with particular streams, taken from the fixture cache or derived from a cached
 * file by patching or copying it.
 */
#include "media_test_fixtures.h"

#include "media_fixtures.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kivo::test {

std::string audio_video_clip() {
    return av_clip();
}

// The patched file is not in the recipe table, so it is written anew on each call, over the
// earlier one.
std::string unknown_first_video_clip() {
    // The muxer refuses foreign tags, so the first stream's tag is replaced in the file.
    return patched_copy(fixture("two_video_mjpeg_first.avi"),
                        fixture_dir() + "/unknown_first_video.avi",
                        [](std::string& bytes) { replace_all(bytes, "MJPG", "ABCD"); });
}

std::string raw_h264_clip() {
    return fixture("raw.h264");
}

std::string six_channel_clip() {
    return fixture("six_channels.wav");
}

std::string four_channel_clip() {
    return fixture("four_channels.wav");
}

std::string copy_clip_as(const std::string& folder, const std::string& name) {
    const fs::path path = fs::path(folder) / name;
    // The folder must exist already; a file of that name in it is replaced, where copy_file would
    // otherwise fail.
    fs::copy_file(audio_video_clip(), path, fs::copy_options::overwrite_existing);
    return path.string();
}

} // namespace kivo::test
