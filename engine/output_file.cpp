#include "output_file.h"

#include "file_url.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

// "<folder>/.<name>.<random>": next to the final file, so that a rename replaces it in one step.
std::string temporary_name_for(const fs::path& final_name, std::mt19937_64& random) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    std::string name = ".";
    name += final_name.filename().string();
    name += suffix;
    return (final_name.parent_path() / name).string();
}

} // namespace

_OUTPUT_FILE::~_OUTPUT_FILE() {
    container.reset();
    if (!temporary_name.empty()) {
        std::error_code error;
        fs::remove(temporary_name, error);
    }
}

bool open_output_file(_OUTPUT_FILE& file, const char* final_name) {
    std::error_code error;
    if (fs::is_directory(final_name, error))
        return false;
    const auto open_as = [&file](const char* name) {
        return avio_open2(&file.container->pb, file_url(name).c_str(), AVIO_FLAG_WRITE, nullptr,
                          nullptr) >= 0;
    };
    // A device or a pipe is written to, never replaced.
    const fs::file_status status = fs::symlink_status(final_name, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
        return open_as(final_name);
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        std::string name = temporary_name_for(final_name, random);
        // Created with the permissions any new file gets (0666 less the umask).
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            break;
        ::close(descriptor);
        file.temporary_name = std::move(name);
        return open_as(file.temporary_name.c_str());
    }
    // A folder that takes no new file may still hold a writable file of that name.
    return open_as(final_name);
}

bool put_output_in_place(_OUTPUT_FILE& file, const char* final_name) {
    if (file.temporary_name.empty())
        return true;
    std::error_code error;
    fs::rename(file.temporary_name, final_name, error);
    if (error)
        return false;
    file.temporary_name.clear();
    return true;
}
