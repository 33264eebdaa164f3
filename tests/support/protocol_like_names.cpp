/*
 * Sets up files whose names look like protocol addresses, and a current folder from which they can
 * be named without a path.
 */
#include "protocol_like_names.h"

#include "media_fixtures.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kivo::test {

std::vector<std::string> protocol_like_names() {
    return {"10:30.avi", "concat:clip.avi", "file:clip.avi"};
}

void make_protocol_like_files(const std::string& folder, const std::string& video) {
    for (const std::string& name : protocol_like_names())
        fs::copy_file(video, fs::path(folder) / name, fs::copy_options::overwrite_existing);
    // This file has sound only, so reading "file:clip.avi" as a protocol and a path opens a file
    // without video.
    fs::copy_file(audio_only_clip(), fs::path(folder) / "clip.avi",
                  fs::copy_options::overwrite_existing);
}

CurrentFolder::CurrentFolder(const std::string& folder) : previous(fs::current_path().string()) {
    fs::current_path(folder);
}

// The error code keeps a failed return from throwing out of the destructor.
CurrentFolder::~CurrentFolder() {
    std::error_code error;
    fs::current_path(previous, error);
}

} // namespace kivo::test
