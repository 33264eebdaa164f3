#pragma once

// The decoder stage: reads the source, mends its timestamp jumps and decodes each packet an
// output uses into one event for the packet loop. Run on the loop's thread it reads an event
// each time the loop asks; on a thread of its own it reads one picture (and the sound that
// goes with it) ahead of the loop. Either way the loop takes the same events in the same
// order, so every rule of the loop sees what it sees on one thread.

#include "ffmpeg_ptr.h"
#include "stage_queue.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TranscodeRun;
class InputClock;
class RunSignals;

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
};

// Room for events read ahead: one picture (each held picture is memory, and the decoder's
// own threads hold a few more), and the sound that goes with it.
class EventRoom {
public:
    bool has_room() const;
    void added(const SourceEvent& event);
    void removed(const SourceEvent& event);

private:
    int pictures_ = 0;
    int frames_ = 0;
    int events_ = 0;
};

using EventQueue = StageQueue<SourceEvent, EventRoom>;

class SourceReader {
public:
    SourceReader(const TranscodeRun& run, InputClock& clock, const RunSignals& signals);

    struct Outcome {
        bool queued = false; // false: the loop has ended, the event was not read or not queued
        bool end_of_input = false;
        bool may_move_clock = false; // the loop may move the input's clock on its picture
    };
    // Reads the next packet of `input_file` that an output uses, mends a timestamp jump and
    // decodes it into an event on `events`.
    Outcome read_one(int input_file, EventQueue& events);
    // Reads the run's one input into `events` until its end, the stop or the loop's end, each
    // next packet once the queue has room, and closes the queue.
    void read_ahead(EventQueue& events);
    // Once reading has ended: the event read but not queued, if any, and then what each
    // decoder still holds, per input stream; what the loop's flush may pass on.
    void drain_decoders(std::vector<std::vector<DecodedFrame>>& held);

private:
    struct Reading { // per input stream
        int64_t packets_sent = 0;
        int64_t frames_received = 0;
        int64_t last_picture = AV_NOPTS_VALUE; // us, of the last picture passed on
    };
    struct Jumps {              // per input file
        int64_t correction = 0; // us added to its packets' times by the timestamp-jump rule
        int64_t last = 0;       // us, of the last jump mended
        int64_t last_dts = AV_NOPTS_VALUE; // us, of the last packet read, as corrected
    };

    void read_event(int input_file, SourceEvent& event);
    bool mend_timestamp_jump(int input_index, AVPacket* packet, SourceEvent& event);
    void decode_packet(int input_index, const AVPacket* packet, SourceEvent& event);
    bool drain_decoder(int input_index, std::vector<DecodedFrame>& frames);
    bool reads_on_after(const AVFormatContext* input, int error) const;
    bool picture_may_move_clock(const SourceEvent& event);

    const TranscodeRun& run_;
    InputClock& clock_;
    const RunSignals& signals_;
    PacketPtr packet_{av_packet_alloc()};
    std::vector<int64_t> next_dts_; // per input stream, us, where its decoding times are going
    std::vector<Reading> reading_;
    std::vector<Jumps> jumps_;
    std::vector<int64_t> clock_margin_; // per input stream, us; see picture_may_move_clock
    int64_t events_read_ = 0;           // queued
    std::optional<SourceEvent> unqueued_;
};
