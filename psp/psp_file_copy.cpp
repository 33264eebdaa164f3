/*
 * Copies a regular file in steps driven by the caller: start() opens both descriptors,
 * copy_next_chunk() moves up to CHUNK_SIZE bytes per call, and finish() flushes, closes and
 * renames once the source is exhausted. The descriptors and partial_name record what is left to
 * clean up: -1 means nothing to close, an empty name nothing to unlink. Errors while copying go
 * through fail(), which stores the text and then abandons the copy.
 */
#include "psp_file_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TChunkedFileCopy::~TChunkedFileCopy() {
    abandon();
}

std::string TChunkedFileCopy::temporary_name(const std::string& target) {
    return target + ".part";
}

bool TChunkedFileCopy::start(const std::string& source, const std::string& target) {
    abandon();
    failure_text.clear();
    source_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat source_status {};
    int error = 0;
    if (source_fd < 0 || ::fstat(source_fd, &source_status) < 0)
        error = errno;
    else if (!S_ISREG(source_status.st_mode))
        error = S_ISDIR(source_status.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        note_failure(error);
        close_files();
        return false;
    }
    source_name = source;
    target_name = target;
    partial_name = temporary_name(target);
    partial_fd = ::open(partial_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (partial_fd < 0) {
        note_failure(errno);
        close_files();
        // With the name cleared, a later abandon() does not unlink a file that this object never
        // opened.
        partial_name.clear();
        return false;
    }
    total = source_status.st_size;
    done = 0;
    return true;
}

TChunkedFileCopy::Step TChunkedFileCopy::copy_next_chunk() {
    if (source_fd < 0 || partial_fd < 0)
        return Step::failed;
    std::vector<char> chunk(CHUNK_SIZE);
    ssize_t got;
    do
        got = ::read(source_fd, chunk.data(), chunk.size());
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return fail(errno);
    // A 2.5 MiB file typically takes three calls that return `more` and a fourth that reads
    // nothing and completes; an empty file completes on the first.
    if (got == 0)
        return finish() ? Step::complete : fail(errno);
    for (ssize_t written = 0; written < got;) {
        const ssize_t n = ::write(partial_fd, chunk.data() + written, got - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a full disk, since retrying it could loop forever.
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        written += n;
    }
    // Start writing back now, so that a slow stick shows real progress and the final
    // flush has little left to do.
    ::sync_file_range(partial_fd, done, got, SYNC_FILE_RANGE_WRITE);
    done += got;
    return Step::more;
}

bool TChunkedFileCopy::finish() {
    // EINVAL means the file does not support synchronising, so the copy goes on without the flush.
    if (::fdatasync(partial_fd) < 0 && errno != EINVAL)
        return false;
    const int closed = ::close(partial_fd);
    // Reset even when close fails, so that abandon() cannot close the same number twice.
    partial_fd = -1;
    if (closed < 0)
        return false;
    // The copy keeps the source's modification time where the file system can take it.
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(source_name, error);
    if (!error)
        fs::last_write_time(partial_name, modified, error);
    if (::rename(partial_name.c_str(), target_name.c_str()) < 0)
        return false;
    partial_name.clear();
    close_files();
    return true;
}

TChunkedFileCopy::Step TChunkedFileCopy::fail(int error) {
    note_failure(error);
    abandon();
    return Step::failed;
}

void TChunkedFileCopy::note_failure(int error) {
    failure_text = std::strerror(error);
}

void TChunkedFileCopy::abandon() {
    close_files();
    if (!partial_name.empty()) {
        ::unlink(partial_name.c_str());
        partial_name.clear();
    }
}

void TChunkedFileCopy::close_files() {
    if (source_fd >= 0)
        ::close(source_fd);
    if (partial_fd >= 0)
        ::close(partial_fd);
    source_fd = partial_fd = -1;
}
