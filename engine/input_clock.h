#pragma once

// The input clock as the decoder stage and the packet loop share it. The loop owns the times
// it expects of each input stream and may move an input's clock on a picture (a timestamp
// jump seen in a decoded picture); the decoder stage compares each packet's decoding time
// with those. Whichever thread each runs on, the decoder stage reads them only once the loop
// is done with every event read before, so every rule sees what it sees on one thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class InputClock {
public:
    explicit InputClock(std::size_t input_streams);

    // The loop, before it takes the next event: it is done with the first `events_done`
    // events, and expects these next times (us) of the input streams.
    void loop_done(int64_t events_done, const std::vector<int64_t>& next_times);
    // The loop has ended: a wait of the decoder stage returns at once.
    void loop_ended();
    // The loop moved the clock of the stream's input by `delta` us on a picture: where the
    // stream's decoding times are going moves with it.
    void move(int input_stream, int64_t delta);

    // The decoder stage: waits until the loop is done with the first `events_read` events;
    // false once the loop has ended.
    bool wait_for_loop(int64_t events_read);
    // The time the loop expected next of the stream when it was last done.
    int64_t expected_time(int input_stream);
    // Adds the moves since the last call to each known decoding time in `next_dts`.
    void take_moves(std::vector<int64_t>& next_dts);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int64_t events_done_ = 0;
    bool loop_ended_ = false;
    std::vector<int64_t> next_times_;
    std::vector<int64_t> moves_;
};
