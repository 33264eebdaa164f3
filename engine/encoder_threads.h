#pragma once

// Each output stream's encoder on a thread of its own, so that the sound is encoded beside
// the pictures and the pictures beside the loop that decodes and converts them. The loop
// hands frames over in its own order; what the encoders return is written in that same
// order, whichever encoder finishes first, so the file is the one a run on one thread
// writes.

#include "ffmpeg_ptr.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TranscodeRun;
struct OutputStreamState;

// What an encoder returned for one frame, or for the flush.
struct EncodedPackets {
    bool sent = false; // the encoder took it
    std::vector<PacketPtr> packets;
};

class EncoderThreads {
public:
    explicit EncoderThreads(TranscodeRun& run);
    // Lets every encoder finish what it was handed, then joins the threads. What was not
    // written by then is dropped.
    ~EncoderThreads();
    EncoderThreads(const EncoderThreads&) = delete;
    EncoderThreads& operator=(const EncoderThreads&) = delete;

    // Hands a new reference of `frame` (null: the flush) to the stream's encoder. Writes
    // what has come back meanwhile; waits while the stream has its fill of frames in hand.
    void hand_over(OutputStreamState& ost, const AVFrame* frame);
    // Writes, in hand-over order, what the encoders have returned; with `everything`, waits
    // until all that was handed over is written.
    void write_returned(bool everything);

private:
    struct Request {
        int stream = 0;
        FramePtr frame; // null: the flush
        EncodedPackets result;
        bool done = false;
    };
    struct Worker {
        std::deque<Request*> pending; // in hand-over order
        int in_hand = 0;              // handed over, not yet written
        int limit = 0;
        std::thread thread;
    };

    void encode(int stream);
    // Writes the oldest request once it is done; `lock` is held on entry and on return.
    void write_oldest(std::unique_lock<std::mutex>& lock);

    TranscodeRun& run_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool closing_ = false;
    std::deque<std::unique_ptr<Request>> order_; // every request not yet written, oldest first
    std::vector<Worker> workers_;                // one per output stream
};
