#pragma once

#include <string>
#include <vector>

namespace kivo::test {

// Every packet of every stream in file order: its stream, times, flags and, with `data`, a
// hash of its bytes. Files whose muxer writes a random identifier into each (Matroska, Ogg)
// are compared by this list instead of their bytes.
std::string packet_list(const std::string& file, bool data = true);

// The PSNR (dB, all planes) of each decoded picture of `file` against the picture of
// `reference` shown at the same time, scaled to the file's size; empty when either fails to
// decode.
std::vector<double> picture_psnr(const std::string& file, const std::string& reference);

// How `file` differs from `expected`, two outputs of one job from `source`, in what the
// program decides rather than the video encoder: the packets' order, times and flags, the
// sound streams' bytes, and each picture's closeness to the source (within 0.5 dB on
// average). Empty when they agree. For an encoder whose bytes vary from run to run with what
// the heap held before it: x264's AVX-512 code reads memory that nobody wrote.
std::string differences_but_the_pictures_bytes(const std::string& file, const std::string& expected,
                                               const std::string& source);

} // namespace kivo::test
