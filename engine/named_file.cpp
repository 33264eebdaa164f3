#include "named_file.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string resolved_name(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    if (error)
        return {};
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

bool is_file(const std::string& name, const struct stat& status) {
    struct stat now;
    return ::stat(name.c_str(), &now) == 0 && now.st_dev == status.st_dev &&
           now.st_ino == status.st_ino;
}

} // namespace

_NAMED_FILE take_named_file(const std::string& name) {
    _NAMED_FILE file;
    file.name = name;
    file.resolved = resolved_name(name);
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        file.exists = true;
        file.device = status.st_dev;
        file.inode = status.st_ino;
    }
    return file;
}

bool names_one_of_files(const std::string& name, const std::vector<const _NAMED_FILE*>& files) {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0)
        return false;
    const auto is_now = [&](const _NAMED_FILE* file) { return is_file(file->name, status); };
    // Another name may have been linked to this file, or one of `files` to it, at any time.
    if (status.st_nlink > 1)
        return std::any_of(files.begin(), files.end(), is_now);
    // The file's one name is where `name` resolves: a name of `files` that reaches it now was
    // that file when taken, or resolved to that place (and was replaced since, or made).
    const std::string resolved = resolved_name(name);
    return std::any_of(files.begin(), files.end(), [&](const _NAMED_FILE* file) {
        const bool was_it =
            file->exists && file->device == status.st_dev && file->inode == status.st_ino;
        return (was_it || file->resolved == resolved) && is_now(file);
    });
}
