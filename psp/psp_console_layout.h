#pragma once

// Where the console keeps its videos on its memory stick, how a video placed there is
// named, and whether videos fit on it.

#include <cstdint>
#include <string>

inline constexpr const char* PSP_ROOT_FOLDER = "MP_ROOT";
inline constexpr const char* PSP_WRITE_FOLDER = "MP_ROOT/100MNV01"; // where videos are copied
inline constexpr const char* PSP_READ_FOLDER = "MP_ROOT/101MNV01";  // listed after the first
// Where newer firmware keeps videos copied by other programs; listed after the two above.
inline constexpr const char* PSP_VIDEO_FOLDER = "PSP/VIDEO";
inline constexpr int PSP_LAST_FILE_NUMBER = 99999;

// folder + "/" + "M4V%05d.MP4" with the first number from 1 to 99999 that is not taken;
// the one with 99999 when all are.
std::string next_psp_file_name(const std::string& folder);

// Makes "MP_ROOT" and "MP_ROOT/100MNV01" under the mount point where they are missing.
// False when one of them is a file or cannot be made.
bool make_psp_folders(const std::string& mount_point);

// Removes what copies cut short left in "MP_ROOT/100MNV01" under the mount point: the
// temporary files ("*.part") a copy writes before it takes its target's name.
void remove_partial_copies(const std::string& mount_point);

// True when a file system is mounted at `folder` (it lies on another device than its
// parent, or it is the root); false for a plain folder or one that does not exist.
bool is_mount_point(const std::string& folder);

// What a file of `size` bytes takes on a file system that hands out room in allocation units
// of `unit` bytes (a FAT stick's clusters): the size rounded up to a whole unit.
std::uintmax_t space_taken(std::uintmax_t size, std::uintmax_t unit);

// The room left on the file system that holds a folder, and the unit it hands room out in.
struct _STICK_SPACE {
    std::uintmax_t available = UINTMAX_MAX;
    std::uintmax_t unit = 1;
};

// The system's answer for `folder`; as much room as can be, in bytes, when it cannot tell.
_STICK_SPACE stick_space_of(const std::string& folder);

// "not enough space on the memory stick: N MB needed, M MB free" when `needed` bytes do not
// fit into `available` ones (needed rounded up, free rounded down, 1 MB = 1048576 bytes);
// empty when they fit.
std::string stick_space_shortage(std::uintmax_t needed, std::uintmax_t available);
