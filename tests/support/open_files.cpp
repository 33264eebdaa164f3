#include "open_files.h"

#include "media_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::test {

namespace {

// Enough for any test; far below the usual limits, so that filling it is quick.
constexpr rlim_t FILLED_LIMIT = 256;

} // namespace

int open_descriptor_count() {
    // Less the one that lists them.
    return static_cast<int>(
               std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator())) -
           1;
}

std::string short_sound_clip() {
    return fixture("sound_0_2s.wav");
}

std::vector<std::string> many_names_for(const std::string& file, const std::string& folder,
                                        int count) {
    fs::create_directories(folder);
    const std::string extension = fs::path(file).extension().string();
    const fs::path original = fs::path(folder) / ("source" + extension);
    fs::copy_file(file, original, fs::copy_options::overwrite_existing);
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "source-%04d%s", n, extension.c_str());
        const fs::path link = fs::path(folder) / name;
        std::error_code error;
        fs::create_hard_link(original, link, error);
        if (error)
            fs::copy_file(original, link, fs::copy_options::overwrite_existing);
        names.push_back(link.string());
    }
    return names;
}

void leave_free_descriptors(int count) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(limit.rlim_cur, FILLED_LIMIT);
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back(descriptor);
    for (int freed = 0; freed < count && !held.empty(); ++freed) {
        ::close(held.back());
        held.pop_back();
    }
}

LoweredOpenFileLimit::LoweredOpenFileLimit(int free_descriptors) {
    getrlimit(RLIMIT_NOFILE, &previous);
    // A new file takes the lowest free number below the limit; numbers above it that are
    // open (handed down by the parent, say) take none.
    int limit = 0;
    for (int found = 0; found < free_descriptors; ++limit)
        if (fcntl(limit, F_GETFD) < 0)
            ++found;
    rlimit lowered = previous;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_NOFILE, &lowered);
}

LoweredOpenFileLimit::~LoweredOpenFileLimit() {
    setrlimit(RLIMIT_NOFILE, &previous);
}

} // namespace kivo::test
