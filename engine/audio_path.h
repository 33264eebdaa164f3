#pragma once

// The sound path of a run: decoded sound resampled to the encoder's rate, channels and
// format, its volume changed, gathered in a FIFO and given to the encoder in frames of the
// encoder's size.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>

struct TranscodeRun;
struct InputStreamState;
struct OutputStreamState;

bool prepare_audio_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist);
void encode_audio_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        const AVFrame* samples);
// Gives the encoder what the resampler and the FIFO still hold.
void flush_audio_stream(TranscodeRun& run, OutputStreamState& ost);
// The decoded sound without its first `skip_us` (rounded up to whole samples), with the
// input stream's time moved on to match; null when nothing is left.
AVFrame* sound_after(InputStreamState& ist, AVFrame* samples, int64_t skip_us);

// Scales samples by volume / 256 (256 leaves them as they are), clipping at the format's
// limits; 16-bit samples follow (s * volume + 128) >> 8 exactly.
void apply_volume(uint8_t* const* data, int samples, int channels, AVSampleFormat format,
                  int volume);
