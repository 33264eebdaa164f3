#pragma once

// A file copy done one chunk at a time, so that its owner can show progress and cancel
// between chunks. The data go to a temporary file beside the target, which takes the
// target's name only when the copy is complete: a cancelled or failed copy leaves nothing.

#include <cstddef>
#include <cstdint>
#include <string>

class TChunkedFileCopy {
public:
    static constexpr size_t CHUNK_SIZE = 1024 * 1024;

    enum class Step { more, complete, failed };

    TChunkedFileCopy() = default;
    TChunkedFileCopy(const TChunkedFileCopy&) = delete;
    TChunkedFileCopy& operator=(const TChunkedFileCopy&) = delete;
    ~TChunkedFileCopy();

    // Opens the source and creates the temporary file; false when either fails.
    bool start(const std::string& source, const std::string& target);
    // Copies the next chunk. On `complete` the target exists (replacing an older file of
    // that name); on `failed` the temporary file is gone.
    Step copy_next_chunk();
    // Stops the copy and removes the temporary file.
    void abandon();

    // Why the last start or chunk failed, in the system's words ("No space left on device").
    const std::string& failure() const { return failure_text; }

    int64_t total_bytes() const { return total; }
    int64_t bytes_done() const { return done; }

    // The temporary name a copy to `target` writes to.
    static std::string temporary_name(const std::string& target);

private:
    Step fail(int error);
    void note_failure(int error);
    bool finish();
    void close_files();

    std::string source_name;
    std::string target_name;
    std::string partial_name;
    std::string failure_text;
    int source_fd = -1;
    int partial_fd = -1;
    int64_t total = 0;
    int64_t done = 0;
};
