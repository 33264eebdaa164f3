#pragma once

// The scheduler of a run: the one place that knows the whole pipeline. It makes the stages
// (the decoder stage, an encoder stage per output stream), connects them by their queues,
// and decides which run on threads of their own: with a thread count of 1 (or the caller's
// wish) everything runs on the run's thread, a step at a time; otherwise each encoder has a
// thread, and so has the decoder stage when the run reads one regular file. The packet loop
// with the picture and sound paths and the packet writer run on the run's thread and reach
// the other stages only through here.

#include "encoder_stage.h"
#include "input_clock.h"
#include "source_reader.h"

#include <deque>
#include <memory>
#include <thread>
#include <vector>

struct TranscodeRun;
struct OutputStreamState;

class Scheduler {
public:
    // Makes the run's stages and starts the threads of those that run apart; the run's
    // encoders and decoders are open.
    explicit Scheduler(TranscodeRun& run);
    // Stops every stage and joins its thread; what was not written by then is dropped.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The packet loop's side of the decoder stage. The next event of `input_file`, once the
    // loop is done with the one before; false when the decoder stage stopped reading for
    // the user's stop.
    bool next_event(int input_file, SourceEvent& event);
    // The loop has ended: reading stops and the decoders are flushed. `held` gets, per input
    // stream, what they held after the last event the loop took, in their order.
    void take_held_frames(std::vector<std::vector<DecodedFrame>>& held);
    InputClock& clock() { return clock_; }

    // The paths' side of the encoders. Hands a new reference of `frame` (null: the flush) to
    // the stream's encoder; writes what has come back meanwhile, and waits while the stream
    // has its fill of frames in hand.
    void hand_over(OutputStreamState& ost, const AVFrame* frame);
    // Writes, in hand-over order, what the encoders have returned; with `everything`, waits
    // until all that was handed over is written.
    void write_returned(bool everything);
    // Writes what the encoders still have and ends their threads.
    void finish_encoders();

private:
    // Where the stages run.
    enum class Layout {
        one_thread,     // all on the run's thread
        encoders_apart, // each encoder on a thread of its own
        all_apart,      // the encoders and the decoder stage each on a thread of its own
    };
    static Layout choose_layout(const TranscodeRun& run);
    // Writes what the oldest encoder in hand-over order returned; without `wait`, only when
    // it has returned already. False when nothing was written.
    bool write_oldest(bool wait);
    void end_encoder_threads();

    TranscodeRun& run_;
    const Layout layout_;
    InputClock clock_;
    SourceReader reader_;
    EventQueue events_;
    int64_t events_taken_ = 0;
    std::vector<int64_t> next_times_;                     // the loop's, per input stream
    std::vector<std::unique_ptr<EncoderStage>> encoders_; // per output stream; null: none
    std::deque<int> order_;                               // streams, in hand-over order
    std::vector<std::size_t> in_hand_;                    // per stream: handed, not written
    std::vector<std::size_t> limit_;
    std::vector<std::thread> encoder_threads_;
    std::thread reader_thread_; // last: starts once everything above is set
};
