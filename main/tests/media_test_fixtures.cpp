/*
 * Builds clips by handing encoder arguments to make_fixture and returns their paths, patching one
 * AVI on disk afterwards.
 */
#include "media_test_fixtures.h"

#include "media_fixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::test {

std::string audio_video_clip() {
    return av_clip();
}

std::string unknown_first_video_clip() {
    const fs::path path = fs::path(fixture_dir()) / "unknown_first_video.avi";
    // A file left by an earlier call is reused, so a changed recipe below takes effect only once
    // it is deleted.
    if (fs::exists(path))
        return path.string();
    const std::string source =
        make_fixture("two_video_mjpeg_first.avi",
                     {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi",
                      "-i", "testsrc=size=320x240:rate=25:duration=1", "-map", "0:v", "-map", "1:v",
                      "-c:v:0", "mjpeg", "-c:v:1", "mpeg4"});
    // The muxer refuses foreign tags, so the first stream's tag is replaced in the file.
    std::ifstream in(source, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both tags are four bytes long, so the sizes and offsets stored in the AVI stay valid.
    for (auto at = data.find("MJPG"); at != std::string::npos; at = data.find("MJPG", at))
        data.replace(at, 4, "ABCD");
    const fs::path partial = path.string() + ".part-" + std::to_string(getpid());
    // The temporary stream closes with this statement, so the data is written out before the
    // rename gives it the final name.
    std::ofstream(partial, std::ios::binary) << data;
    fs::rename(partial, path);
    return path.string();
}

std::string raw_h264_clip() {
    return make_fixture("raw.h264", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                     "-c:v", "libx264", "-preset", "ultrafast"});
}

std::string six_channel_clip() {
    // The mono sine is spread over six channels: 0.5 s at 48000 Hz with 2-byte samples gives
    // 288000 bytes of audio.
    return make_fixture("six_channels.wav",
                        {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.5", "-ac", "6",
                         "-c:a", "pcm_s16le"});
}

std::string four_channel_clip() {
    return make_fixture("four_channels.wav",
                        {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.5", "-ac", "4",
                         "-c:a", "pcm_s16le"});
}

std::string copy_clip_as(const std::string& folder, const std::string& name) {
    const fs::path path = fs::path(folder) / name;
    // An existing file of that name is replaced; a missing folder makes this throw.
    fs::copy_file(audio_video_clip(), path, fs::copy_options::overwrite_existing);
    return path.string();
}

} // namespace kivo::test
