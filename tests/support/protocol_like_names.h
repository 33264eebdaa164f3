#pragma once

// File names that the media library takes for protocols when they are given to it as they
// stand, for tests that every place opening a user's file opens that file.

#include <string>
#include <vector>

namespace kivo::test {

// "10:30.avi" (no protocol "10"), "concat:clip.avi" and "file:clip.avi" (both would open
// "clip.avi" instead).
std::vector<std::string> protocol_like_names();

// Puts a copy of `video` under each of protocol_like_names() in `folder`, and beside them a
// "clip.avi" without pictures, so that a file opened by the wrong name shows no video.
void make_protocol_like_files(const std::string& folder, const std::string& video);

// The current folder is `folder` while this lives, so that relative names are taken from it.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string previous;
};

} // namespace kivo::test
