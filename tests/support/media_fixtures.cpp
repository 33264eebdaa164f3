/*
 * Makes media files on demand, caches them in one folder, and examines files mostly by running
 * ffprobe, ffmpeg or GStreamer and reading what they print. The named clips all go through
 * fixture(), which returns the cached file or builds it from its recipe, making the fixtures it
 * refers to first. New files are written under a name that holds the process id and then renamed,
 * so processes sharing the folder do not meet half a file. The MP4 box reader parses the bytes
 * itself.
 */
#include "media_fixtures.h"

#include "command.h"
#include "file_contents.h"
#include "fixture_recipes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::test {

std::string fixture_dir() {
    fs::create_directories(KIVO_FIXTURE_DIR);
    return KIVO_FIXTURE_DIR;
}

namespace {

// Puts `bytes` in place as `path`, by rename, so that a reader never sees a part of them.
void write_whole(const fs::path& path, const std::string& bytes) {
    // The partial file stays in the target's folder because a rename cannot cross file systems;
    // the process id keeps two processes from writing the same one.
    const fs::path partial = path.string() + ".part-" + std::to_string(getpid());
    // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
    // before the rename.
    std::ofstream(partial, std::ios::binary) << bytes;
    fs::rename(partial, path);
}

} // namespace

std::string fixture(const std::string& name) {
    const fs::path path = fs::path(fixture_dir()) / name;
    // A file that exists is taken as it stands: after a change to its recipe, the old file has to
    // be deleted before the new one is made.
    if (fs::exists(path))
        return path.string();
    const FixtureRecipe* recipe = find_fixture_recipe(name);
    if (!recipe)
        throw std::logic_error("no fixture recipe named " + name);
    if (recipe->text) {
        write_whole(path, recipe->text);
        return path.string();
    }
    // Keep the extension so that ffmpeg picks the container from it.
    const fs::path partial =
        fs::path(fixture_dir()) / (".part-" + std::to_string(getpid()) + "-" + name);
    std::vector<std::string> argv = {"ffmpeg",    "-nostdin", "-hide_banner",
                                     "-loglevel", "error",    "-y"};
    const std::string from_fixture = "fixture:";
    // Only an argument that begins with the prefix is replaced: "fixture:a.wav" becomes the path
    // of a.wav, built now if it is not cached. This recursion ends only if recipes do not refer to
    // each other in a circle.
    for (const std::string& argument : recipe->arguments)
        argv.push_back(argument.rfind(from_fixture, 0) == 0
                           ? fixture(argument.substr(from_fixture.size()))
                           : argument);
    // Encoders on one thread: a file made with the library's automatic threads differs
    // with the machine's cores (one slice per thread), and so would what the tests see.
    argv.insert(argv.end(), {"-threads", "1", partial.string()});
    // Nothing has the final name yet, so a failed run leaves no fixture that a later call would
    // take for a finished one.
    if (run_command(argv).exit_status != 0 || !fs::exists(partial))
        throw std::runtime_error("could not make fixture " + name);
    fs::rename(partial, path);
    return path.string();
}

std::string av_clip() {
    return fixture("av_clip.avi");
}

std::string video_only_clip() {
    return fixture("video_only.avi");
}

std::string audio_only_clip() {
    return fixture("audio_only.wav");
}

std::string cover_art_mp3() {
    return fixture("cover_art.mp3");
}

std::string not_media_file() {
    return fixture("not_media.avi");
}

// The whole file is held in memory and the patch may change its length. The source stays as it
// was, unless `copy` names the same file.
std::string patched_copy(const std::string& source, const std::string& copy,
                         const std::function<void(std::string&)>& patch) {
    std::string bytes = file_bytes(source);
    patch(bytes);
    write_whole(copy, bytes);
    return copy;
}

// Equal lengths keep the sizes and offsets stored elsewhere in the file true.
void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
}

std::string make_temp_dir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen letters over the X's in place, so `pattern` is the folder's real
    // name afterwards.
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
    // With several entries or streams ffprobe prints a line for each value; only the first is
    // kept, so "320\n240\n" gives "320".
    if (auto end = value.find('\n'); end != std::string::npos)
        value.resize(end);
    return value;
}

std::vector<VideoPacket> video_packets(const std::string& file) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts_time,flags", "-of", "csv=p=0", file});
    std::vector<VideoPacket> packets;
    std::istringstream lines(result.output);
    // A line such as "0.040000,K__" gives time 0.04 and a key frame: atof stops at the comma, and
    // the K is looked for only after it. Lines without a comma are skipped.
    for (std::string line; std::getline(lines, line);)
        if (const auto comma = line.find(','); comma != std::string::npos)
            packets.push_back(
                {std::atof(line.c_str()), line.find('K', comma) != std::string::npos});
    return packets;
}

std::string picture_types(const std::string& file) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "frame=pict_type", "-of", "csv=p=0", file});
    std::string types;
    for (char c : result.output)
        if (c != '\n' && c != '\r')
            types += c;
    return types;
}

int probe_stream_count(const std::string& file, const std::string& kind) {
    CommandResult result = run_command({"ffprobe", "-v", "error", "-select_streams", kind,
                                        "-show_entries", "stream=index", "-of", "csv=p=0", file});
    // -1 sets a failed probe apart from a file that has no stream of this kind, which gives 0.
    if (result.exit_status != 0)
        return -1;
    // Side data of a stream prints lines of its own: count only the lines that start with
    // a stream index.
    int count = 0;
    bool line_start = true;
    // Only a digit right after a line break, or at the very start, counts, so a stream index of 12
    // is one stream and not two.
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
    // ffmpeg can report damaged data and still exit with 0, so the log must be empty as well.
    const bool quiet = file_bytes(log).empty();
    fs::remove(log);
    return result.exit_status == 0 && quiet;
}

bool plays_in_gstreamer(const std::string& file) {
    // A file URI needs an absolute path, while callers may pass a relative one.
    const std::string uri = "file://" + fs::absolute(file).string();
    const CommandResult result = run_command(
        {"gst-launch-1.0", "playbin", "uri=" + uri, "video-sink=fakesink", "audio-sink=fakesink"},
        file + ".gstreamer-log");
    std::error_code error;
    // The overload with an error code does not throw when there is no log to remove.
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
        // The size is big-endian: 00 00 01 08 is 264. The first byte is widened before its shift,
        // as 128 or more shifted by 24 would not fit an int.
        uint64_t size =
            (uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        // The type is recorded before the size is judged, so a last box that runs to the end of
        // the file is still listed.
        boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        uint64_t header_size = 8;
        // A size of 1 means that the real size follows the type as 64 bits, which makes the header
        // 16 bytes long.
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
        // The size includes the header, which is already read: a box of 24 bytes with a short
        // header leaves 16 to skip.
        in.seekg(static_cast<std::streamoff>(size - header_size), std::ios::cur);
    }
    return boxes;
}

} // namespace kivo::test
