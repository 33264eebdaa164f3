/*
 * Checks that file_url puts an absolute path behind "file:" and that the library, given the
 * result, opens a file with video. Names are tried both bare, against a current folder set for the
 * test, and with their full path.
 */
#include "ffmpeg_ptr.h"
#include "file_url.h"
#include "media_fixtures.h"
#include "protocol_like_names.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kivo::test;

namespace {

// Whether the library, given the URL, opens a file with a video stream.
bool opens_with_video(const std::string& url) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, url.c_str(), nullptr, nullptr) < 0)
        return false;
    // Ownership is taken after a successful open, as a failed one leaves nothing to free; from
    // here on the later returns close the input.
    InputContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return false;
    return av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
}

} // namespace

TEST(FileUrl, IsTheAbsolutePathBehindTheFileProtocol) {
    const std::string folder = make_temp_dir("file-url");
    {
        const CurrentFolder inside(folder);
        // Compared with current_path() and not with folder, since the two can be spelled
        // differently where a symbolic link lies on the way.
        EXPECT_EQ(file_url("a:b.avi"), "file:" + (fs::current_path() / "a:b.avi").string());
    }
    EXPECT_EQ(file_url("/videos/clip.avi"), "file:/videos/clip.avi");
    // An empty name stays empty and does not become the URL of the current folder.
    EXPECT_EQ(file_url(""), "");
    fs::remove_all(folder);
}

// Names the library would take for protocols, and characters a URL parser treats
// specially, all name the file itself.
TEST(FileUrl, OpensTheNamedFileWhateverItsName) {
    const std::string folder = make_temp_dir("file-url");
    make_protocol_like_files(folder, video_only_clip());
    std::vector<std::string> names = protocol_like_names();
    // A parser that decoded the first name would look for "50% off.avi", and one that split at "?"
    // or "#" would look for "what" or "take".
    for (const char* name : {"50%25 off.avi", "what?x=1.avi", "take#2.avi", "a,b.avi"}) {
        fs::copy_file(video_only_clip(), fs::path(folder) / name);
        names.emplace_back(name);
    }
    const CurrentFolder inside(folder);
    for (const std::string& name : names) {
        EXPECT_TRUE(opens_with_video(file_url(name))) << name;
        EXPECT_TRUE(opens_with_video(file_url(folder + "/" + name))) << name;
    }
    fs::remove_all(folder);
}
