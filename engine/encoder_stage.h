#pragma once

// One output stream's encoder as a stage of its own: the frames handed to it come in on one
// queue, what it returns for each goes out on another, in the same order. The scheduler runs
// it on a thread of its own, or a step at a time on the thread that hands it its frames.

#include "ffmpeg_ptr.h"
#include "stage_queue.h"

#include <cstdio>
#include <memory>
#include <vector>

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A frame handed to an encoder; null: the flush.
struct EncoderInput {
    FramePtr frame;
};

// What an encoder returned for one frame, or for the flush.
struct EncodedPackets {
    bool flush = false;
    bool sent = false; // the encoder took it
    int error = 0;     // the encoder's failure (< 0), after the packets it gave before it
    std::vector<PacketPtr> packets;
};

// Brings an encoder that was not flushed to its end, dropping what it returns: some
// (SVT-AV1) wait for ever on a flush before their first frame, or on being closed before
// their flush. One that never took a frame is given a black picture first (a video
// encoder; the others end as they are).
void end_encoder(AVCodecContext* encoder, bool took_frame);

class EncoderStage {
public:
    // `in_hand`: how many frames may wait in it, or their packets after it.
    EncoderStage(AVCodecContext* encoder, std::unique_ptr<FILE, FileClose> pass_log,
                 std::size_t in_hand);

    // Encodes the next frame handed over and queues what came back; false once the frames
    // have ended.
    bool encode_next();
    // On a thread of its own: encodes until the frames end.
    void run();

    StageQueue<EncoderInput> frames;
    StageQueue<EncodedPackets> packets;

private:
    EncodedPackets encode(const AVFrame* frame);
    // Takes every packet the encoder has ready; false on its failure.
    bool receive_packets(EncodedPackets& result);
    // Writes what the encoder holds of its first-pass statistics; false without any.
    bool write_stats();

    AVCodecContext* encoder_;
    std::unique_ptr<FILE, FileClose> pass_log_; // first pass: the encoder's statistics
    bool stats_written_ = false;                // with a packet
    bool took_frame_ = false;
};
