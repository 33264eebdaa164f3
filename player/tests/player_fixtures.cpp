#include "player_fixtures.h"

#include "media_fixtures.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using kivo::test::fixture_dir;
using kivo::test::make_fixture;

namespace kivo::test {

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

std::string late_key_frames_clip(const std::string& extension) {
    const bool avi = extension == "avi";
    return make_fixture("player_late_key_frames." + extension,
                        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=12", "-f",
                         "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=12", "-c:v",
                         "mpeg4", "-g", "125", "-q:v", "5", "-c:a", avi ? "mp2" : "aac", "-b:a",
                         "64k"});
}

namespace {

// Pictures whose decoder holds one back, with `sound` (a lavfi audio source) as AAC.
std::vector<std::string> held_back_pictures(const std::string& duration, const std::string& sound) {
    std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                          "testsrc=size=160x120:rate=25:duration=" + duration};
    if (!sound.empty())
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", sound, "-c:a", "aac", "-b:a", "64k"});
    arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-bf", "2", "-q:v", "5"});
    return arguments;
}

} // namespace

std::string silent_tail_clip() {
    return make_fixture(
        "player_silent_tail.mp4",
        held_back_pictures("3",
                           "sine=frequency=440:sample_rate=44100:duration=0.5,apad=whole_dur=3"));
}

std::string short_sound_clip() {
    return make_fixture("player_short_sound.mp4",
                        held_back_pictures("3", "sine=frequency=440:sample_rate=44100:duration=1"));
}

std::string held_back_pictures_clip() {
    return make_fixture("player_held_back.mp4", held_back_pictures("2", ""));
}

std::string variable_rate_clip() {
    return make_fixture("player_variable_rate_pictures.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2.5", "-vf",
                         "select='lt(t,0.5)+not(mod(n,5))'", "-fps_mode", "vfr", "-c:v", "mpeg4",
                         "-q:v", "5"});
}

namespace {

// A copy of `source` named `name` in the fixture folder, with `patch` applied to its bytes.
std::string patched_copy(const std::string& source, const std::string& name,
                         const std::function<void(std::string&)>& patch) {
    const fs::path path = fs::path(fixture_dir()) / name;
    if (fs::exists(path))
        return path.string();
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    patch(bytes);
    const fs::path partial = path.string() + ".part-" + std::to_string(getpid());
    std::ofstream(partial, std::ios::binary) << bytes;
    fs::rename(partial, path);
    return path.string();
}

void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
}

} // namespace

std::string undecodable_wav() {
    // The format tag sits at byte 20 of the header the ffmpeg tool writes.
    return patched_copy(mono_wav(), "player_undecodable.wav",
                        [](std::string& bytes) { bytes.replace(20, 2, "\x34\x12", 2); });
}

std::string clip_without_audio_decoder() {
    // The sound's format tag follows the stream format chunk after the "auds" header.
    return patched_copy(kivo::test::av_clip(), "player_no_audio_decoder.avi",
                        [](std::string& bytes) {
                            const size_t format = bytes.find("strf", bytes.find("auds"));
                            bytes.replace(format + 8, 2, "\x34\x12", 2);
                        });
}

std::string clip_without_video_decoder() {
    return patched_copy(kivo::test::av_clip(), "player_no_video_decoder.avi",
                        [](std::string& bytes) { replace_all(bytes, "FMP4", "QQQ9"); });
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

} // namespace kivo::test
