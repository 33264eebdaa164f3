#include "output_file.h"

#include "disk_sync.h"
#include "file_url.h"
#include "temporary_output.h"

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

} // namespace

_OUTPUT_FILE::~_OUTPUT_FILE() {
    container.reset();
    if (!temporary_name.empty()) {
        std::error_code error;
        fs::remove(temporary_name, error);
    }
}

int open_output_file(_OUTPUT_FILE& file, const char* final_name, AVIOInterruptCB interrupt) {
    std::error_code error;
    if (fs::is_directory(final_name, error))
        return AVERROR(EISDIR);
    const auto open_as = [&file](const char* name) {
        const std::string url = file_url(name);
        AVFormatContext* container = file.container.get();
        if (const int failed = avio_open2(&container->pb, url.c_str(), AVIO_FLAG_WRITE,
                                          &container->interrupt_callback, nullptr);
            failed < 0)
            return failed;
        // Muxers that go back over what they wrote (an MP4 moving its index to the front)
        // open the container's name again: it names the file being written.
        av_freep(&container->url);
        container->url = av_strdup(url.c_str());
        return container->url ? 0 : AVERROR(ENOMEM);
    };
    // A device or a pipe is written to, never replaced.
    const fs::file_status status = fs::symlink_status(final_name, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) {
        file.container->interrupt_callback = interrupt;
        return open_as(final_name);
    }
    // A folder that is not there yet is made, with the folders above it.
    const fs::path folder = fs::path(final_name).parent_path();
    if (!folder.empty() && !fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error)
            return AVERROR(error.value());
    }
    // The final name is taken only at the end: a name the folder cannot hold is refused now,
    // not after the whole conversion.
    const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest > 0 && fs::path(final_name).filename().string().size() > std::size_t(longest))
        return AVERROR(ENAMETOOLONG);
    remove_abandoned_outputs(folder.string());
    std::mt19937_64 random(std::random_device{}());
    int reason = EEXIST;
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        std::string name = temporary_output_name(final_name, output_writer(), random());
        // Created with the permissions any new file gets (0666 less the umask).
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0) {
            reason = errno;
            break;
        }
        ::close(descriptor);
        file.temporary_name = std::move(name);
        return open_as(file.temporary_name.c_str());
    }
    // A folder that takes no new file (no free inode, no write permission) is never written
    // to under the final name: a writable older file there would be lost to a failed run.
    return AVERROR(reason);
}

int close_output_file(_OUTPUT_FILE& file) {
    AVFormatContext* container = file.container.get();
    if (!container || !container->pb || (container->oformat->flags & AVFMT_NOFILE))
        return 0;
    const int failed = container->pb->error;
    const int closed = avio_closep(&container->pb);
    return failed < 0 ? failed : closed;
}

int put_output_in_place(_OUTPUT_FILE& file, const char* final_name) {
    if (file.temporary_name.empty())
        return 0;
    if (const int unsynced = sync_file(file.temporary_name))
        return AVERROR(unsynced);
    std::error_code error;
    fs::rename(file.temporary_name, final_name, error);
    if (error)
        return AVERROR(error.value());
    file.temporary_name.clear();
    // The file is in place; a folder whose entry does not reach the disk only risks the
    // rename, which leaves the older file.
    sync_folder_of(final_name);
    return 0;
}
