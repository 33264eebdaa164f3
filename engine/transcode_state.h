#pragma once

// The tables of one conversion run, which every stage of the run works on: made when
// `run_transcode` starts, gone when it ends. Types only; the stages are in their own files.

#include "encoder_stage.h"
#include "packet_writer.h"
#include "picture_orientation.h"
#include "run_signals.h"
#include "transcoder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

constexpr int64_t UNKNOWN_TIME = AV_NOPTS_VALUE;
// A change of an input's times by more than this (us) is a timestamp jump, not a gap: a
// stream's own times may pause for a few seconds (a picture held, sound left out as
// silence); joined recordings and restarted clocks jump much further.
constexpr int64_t TIMESTAMP_JUMP_LIMIT = 10 * AV_TIME_BASE;

struct InputFileState {
    bool eof_reached = false;
    int first_stream = 0; // in the input stream table
    int stream_count = 0; // streams appearing later are ignored
};

struct InputStreamState {
    int file_index = 0;
    int stream_index = 0;
    AVStream* stream = nullptr;
    bool available = true; // no output has taken it as its source yet
    bool decoding_needed = false;
    CodecContextPtr decoder;
    int64_t pts = 0;                 // us, of the data being processed
    int64_t next_pts = UNKNOWN_TIME; // us
    bool is_start = true;
    int64_t packets_sent = 0;       // to the decoder: with the pictures received, what it holds
    int64_t frames_received = 0;    // as of the last event the loop took
    int quality = 0;                // of the last decoded picture
    FramePtr deinterlaced;          // made once, when the job deinterlaces
    PictureOrientation orientation; // what makes a picture of the stream upright
    FramePtr upright;               // the last picture made upright
    SwsContextPtr orientable;       // into a format that can be turned, when it cannot
    FramePtr orientable_picture;
    FramePtr from_start; // the part of decoded sound at and after the start offset
};

struct HeldPacket {
    PacketPtr packet; // in the encoder time base
    double time = 0;  // s, of its decoding
};

// An output stream as the packet writer has written it; only the writer changes it.
struct WrittenStream {
    int64_t end = 0;         // of the last written packet, stream time base
    int64_t frames_sent = 0; // to the encoder: with the packets received, what it holds
    int64_t packets_received = 0;
    int64_t bytes_handed = 0; // of its packets, to the muxer
    // With a size limit: packets not yet handed to the muxer because another stream may
    // still be cut before their time (see packet_writer.cpp), and the end (s) of the last
    // packet taken under the limit.
    std::deque<HeldPacket> held_back;
    double taken_end = -INFINITY;
    bool drained = false;                       // the encoder has returned its last packet
    std::array<uint64_t, 3> picture_error = {}; // squared error of the last coded picture
};

// The picture path's own state of a video stream: what set-up decided, and its pictures.
struct PicturePath {
    bool video_resample = false;
    bool video_crop = false;
    int crop_top = 0;
    int crop_left = 0;
    bool video_pad = false;
    int pad_top = 0;
    int pad_bottom = 0;
    int pad_left = 0;
    int pad_right = 0;
    SwsContextPtr scaler;           // crop + scale (+ format) into temp_picture
    SwsContextPtr format_converter; // into the encoder's pixel format
    FramePtr temp_picture;          // planar 4:2:0 at the output size
    FramePtr encoder_picture;       // in the encoder's pixel format when it differs
    FramePtr inner_view;            // temp_picture inside its pad bands
    FramePtr cropped_view;          // a reference moved to the crop origin
    FramePtr still_picture;         // a cover picture, shown while the sound lasts
    FramePtr last_picture;          // as last given to the encoder, for repeats
    double last_picture_end = -1;   // output clock s, -1 unknown
    int frame_number = 0;           // frames given to the encoder
    bool keep_times = false;        // each picture at its own time, in the source's time base
};

// The sound path's own state of an audio stream.
struct SoundPath {
    bool audio_resample = false; // rate or channels change in the resampler
    SwrContextPtr resampler;
    AVChannelLayout resampler_layout = {}; // input side the resampler was made for
    int resampler_rate = 0;
    int resampler_format = -1;
    AudioFifoPtr fifo;
    FramePtr converted;   // resampler output, grown only when a longer input comes
    FramePtr audio_frame; // one encoder frame
    int64_t next_audio_pts = UNKNOWN_TIME;

    SoundPath() = default;
    SoundPath(SoundPath&&) = default;
    SoundPath& operator=(SoundPath&&) = default;
    ~SoundPath() { av_channel_layout_uninit(&resampler_layout); }
};

struct OutputStreamState {
    int file_index = 0;
    int stream_index = 0;
    _OUTPUT_STREAM* output = nullptr; // the container's stream and its encoder
    int source = -1;
    int sync_source = -1;
    bool encoding_needed = false;
    int64_t sync_opts = 0; // the path's next frame or sample, in encoder time-base units
    bool flushed = false;  // the flush has been handed to the encoder
    WrittenStream written;
    // Added to the times of every packet, in encoder time-base units.
    int64_t timestamp_shift = 0;

    PicturePath picture; // a video stream's
    SoundPath sound;     // an audio stream's
    // Two-pass statistics; the first pass's log goes to the stream's encoder stage.
    std::unique_ptr<FILE, FileClose> pass_log;
    std::string stats_in;

    AVCodecContext* encoder() const { return output->encoder_context.get(); }
};

class Scheduler;

struct TranscodeRun {
    TranscodeRun(_JOB_BLOCK* run_job, const _RUN_CONTROL& run_control)
        : job(run_job), control(&run_control), signals(run_control) {}

    _JOB_BLOCK* job = nullptr;
    const _RUN_CONTROL* control = nullptr;
    RunSignals signals;
    std::vector<InputFileState> input_files;
    std::vector<InputStreamState> input_streams;
    std::vector<OutputStreamState> output_streams;
    PacketWriter writer{job, signals, output_streams};
    int64_t last_report_time = -1;  // us, of the last progress report; -1 before the first try
    Scheduler* scheduler = nullptr; // the run's stages, while the loop and the flush run

    AVFormatContext* output_container(const OutputStreamState& ost) const {
        return job->output_files[ost.file_index]->container.get();
    }
};
