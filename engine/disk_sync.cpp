/*
 * Opens a path just long enough to fsync it and returns 0 or an errno value; the file and folder
 * variants differ only in their open flags.
 */
#include "disk_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

int sync_opened(const std::string& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // The result is taken before close, which may overwrite errno.
    const int synced = sync_descriptor(descriptor);
    ::close(descriptor);
    return synced;
}

} // namespace

int sync_descriptor(int descriptor) {
    if (::fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS)
        return 0;
    return errno;
}

int sync_file(const std::string& path) {
    // O_NONBLOCK keeps open from waiting for a writer on a pipe.
    return sync_opened(path, O_RDONLY | O_NONBLOCK);
}

int sync_folder_of(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return sync_opened(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
}
