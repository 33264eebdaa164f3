#include "container_facts.h"

#include "file_contents.h"
#include "media_fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kivo::test {

namespace {

const std::string pack_code("\0\0\1\xba", 4);
const std::string sequence_code("\0\0\1\xb3", 4);
// The GUIDs of the ASF header object and of its file properties, as the file stores them.
const std::string asf_header("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c",
                             16);
const std::string
    asf_file_properties("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);

// Bytes of a file; past its end they read as zero.
class Bytes {
public:
    explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
    const std::string& all() const { return bytes_; }
    uint32_t operator[](std::size_t at) const {
        return at < bytes_.size() ? static_cast<uint8_t>(bytes_[at]) : 0;
    }
    uint32_t big_endian_32(std::size_t at) const {
        return (*this)[at] << 24 | (*this)[at + 1] << 16 | (*this)[at + 2] << 8 | (*this)[at + 3];
    }
    uint32_t little_endian_32(std::size_t at) const {
        return (*this)[at] | (*this)[at + 1] << 8 | (*this)[at + 2] << 16 | (*this)[at + 3] << 24;
    }

private:
    std::string bytes_;
};

// The maximum bit rate of the first MPEG-4 video decoder configuration; -1 if none.
int mp4_video_max_bit_rate(const Bytes& bytes) {
    for (std::size_t box = bytes.all().find("esds"); box != std::string::npos;
         box = bytes.all().find("esds", box + 4)) {
        std::size_t at = box + 8; // past the version and flags
        const auto skip_length = [&] {
            while (at < bytes.all().size() && (bytes[at] & 0x80))
                ++at;
            ++at;
        };
        if (bytes[at++] != 0x03) // the elementary stream descriptor
            continue;
        skip_length();
        at += 3;                 // its id and flags
        if (bytes[at++] != 0x04) // the decoder configuration
            continue;
        skip_length();
        if (bytes[at] == 0x20) // MPEG-4 visual; then the stream type and the buffer size
            return static_cast<int>(bytes.big_endian_32(at + 5));
    }
    return -1;
}

} // namespace

ProgramStreamFacts program_stream_facts(const std::string& file) {
    const Bytes bytes(file_bytes(file));
    ProgramStreamFacts facts;
    facts.program_stream = bytes.all().starts_with(pack_code);
    if (!facts.program_stream)
        return facts;
    facts.pack_size = bytes.all().find(pack_code, 1);
    // An MPEG-2 pack header starts with the bits 01, an MPEG-1 one with 0010; the rate is
    // in units of 50 bytes a second.
    facts.mpeg2_packs = (bytes[4] >> 6) == 1;
    const uint32_t rate_units = facts.mpeg2_packs
                                    ? bytes[10] << 14 | bytes[11] << 6 | bytes[12] >> 2
                                    : (bytes[9] & 0x7f) << 15 | bytes[10] << 7 | bytes[11] >> 1;
    facts.mux_rate = static_cast<int>(rate_units * 400);
    facts.navigation_packs = bytes.all().find(std::string("\0\0\1\xbf", 4)) != std::string::npos;
    facts.scan_offsets =
        bytes.all().find(std::string("\0\0\1\xb2\x10\x0e", 6)) != std::string::npos;
    // The sequence header: sizes, aspect and rate, 18 bits of bit rate, a marker, then 10
    // bits of buffer size in units of 16 kbit.
    if (const std::size_t sequence = bytes.all().find(sequence_code);
        sequence != std::string::npos) {
        const std::size_t at = sequence + 10;
        facts.video_buffer_size =
            static_cast<int>(((bytes[at] & 0x1f) << 5 | bytes[at + 1] >> 3) * 16384);
    }
    return facts;
}

int declared_video_bit_rate(const std::string& file) {
    const Bytes bytes(file_bytes(file));
    if (const std::size_t sequence = bytes.all().find(sequence_code);
        bytes.all().starts_with(pack_code) && sequence != std::string::npos) {
        // 18 bits in units of 400 bit/s, all ones for a variable rate.
        const std::size_t at = sequence + 8;
        const uint32_t units = bytes[at] << 10 | bytes[at + 1] << 2 | bytes[at + 2] >> 6;
        return units == 0x3ffff ? -1 : static_cast<int>(units * 400);
    }
    if (const int rate = mp4_video_max_bit_rate(bytes); rate >= 0)
        return rate;
    // The bit rate of all streams in the AVI main header or the ASF file properties, less the
    // sound's.
    long long all = -1;
    if (const std::size_t header = bytes.all().find("avih");
        bytes.all().starts_with("RIFF") && header != std::string::npos) {
        // After the microseconds a picture come the bytes a second.
        all = 8LL * bytes.little_endian_32(header + 12);
    } else if (const std::size_t properties = bytes.all().find(asf_file_properties);
               bytes.all().starts_with(asf_header) && properties != std::string::npos) {
        // After the object's size, the file's id, six 64-bit figures and three 32-bit ones.
        all = bytes.little_endian_32(properties + 100);
    }
    if (all >= 0) {
        const long long sound = std::atoll(probe_value(file, "stream=bit_rate", "a:0").c_str());
        return static_cast<int>(all - sound);
    }
    const std::string rate = probe_value(file, "stream=bit_rate", "v:0");
    return rate.empty() || rate == "N/A" ? -1 : std::atoi(rate.c_str());
}

} // namespace kivo::test
