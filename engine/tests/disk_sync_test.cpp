/*
 * Runs the sync functions over a table of paths in a temporary folder and compares what they
 * return: zero for what was synced or needs no syncing, an errno value for the rest. Afterwards
 * the written file must still hold its text, and a descriptor that cannot be open gives EBADF.
 */
#include "disk_sync.h"
#include "media_fixtures.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DiskSync, FilesAndFoldersAreSyncedOrSayWhyNot) {
    const std::string folder = kivo::test::make_temp_dir("kivo-sync");
    const std::string file = folder + "/written";
    { std::ofstream(file) << "whole"; }
    const std::string pipe = folder + "/pipe";
    // No process opens the other end, so a sync that opened the pipe for reading alone in blocking
    // mode would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* what;
        int (*sync)(const std::string&);
        std::string path;
        int expected;
    } cases[] = {
        {"a written file", sync_file, file, 0},
        {"a file's folder", sync_folder_of, file, 0},
        {"the current folder of a bare name", sync_folder_of, "written", 0},
        {"a pipe cannot be synced, and needs not be", sync_file, pipe, 0},
        {"a missing file", sync_file, folder + "/missing", ENOENT},
        {"a missing folder", sync_folder_of, folder + "/missing/file", ENOENT},
        {"a folder's name for a file's", sync_folder_of, file + "/below", ENOTDIR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sync(c.path), c.expected) << c.what;
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "whole");
    EXPECT_EQ(sync_descriptor(-1), EBADF);
    std::filesystem::remove_all(folder);
}

} // namespace
