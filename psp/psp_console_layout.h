#pragma once

// Where the console keeps its videos on its memory stick, and how a video placed there
// is named.

#include <string>

inline constexpr const char* PSP_ROOT_FOLDER = "MP_ROOT";
inline constexpr const char* PSP_WRITE_FOLDER = "MP_ROOT/100MNV01"; // where videos are copied
inline constexpr const char* PSP_READ_FOLDER = "MP_ROOT/101MNV01";  // listed after the first
inline constexpr int PSP_LAST_FILE_NUMBER = 99999;

// folder + "/" + "M4V%05d.MP4" with the first number from 1 to 99999 that is not taken;
// the one with 99999 when all are.
std::string next_psp_file_name(const std::string& folder);

// Makes "MP_ROOT" and "MP_ROOT/100MNV01" under the mount point where they are missing.
// False when one of them is a file or cannot be made.
bool make_psp_folders(const std::string& mount_point);
