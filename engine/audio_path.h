#pragma once

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstdint>

// Scales samples by volume / 256 (256 leaves them as they are), clipping at the format's
// limits; 16-bit samples follow (s * volume + 128) >> 8 exactly.
void apply_volume(uint8_t* const* data, int samples, int channels, AVSampleFormat format,
                  int volume);
