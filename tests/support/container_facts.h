#pragma once

// What the bytes of a converted file declare where ffprobe does not say it: the structure of
// an MPEG program stream and the video bit rate a container or stream header gives.

#include <cstddef>
#include <string>

namespace kivo::test {

struct ProgramStreamFacts {
    bool program_stream = false; // the file starts with a pack header
    std::size_t pack_size = 0;   // from the first pack header to the second
    bool mpeg2_packs = false;    // MPEG-2 pack headers, else MPEG-1 ones
    int mux_rate = 0;            // of the first pack header, in bit/s
    bool navigation_packs = false;
    bool scan_offsets = false; // SVCD scan information in the pictures' user data
    int video_buffer_size = 0; // of the first sequence header, in bits
};
ProgramStreamFacts program_stream_facts(const std::string& file);

// The video bit rate the file declares: the first sequence header of MPEG video in a program
// stream, the decoder configuration of MPEG-4 video in an MP4 family file (the muxer writes
// the encoder's rate there while the stream stays under it), the rate of all streams in the
// AVI main header or the ASF file properties less the sound's, or else the stream's bit rate
// as ffprobe reads it. -1 when it declares none or a variable rate.
int declared_video_bit_rate(const std::string& file);

} // namespace kivo::test
