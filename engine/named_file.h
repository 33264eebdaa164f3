#pragma once

// Files that users named, compared as files (device and inode) whatever the spelling, when
// one name is checked against thousands: each of the thousands is looked at once, when it is
// taken, and a check looks again only at the one name and at those that it may be.

#include <string>
#include <sys/types.h>
#include <vector>

// A file as it was when its name was taken.
struct _NAMED_FILE {
    std::string name;     // as given
    std::string resolved; // absolute, every link resolved as far as the path exists
    bool exists = false;  // whether a file had that name
    dev_t device = 0;
    ino_t inode = 0;
};

_NAMED_FILE take_named_file(const std::string& name);

// Whether `name` and one of `files` name the same file now, as comparing it with each of
// their names would say. A file replaced since it was taken is still found: under its own
// name, or any name that resolves to it. Only a file of several names (hard links) makes the
// check look at every one of `files` again; then it costs what comparing with each does.
bool names_one_of_files(const std::string& name, const std::vector<const _NAMED_FILE*>& files);
