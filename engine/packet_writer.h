#pragma once

// The packet writer: what the encoders return goes to the muxer in hand-over order, within
// the file size limit; a failed write, or an encoder's failure, ends the run. It alone changes its
// figures: its own below, and each output stream's `written` (transcode_state.h), which the other
// stages read.

#include "encoder_stage.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct _JOB_BLOCK;
struct OutputStreamState;
struct TranscodeRun;
class RunSignals;

class PacketWriter {
public:
    PacketWriter(_JOB_BLOCK* job, const RunSignals& signals,
                 std::vector<OutputStreamState>& streams);

    // Writes what the stream's encoder returned for one frame, or for the flush.
    void write_encoded(OutputStreamState& ost, EncodedPackets& result);
    // At the end of the run: hands the muxer the packets still held back for the size limit,
    // those before the time it cut the streams at.
    void write_held_packets();
    // Ends the run on a failed write, header, trailer or close of an output (`error` < 0; the
    // first one counts): the job fails with the system's reason, or ends as stopped when the
    // user stopped it.
    void note_failure(int error);
    // Ends the run on an encoder's failure: the job fails with the library's reason, also
    // when the user stopped it meanwhile (what was encoded is not all that was handed over).
    void note_encoder_failure(bool video, int error);

    bool failed() const { return write_failed_; }
    int64_t packets_written() const { return packets_written_; }
    // A packet that would have passed the size limit ended the writing.
    bool size_limit_reached() const { return size_limit_reached_; }
    // Size the first output file will have once everything handed to its muxer (and
    // `more_bytes` in `more_packets` packets) is written, with the container's own bytes;
    // and the size limit in bytes.
    int64_t output_size_estimate(int64_t more_bytes, int64_t more_packets);
    int64_t size_limit() const;

private:
    bool fits_size_limit(const OutputStreamState& ost, const AVPacket* packet, double time);
    void write_packet(const OutputStreamState& ost, AVPacket* packet);
    bool may_write(const OutputStreamState& ost) const;
    // Whether the packet fits after what was handed to the muxer; its room is taken then.
    bool take_room(const AVPacket* packet);
    // Lowers the time the streams are cut at.
    void cut_streams_at(double time);
    void write_safe_packets();

    _JOB_BLOCK* job_;
    const RunSignals& signals_;
    std::vector<OutputStreamState>& streams_;
    // Size limit: the first output's header, the packets handed to its muxer (written or
    // held for interleaving), and the time of the first packet the limit refused.
    int64_t header_size_ = -1;
    int64_t payload_handed_ = 0;
    int64_t packets_handed_ = 0;
    bool size_limit_reached_ = false;
    double size_cut_time_ = INFINITY; // s
    bool write_failed_ = false;
    int64_t packets_written_ = 0;
};

// Hands a frame (null: flush) to the stream's encoder stage; what comes back is written in
// hand-over order (see scheduler.h).
void encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame);
