#pragma once

// Encoding and writing: frames go to their stream's encoder, and the packets that come out
// go to the muxer in order, within the file size limit.

#include "encoder_stage.h"

#include <cstdint>

struct TranscodeRun;
struct OutputStreamState;

// Hands a frame (null: flush) to the stream's encoder stage; what comes back is written in
// hand-over order (see scheduler.h).
void encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame);
// Writes what the encoder returned for one frame, or for the flush, on the run's thread.
void write_encoded(TranscodeRun& run, OutputStreamState& ost, EncodedPackets& result);
// At the end of the run: hands the muxer the packets still held back for the size limit,
// those before the time it cut the streams at.
void write_held_packets(TranscodeRun& run);
// Ends the run on a failed write, trailer or close of an output (`error` < 0; the first one
// counts): the job fails with the system's reason, or ends as stopped when the user stopped it.
void note_write_failure(TranscodeRun& run, int error);

// Size the first output file will have once everything handed to its muxer (and
// `more_bytes` in `more_packets` packets) is written, with the container's own bytes; and
// the size limit in bytes.
int64_t output_size_estimate(TranscodeRun& run, int64_t more_bytes, int64_t more_packets);
int64_t size_limit(const TranscodeRun& run);
