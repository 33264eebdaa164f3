#pragma once

// Bringing a file and the folder entry of a rename to the disk, so that a power cut after a
// file took its final name leaves the old file or the new one, never an empty one: the file
// is synced before its rename, the folder after.

#include <string>

// 0, or the system's error number. A file that cannot be synced by its nature (a pipe, a
// file system without the call) counts as synced.
int sync_descriptor(int descriptor);
int sync_file(const std::string& path);
// The folder that holds `path` (the current folder for a bare name).
int sync_folder_of(const std::string& path);
