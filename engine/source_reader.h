#pragma once

// Reading and decoding the source: the packet loop takes what each packet of the source gave
// as one event. On the run's thread the loop reads each event when it wants it; with the
// decoder thread the source is read and decoded ahead of the loop (a picture and the sound
// that goes with it), and the loop takes the same events in the same order, so every rule of
// the loop sees what it saw on one thread.

#include "ffmpeg_ptr.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct TranscodeRun;

// A decoded frame, with what the loop needs of the moment it came out of the decoder.
struct DecodedFrame {
    FramePtr frame;
    AVRational decoder_rate{0, 1}; // the decoder's frame rate then
    int64_t packet_number = 0;     // of the event whose packet it was decoded from
};

// What one packet of the source gave, or the end of the source.
struct SourceEvent {
    int64_t number = 0; // events of the run in reading order, from 0
    bool end_of_input = false;
    int input_file = 0;
    int input_index = -1;         // the packet's stream in the input stream table
    int64_t dts = AV_NOPTS_VALUE; // us, after the timestamp-jump rule
    bool jump_mended = false;     // the packet's input had a timestamp jump
    bool failed = false;          // the decoder refused the packet or reported an error
    int64_t packets_sent = 0;     // the stream's counts after this packet
    int64_t frames_received = 0;
    std::vector<DecodedFrame> frames;
    bool abandoned = false; // the loop ended while the packet was being read
};

class SourceReader;

// Reads the next packet of `input_file` that an output uses, mends a timestamp jump and
// decodes it into `event`. `reader` is the decoder thread when it is the one reading.
void read_source_event(TranscodeRun& run, int input_file, SourceEvent& event, SourceReader* reader);
// Everything the stream's decoder still holds, drained with the flush.
void drain_at_end(TranscodeRun& run, int input_index, std::vector<DecodedFrame>& frames);

class SourceReader {
public:
    // Starts the decoder thread on the run's one input.
    explicit SourceReader(TranscodeRun& run);
    // Ends reading (finish() first when the loop has ended) and joins the thread.
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The next event, once the loop is done with the one before; false when the thread
    // stopped reading for the user's stop request.
    bool next(SourceEvent& event);
    // The loop has ended: stops reading and flushes the decoders. `held` gets, per input
    // stream, what the decoders held after the last event the loop took, in their order:
    // the pictures and sound the loop's flush passes on.
    void finish(std::vector<std::vector<DecodedFrame>>& held);
    // Called by the decoder thread: waits until the loop has taken every event read so far,
    // when the next step reads what the loop may still change. False when the loop ended.
    bool wait_for_loop();

private:
    void read();
    bool has_room() const;
    bool picture_may_move_clock(const SourceEvent& event);

    TranscodeRun& run_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SourceEvent> queue_;
    int pictures_queued_ = 0;
    int frames_queued_ = 0;
    int64_t read_events_ = 0;  // put in the queue
    int64_t taken_events_ = 0; // given to the loop
    int64_t done_events_ = 0;  // the loop is done with them
    bool reading_ended_ = false;
    bool loop_ended_ = false;
    bool flushed_ = false;
    std::vector<std::vector<DecodedFrame>> flushed_frames_; // per input stream
    std::vector<int64_t> clock_margin_; // per input stream, us; see picture_may_move_clock
    std::thread thread_;                // last: starts once everything above is set
};
