/*
 * Turns worker messages into bytes and back, and moves those bytes over a descriptor. On the way
 * out, a message is framed with its length and kind and written until nothing is left; on the way
 * in, bytes gather in a reader's buffer, which gives up a message once its frame is complete.
 * Frames and field lists use the same pair of length helpers, so the two helpers have to change
 * together.
 */
#include "worker_protocol.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shifting makes the order independent of the machine's own: 300 becomes the bytes 44, 1, 0, 0.
// Just the low 32 bits of the length are written.
void put_length(std::string& out, std::size_t length) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes are there. Each goes through uint8_t because a
// plain char may be signed, and a byte of 200 would then set all the higher bits.
std::size_t get_length(std::string_view bytes) {
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::size_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return length;
}

// A new kind must be listed here as well, or the reader takes its first message for a broken
// stream.
bool known_kind(uint8_t kind) {
    switch (static_cast<worker_message>(kind)) {
    case worker_message::job:
    case worker_message::stop:
    case worker_message::pause:
    case worker_message::resume:
    case worker_message::progress:
    case worker_message::codec_log:
    case worker_message::library_log:
    case worker_message::statistics:
    case worker_message::temporary_output:
    case worker_message::result:
    case worker_message::pause_hold:
        return true;
    }
    return false;
}

} // namespace

std::string encode_worker_message(const _WORKER_MESSAGE& message) {
    std::string out;
    out.reserve(5 + message.body.size());
    // The length counts the kind byte too, so a stop without a body is 1, 0, 0, 0 and then 2.
    put_length(out, message.body.size() + 1);
    out.push_back(static_cast<char>(message.kind));
    out += message.body;
    return out;
}

bool write_worker_message(int fd, const _WORKER_MESSAGE& message) {
    const std::string bytes = encode_worker_message(message);
    std::size_t done = 0;
    // send comes first because it can hold back SIGPIPE by a flag; a descriptor that turns out to
    // be no socket goes on with write.
    bool socket = true;
    while (done < bytes.size()) {
        const char* data = bytes.data() + done;
        const std::size_t left = bytes.size() - done;
        ssize_t written = socket ? send(fd, data, left, MSG_NOSIGNAL) : write(fd, data, left);
        if (written < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Part of the frame may be out already, so after false the stream cannot carry another
        // message.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string encode_fields(const _MESSAGE_FIELDS& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        put_length(out, name.size());
        out += name;
        put_length(out, value.size());
        out += value;
    }
    return out;
}

std::optional<_MESSAGE_FIELDS> decode_fields(std::string_view body) {
    _MESSAGE_FIELDS fields;
    const auto text = [&body](std::string& out) {
        if (body.size() < 4)
            return false;
        const std::size_t length = get_length(body);
        // Subtracting on the checked side, not adding 4 to the length, keeps a huge length from
        // wrapping round.
        if (body.size() - 4 < length)
            return false;
        out.assign(body.substr(4, length));
        body.remove_prefix(4 + length);
        return true;
    };
    while (!body.empty()) {
        std::string name;
        std::string value;
        // A name without its value voids the whole list, while an empty body is a valid empty
        // list.
        if (!text(name) || !text(value))
            return std::nullopt;
        fields.emplace_back(std::move(name), std::move(value));
    }
    return fields;
}

const std::string* field_value(const _MESSAGE_FIELDS& fields, std::string_view name) {
    for (const auto& field : fields)
        if (field.first == name)
            return &field.second;
    return nullptr;
}

void TWorkerMessageReader::feed(const char* data, std::size_t size) {
    if (broken_)
        return;
    // What the messages taken out leave is dropped before it piles up.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        // Waiting until half the buffer is used up means an erase moves no more bytes than were
        // already consumed.
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

std::optional<_WORKER_MESSAGE> TWorkerMessageReader::next() {
    if (broken_ || buffer_.size() - start_ < 4)
        return std::nullopt;
    const std::string_view rest = std::string_view(buffer_).substr(start_);
    const std::size_t length = get_length(rest);
    // Zero is broken too, as even an empty message has its kind byte.
    if (length == 0 || length > WORKER_MESSAGE_LIMIT) {
        broken_ = true;
        return std::nullopt;
    }
    // start_ has not moved, so the next call reads the same length again with more bytes behind
    // it.
    if (rest.size() - 4 < length)
        return std::nullopt;
    const auto kind = static_cast<uint8_t>(rest[4]);
    if (!known_kind(kind)) {
        broken_ = true;
        return std::nullopt;
    }
    _WORKER_MESSAGE message{static_cast<worker_message>(kind),
                            std::string(rest.substr(5, length - 1))};
    start_ += 4 + length;
    return message;
}

long TWorkerMessageReader::read_from(int fd) {
    char chunk[65536];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0)
        feed(chunk, static_cast<std::size_t>(got));
    return static_cast<long>(got);
}

void TOwnedDescriptor::reset() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::optional<_WORKER_MESSAGE> read_worker_message(int fd, TWorkerMessageReader& reader) {
    for (;;) {
        // Buffered messages go first; reading before that could block although a whole message is
        // already here.
        if (std::optional<_WORKER_MESSAGE> message = reader.next())
            return message;
        if (reader.broken())
            return std::nullopt;
        const long got = reader.read_from(fd);
        if (got == 0 || (got < 0 && errno != EINTR))
            return std::nullopt;
    }
}
