#pragma once

// Tests of long lists against the limit of open files: many names for one small file, and
// a process limit low enough that a few hundred files pass it.

#include <string>
#include <sys/resource.h>
#include <vector>

namespace kivo::test {

// A 0.2 s sound: the quickest source there is to convert.
std::string short_sound_clip();

// `count` names in `folder` ("<folder>/source-<n>.<extension of file>") for one copy of
// `file`: hard links, or copies where the folder takes none.
std::vector<std::string> many_names_for(const std::string& file, const std::string& folder,
                                        int count);

// How many files this process has open.
int open_descriptor_count();

// Lowers this process's limit of open files and opens files up to it, so that exactly
// `count` more can be opened. For a child process: the limit stays and nothing is closed.
void leave_free_descriptors(int count);

// Lowers this process's soft limit of open files, while it lives, so that
// `free_descriptors` more files can be opened.
class LoweredOpenFileLimit {
public:
    explicit LoweredOpenFileLimit(int free_descriptors);
    ~LoweredOpenFileLimit();
    LoweredOpenFileLimit(const LoweredOpenFileLimit&) = delete;
    LoweredOpenFileLimit& operator=(const LoweredOpenFileLimit&) = delete;

private:
    rlimit previous{};
};

} // namespace kivo::test
