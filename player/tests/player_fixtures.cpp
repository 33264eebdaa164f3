#include "player_fixtures.h"

#include "media_fixtures.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using kivo::test::fixture_dir;
using kivo::test::make_fixture;

namespace kivo::player::test {

std::string av_long_clip() {
    return make_fixture("player_av_30s.avi",
                        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=30", "-f",
                         "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-c:v",
                         "mpeg4", "-g", "12", "-q:v", "5", "-c:a", "mp2", "-b:a", "64k"});
}

std::string video_only_long_clip() {
    return make_fixture("player_video_6s.avi",
                        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-c:v",
                         "mpeg4", "-g", "12", "-q:v", "5"});
}

std::string mono_wav() {
    return make_fixture("player_mono.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                         "-ac", "1", "-c:a", "pcm_s16le"});
}

std::string stereo_wav() {
    return make_fixture("player_stereo.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                         "-ac", "2", "-c:a", "pcm_s16le"});
}

std::string surround_wav() {
    return make_fixture("player_surround.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                         "-af", "aformat=channel_layouts=5.1", "-c:a", "pcm_s16le"});
}

std::string colour_bars_clip() {
    return make_fixture("player_bars.mkv",
                        {"-f", "lavfi", "-i", "smptebars=size=320x240:rate=25:duration=1", "-c:v",
                         "ffv1", "-pix_fmt", "yuv420p"});
}

std::string wide_pixels_clip() {
    return make_fixture("player_wide_pixels.mkv",
                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-vf",
                         "setsar=2/1", "-c:v", "mpeg4", "-q:v", "3"});
}

std::string undecodable_wav() {
    const fs::path path = fs::path(fixture_dir()) / "player_undecodable.wav";
    if (fs::exists(path))
        return path.string();
    const fs::path partial = path.string() + ".part-" + std::to_string(getpid()) + ".wav";
    fs::copy_file(mono_wav(), partial, fs::copy_options::overwrite_existing);
    // The format tag sits at byte 20 of the canonical header the ffmpeg tool writes.
    std::fstream file(partial, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(20);
    const char unknown_tag[2] = {0x34, 0x12};
    file.write(unknown_tag, 2);
    file.close();
    fs::rename(partial, path);
    return path.string();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace kivo::player::test
