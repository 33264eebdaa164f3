#pragma once

// The messages between the converter and a worker process that converts one job: a length
// (4 bytes, lowest first) of what follows, a kind byte and the body. A body of several
// values is a list of named texts, each text with its own length, so any byte may be in a
// value. The converter sends the job and the controls, the worker its progress, log lines,
// statistics and the job's result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class worker_message : uint8_t {
    // To the worker.
    job = 1,
    stop = 2,
    pause = 3,
    resume = 4,
    // From the worker.
    progress = 10,         // fields "seconds" and "text"
    codec_log = 11,        // one line of the job's block of the codec log
    library_log = 12,      // fields "level" and "text": a library message nobody captured
    statistics = 13,       // the run's final statistics line
    temporary_output = 14, // the hidden name the output is being written under
    result = 15,           // the job's figures once its output is closed
    pause_hold = 16,       // fields "held" (0 or 1) and "looks": the run's pause hold changed
};

struct _WORKER_MESSAGE {
    worker_message kind = worker_message::job;
    std::string body;
};

using _MESSAGE_FIELDS = std::vector<std::pair<std::string, std::string>>;

// A message larger than this is taken for a broken stream.
constexpr std::size_t WORKER_MESSAGE_LIMIT = 16u << 20;

std::string encode_worker_message(const _WORKER_MESSAGE& message);

// Writes the whole message to a socket or a pipe, through interrupted writes. A socket whose
// other end is gone gives false, never SIGPIPE.
bool write_worker_message(int fd, const _WORKER_MESSAGE& message);

std::string encode_fields(const _MESSAGE_FIELDS& fields);
// Null for a body that is not a list of fields.
std::optional<_MESSAGE_FIELDS> decode_fields(std::string_view body);
// The value of the first field of that name; null when there is none.
const std::string* field_value(const _MESSAGE_FIELDS& fields, std::string_view name);

// Cuts the bytes read from a stream into messages, whatever pieces they come in.
class TWorkerMessageReader {
public:
    void feed(const char* data, std::size_t size);
    // The next whole message; none while it is still incomplete, or once the stream is broken.
    std::optional<_WORKER_MESSAGE> next();
    // A length beyond the limit or an unknown kind: nothing after it can be trusted.
    bool broken() const { return broken_; }
    // Bytes of a message not yet complete.
    bool partial() const { return !broken_ && start_ < buffer_.size(); }

    // Reads what is there (once) and feeds it: the byte count, 0 at the end of the stream,
    // -1 on an error (errno set; EINTR and EAGAIN included).
    long read_from(int fd);

private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

// A descriptor of ours (a channel's end, a path opened for the sandbox), closed with it.
class TOwnedDescriptor {
public:
    explicit TOwnedDescriptor(int fd = -1) : fd_(fd) {}
    ~TOwnedDescriptor() { reset(); }
    TOwnedDescriptor(const TOwnedDescriptor&) = delete;
    TOwnedDescriptor& operator=(const TOwnedDescriptor&) = delete;
    int get() const { return fd_; }
    void reset();

private:
    int fd_;
};

// Blocks until one whole message has come; none at the end of the stream or on an error.
std::optional<_WORKER_MESSAGE> read_worker_message(int fd, TWorkerMessageReader& reader);
