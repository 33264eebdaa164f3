/*
 * Answers questions about a memory stick by looking at the file system afresh on each call; no
 * state is kept between calls, so a free name or an amount of room holds only for that moment.
 * File system errors come back as false, an empty text or default values instead of exceptions.
 * Sizes are meant to pass through space_taken with the unit from stick_space_of before
 * stick_space_shortage compares them.
 */
#include "psp_console_layout.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool make_folder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    // The link itself is examined, so a dangling link also counts as a name already taken.
    if (fs::exists(fs::symlink_status(folder, error)))
        return false; // a file of that name
    return fs::create_directory(folder, error) && !error;
}

} // namespace

std::string next_psp_file_name(const std::string& folder) {
    const fs::path base(folder);
    // Room for any int, although the numbers stop at PSP_LAST_FILE_NUMBER.
    char name[sizeof "M4V-2147483648.MP4"];
    for (int number = 1;; ++number) {
        std::snprintf(name, sizeof name, "M4V%05d.MP4", number);
        std::error_code error;
        const fs::path candidate = base / name;
        // Gaps are reused: with 00001 and 00003 present the result is M4V00002.MP4. The limit is
        // tested first, which ends the loop but means the last name may belong to an existing
        // file.
        if (number == PSP_LAST_FILE_NUMBER || !fs::exists(fs::symlink_status(candidate, error)))
            return candidate.string();
    }
}

bool make_psp_folders(const std::string& mount_point) {
    if (mount_point.empty())
        return false;
    const fs::path root(mount_point);
    // The parent must come first, since create_directory makes a single level.
    return make_folder(root / PSP_ROOT_FOLDER) && make_folder(root / PSP_WRITE_FOLDER);
}

void remove_partial_copies(const std::string& mount_point) {
    if (mount_point.empty())
        return;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(mount_point) / PSP_WRITE_FOLDER, error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from the walk's own error, so one file that cannot be removed does not end
        // the loop.
        std::error_code ignored;
        if (it->path().extension() == ".part" && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

bool is_mount_point(const std::string& folder) {
    struct stat here {
    }, parent{};
    if (::stat(folder.c_str(), &here) != 0 || !S_ISDIR(here.st_mode) ||
        ::stat((folder + "/..").c_str(), &parent) != 0)
        return false;
    // The root's ".." is the root itself, hence the equal inode.
    return here.st_dev != parent.st_dev || here.st_ino == parent.st_ino;
}

std::uintmax_t space_taken(std::uintmax_t size, std::uintmax_t unit) {
    if (unit <= 1 || size % unit == 0)
        return size;
    // 10000 bytes in units of 4096 give (2 + 1) * 4096 = 12288.
    return (size / unit + 1) * unit;
}

_STICK_SPACE stick_space_of(const std::string& folder) {
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        return {};
    _STICK_SPACE space;
    // f_bavail counts blocks of f_frsize bytes.
    space.unit = status.f_frsize ? status.f_frsize : status.f_bsize;
    if (space.unit == 0)
        space.unit = 1;
    space.available = static_cast<std::uintmax_t>(status.f_bavail) * space.unit;
    return space;
}

std::string stick_space_shortage(std::uintmax_t needed, std::uintmax_t available) {
    if (needed <= available)
        return {};
    constexpr std::uintmax_t MEGABYTE = 1024 * 1024;
    // The opposite roundings keep the two figures different: 1048577 needed against 1048576
    // available reads 2 MB and 1 MB.
    return "not enough space on the memory stick: " +
           std::to_string(needed / MEGABYTE + (needed % MEGABYTE != 0)) + " MB needed, " +
           std::to_string(available / MEGABYTE) + " MB free";
}
