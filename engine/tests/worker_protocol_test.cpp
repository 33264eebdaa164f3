/*
 * Tests the worker's message stream from the bytes up. Messages are encoded, joined and fed to a
 * reader in pieces, then sent through a real socket and pipe, and must come out with the same
 * kinds and bodies in the same order. Malformed input must stop the reader for good, and the field
 * encoding used inside bodies is tested by itself.
 */
#include "worker_protocol.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The order matters to the tests below: they take entries 0 and 1 by index, and the socket and
// pipe test sends the first four, leaving out the 200000-byte one, which could fill a pipe and
// block the writer forever.
const std::vector<_WORKER_MESSAGE> sample_messages = {
    {worker_message::job, encode_fields({{"settings", "a=1\nb=2\n"}, {"source", "/x/y z.avi"}})},
    {worker_message::stop, ""},
    {worker_message::progress, encode_fields({{"seconds", "12"}, {"text", "Frame: 1"}})},
    // Every byte value, NUL and the length's own bytes included.
    {worker_message::codec_log,
     [] {
         std::string all;
         for (int i = 0; i < 256; ++i)
             all.push_back(static_cast<char>(i));
         return all;
     }()},
    {worker_message::result, std::string(200000, 'r')},
};

std::string stream_of(const std::vector<_WORKER_MESSAGE>& messages) {
    std::string stream;
    for (const _WORKER_MESSAGE& message : messages)
        stream += encode_worker_message(message);
    return stream;
}

void expect_same(const std::vector<_WORKER_MESSAGE>& got,
                 const std::vector<_WORKER_MESSAGE>& sent) {
    // This ASSERT returns from the helper alone, which is enough to keep the loop from indexing
    // past the end of got; the calling test carries on.
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].kind, sent[i].kind) << "message " << i;
        EXPECT_EQ(got[i].body, sent[i].body) << "message " << i;
    }
}

TEST(WorkerProtocol, MessagesComeOutWholeWhateverPiecesTheBytesComeIn) {
    const std::string stream = stream_of(sample_messages);
    // Pieces of 1 and 3 bytes split the length itself, while the full size delivers every message
    // in one call.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        TWorkerMessageReader reader;
        std::vector<_WORKER_MESSAGE> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            // One feed can complete several messages, so the reader is drained before it gets more
            // bytes.
            while (auto message = reader.next())
                got.push_back(*message);
        }
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        expect_same(got, sample_messages);
        EXPECT_FALSE(reader.partial());
        EXPECT_FALSE(reader.broken());
    }
}

TEST(WorkerProtocol, AnUnfinishedMessageStaysPartialAndABadOneBreaksTheStream) {
    const std::string whole = encode_worker_message(sample_messages[0]);
    TWorkerMessageReader cut;
    // One byte short: the reader must hand out nothing yet and must not treat the stream as
    // broken.
    cut.feed(whole.data(), whole.size() - 1);
    EXPECT_FALSE(cut.next());
    EXPECT_TRUE(cut.partial());

    struct bad_case {
        const char* what;
        std::string bytes;
    };
    // The sizes are given explicitly because a NUL would end the string early. The four length
    // bytes run from the lowest up and count the kind byte: the last case has length 1 and just
    // the kind 0x63, and the second claims 2147483647 bytes.
    const std::vector<bad_case> bad = {
        {"zero length", std::string("\0\0\0\0", 4)},
        {"beyond the limit", std::string("\xff\xff\xff\x7f", 4) + "x"},
        {"unknown kind", std::string("\x01\0\0\0\x63", 5)},
    };
    for (const bad_case& entry : bad) {
        TWorkerMessageReader reader;
        // A valid message follows the bad bytes, to show that the reader doesn't pick up the
        // stream again after an error.
        const std::string bytes = entry.bytes + encode_worker_message(sample_messages[1]);
        reader.feed(bytes.data(), bytes.size());
        EXPECT_FALSE(reader.next()) << entry.what;
        EXPECT_TRUE(reader.broken()) << entry.what;
        EXPECT_FALSE(reader.next()) << entry.what << ": nothing after a broken message";
    }
}

TEST(WorkerProtocol, FieldsKeepNamesValuesAndOrderAndRefuseCutBodies) {
    // Covers an empty name and value, a NUL and a line break inside a value, and a repeated name.
    const _MESSAGE_FIELDS fields = {
        {"error_code", "0"}, {"", ""}, {"text", std::string("a\0b\nc", 5)}, {"error_code", "2"}};
    const std::string body = encode_fields(fields);
    const std::optional<_MESSAGE_FIELDS> decoded = decode_fields(body);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fields);
    ASSERT_TRUE(field_value(*decoded, "error_code"));
    EXPECT_EQ(*field_value(*decoded, "error_code"), "0") << "the first of a name";
    EXPECT_EQ(field_value(*decoded, "missing"), nullptr);
    // A cut between two fields may still decode, but to fewer of them, so the test only rules out
    // getting all four back.
    for (std::size_t cut = 1; cut < body.size(); ++cut)
        EXPECT_FALSE(decode_fields(std::string_view(body).substr(0, cut)) &&
                     decode_fields(std::string_view(body).substr(0, cut))->size() == fields.size())
            << "cut at " << cut;
    EXPECT_TRUE(decode_fields("") && decode_fields("")->empty());
}

TEST(WorkerProtocol, MessagesCrossASocketAndAPipeAndAGoneReaderIsAFailureNotASignal) {
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    struct channel {
        const char* what;
        int write_end;
        int read_end;
    };
    for (const channel& entry :
         {channel{"socket", sockets[0], sockets[1]}, channel{"pipe", pipe_ends[1], pipe_ends[0]}}) {
        // Small messages only: nothing reads while they are written.
        const std::vector<_WORKER_MESSAGE> small(sample_messages.begin(),
                                                 sample_messages.begin() + 4);
        for (const _WORKER_MESSAGE& message : small)
            ASSERT_TRUE(write_worker_message(entry.write_end, message)) << entry.what;
        // Closing the write end gives the reader its end of file; without it the loop below would
        // wait forever after the last message.
        close(entry.write_end);
        TWorkerMessageReader reader;
        std::vector<_WORKER_MESSAGE> got;
        while (auto message = read_worker_message(entry.read_end, reader))
            got.push_back(*message);
        SCOPED_TRACE(entry.what);
        expect_same(got, small);
        EXPECT_FALSE(reader.partial());
    }
    close(pipe_ends[0]);
    int gone[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gone), 0);
    close(gone[1]);
    EXPECT_FALSE(write_worker_message(gone[0], sample_messages[1]));
    // errno is checked before close(), which could overwrite it. Reaching this line also shows
    // that no SIGPIPE ended the process.
    EXPECT_EQ(errno, EPIPE);
    close(gone[0]);
    close(sockets[1]);
}

} // namespace
