#include "media_fixtures.h"

#include "command.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::test {

std::string fixture_dir() {
    fs::create_directories(KIVO_FIXTURE_DIR);
    return KIVO_FIXTURE_DIR;
}

std::string make_fixture(const std::string& name, const std::vector<std::string>& ffmpeg_args) {
    const fs::path path = fs::path(fixture_dir()) / name;
    if (fs::exists(path))
        return path.string();
    // Keep the extension so that ffmpeg picks the container from it.
    const fs::path partial =
        fs::path(fixture_dir()) / (".part-" + std::to_string(getpid()) + "-" + name);
    std::vector<std::string> argv = {"ffmpeg",    "-nostdin", "-hide_banner",
                                     "-loglevel", "error",    "-y"};
    argv.insert(argv.end(), ffmpeg_args.begin(), ffmpeg_args.end());
    argv.push_back(partial.string());
    if (run_command(argv).exit_status != 0 || !fs::exists(partial))
        throw std::runtime_error("could not make fixture " + name);
    fs::rename(partial, path);
    return path.string();
}

std::string av_clip() {
    return make_fixture("av_clip.avi",
                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f",
                         "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac",
                         "2", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2", "-b:a", "192k"});
}

std::string video_only_clip() {
    return make_fixture("video_only.avi",
                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v",
                         "mpeg4", "-q:v", "3"});
}

std::string audio_only_clip() {
    return make_fixture("audio_only.wav",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                         "-ac", "2", "-c:a", "pcm_s16le"});
}

std::string cover_art_mp3() {
    const std::string cover =
        make_fixture("cover_200x150.jpg", {"-f", "lavfi", "-i", "testsrc=size=200x150:rate=1",
                                           "-frames:v", "1", "-q:v", "3"});
    return make_fixture("cover_art.mp3", {"-f",
                                          "lavfi",
                                          "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=1",
                                          "-i",
                                          cover,
                                          "-map",
                                          "0",
                                          "-map",
                                          "1",
                                          "-ac",
                                          "2",
                                          "-c:a",
                                          "libmp3lame",
                                          "-b:a",
                                          "128k",
                                          "-c:v",
                                          "copy",
                                          "-disposition:v",
                                          "attached_pic"});
}

std::string not_media_file() {
    const fs::path path = fs::path(fixture_dir()) / "not_media.avi";
    if (!fs::exists(path)) {
        const fs::path partial = path.string() + ".part-" + std::to_string(getpid());
        std::ofstream(partial) << "This is a text file, not a video.\n";
        fs::rename(partial, path);
    }
    return path.string();
}

std::string make_temp_dir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string probe_value(const std::string& file, const std::string& entries,
                        const std::string& select_streams) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (!select_streams.empty()) {
        argv.push_back("-select_streams");
        argv.push_back(select_streams);
    }
    argv.insert(argv.end(),
                {"-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file});
    CommandResult result = run_command(argv);
    if (result.exit_status != 0)
        return {};
    std::string value = result.output;
    if (auto end = value.find('\n'); end != std::string::npos)
        value.resize(end);
    return value;
}

int probe_stream_count(const std::string& file, const std::string& kind) {
    CommandResult result = run_command({"ffprobe", "-v", "error", "-select_streams", kind,
                                        "-show_entries", "stream=index", "-of", "csv=p=0", file});
    if (result.exit_status != 0)
        return -1;
    // Side data of a stream prints lines of its own: count only the lines that start with
    // a stream index.
    int count = 0;
    bool line_start = true;
    for (char c : result.output) {
        if (line_start && c >= '0' && c <= '9')
            ++count;
        line_start = c == '\n';
    }
    return count;
}

bool decodes_cleanly(const std::string& file) {
    const std::string log = file + ".decode-log";
    CommandResult result =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "null", "-"}, log);
    std::ifstream in(log);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log);
    return result.exit_status == 0 && errors.empty();
}

bool plays_in_gstreamer(const std::string& file) {
    const std::string uri = "file://" + fs::absolute(file).string();
    const CommandResult result = run_command(
        {"gst-launch-1.0", "playbin", "uri=" + uri, "video-sink=fakesink", "audio-sink=fakesink"},
        file + ".gstreamer-log");
    std::error_code error;
    fs::remove(file + ".gstreamer-log", error);
    return result.exit_status == 0 && result.output.find("EOS") != std::string::npos;
}

std::vector<std::string> mp4_top_level_boxes(const std::string& file) {
    std::vector<std::string> boxes;
    std::ifstream in(file, std::ios::binary);
    for (;;) {
        unsigned char header[16];
        if (!in.read(reinterpret_cast<char*>(header), 8))
            break;
        uint64_t size =
            (uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        uint64_t header_size = 8;
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8))
                break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | header[i];
            header_size = 16;
        }
        if (size == 0 || size < header_size)
            break; // the box runs to the end of the file
        in.seekg(static_cast<std::streamoff>(size - header_size), std::ios::cur);
    }
    return boxes;
}

} // namespace kivo::test
