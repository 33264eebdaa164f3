#pragma once

// The packet loop: reads the input whose output lags most, passes what its decoders give to
// the picture and sound paths, ends at the end of the inputs, a limit or a stop, and
// flushes the decoders and encoders.

#include <cstdint>

struct TranscodeRun;
struct InputStreamState;

void run_packet_loop(TranscodeRun& run);
void flush_encoders(TranscodeRun& run);

// Seconds of the input clock an output stream follows.
double sync_time(const TranscodeRun& run, const InputStreamState& ist);

// A timestamp jump of `delta` us seen in a decoded picture of `ist` (its first packets had no
// earlier time to be compared with): the input's clock moves by it, and so do the times its
// other streams expect, as their packets come in the jumped time too.
void move_input_clock(TranscodeRun& run, const InputStreamState& ist, int64_t delta);
