#pragma once

// The tables of one conversion run: made when `run_transcode` starts, gone when it ends.

#include "encoder_threads.h"
#include "source_reader.h"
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
    int first_stream = 0;            // in the input stream table
    int stream_count = 0;            // streams appearing later are ignored
    int64_t jump_correction = 0;     // us added to its packets' times by the timestamp-jump rule
    int64_t last_jump = 0;           // us, of the last jump mended
    int64_t last_dts = UNKNOWN_TIME; // us, of the last packet read, as corrected
};

struct InputStreamState {
    int file_index = 0;
    int stream_index = 0;
    AVStream* stream = nullptr;
    bool available = true; // no output has taken it as its source yet
    bool decoding_needed = false;
    kivo::CodecContextPtr decoder;
    int64_t pts = 0;                 // us, of the data being processed
    int64_t next_pts = UNKNOWN_TIME; // us
    bool is_start = true;
    int64_t packets_sent = 0; // to the decoder: with the pictures received, what it holds
    int64_t frames_received = 0;
    // The reading side's own figures (the run's thread, or the decoder thread): the loop's
    // copies above are those of the packets it has taken.
    struct {
        int64_t next_dts = UNKNOWN_TIME; // us, where the packets' decoding times are going
        int64_t packets_sent = 0;
        int64_t frames_received = 0;
        int64_t last_picture = UNKNOWN_TIME; // us, of the last picture passed on
    } reading;
    int quality = 0;             // of the last decoded picture
    kivo::FramePtr deinterlaced; // made once, when the job deinterlaces
    kivo::FramePtr from_start;   // the part of decoded sound at and after the start offset
};

struct HeldPacket {
    kivo::PacketPtr packet; // in the encoder time base
    double time = 0;        // s, of its decoding
};

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

struct OutputStreamState {
    int file_index = 0;
    int stream_index = 0;
    _OUTPUT_STREAM* output = nullptr; // the container's stream and its encoder
    int source = -1;
    int sync_source = -1;
    bool encoding_needed = false;
    int frame_number = 0;
    int64_t sync_opts = 0;   // encoder time-base units: frames or samples
    int64_t written_end = 0; // end of the last written packet, stream time base
    bool flushed = false;
    int64_t frames_sent = 0; // to the encoder: with the packets received, what it holds
    int64_t packets_received = 0;
    int64_t bytes_handed = 0; // of its packets, to the muxer
    // With a size limit: packets not yet handed to the muxer because another stream may
    // still be cut before their time (see packet_writer.cpp), and the end (s) of the last
    // packet taken under the limit.
    std::deque<HeldPacket> held_back;
    double taken_end = -INFINITY;
    bool drained = false; // the encoder has returned its last packet
    // Added to the times of every packet, in encoder time-base units.
    int64_t timestamp_shift = 0;

    // Picture path.
    bool video_resample = false;
    bool video_crop = false;
    int crop_top = 0;
    int crop_left = 0;
    bool video_pad = false;
    int pad_top = 0;
    int pad_bottom = 0;
    int pad_left = 0;
    int pad_right = 0;
    kivo::SwsContextPtr scaler;                 // crop + scale (+ format) into temp_picture
    kivo::SwsContextPtr format_converter;       // into the encoder's pixel format
    kivo::FramePtr temp_picture;                // planar 4:2:0 at the output size
    kivo::FramePtr encoder_picture;             // in the encoder's pixel format when it differs
    kivo::FramePtr inner_view;                  // temp_picture inside its pad bands
    kivo::FramePtr cropped_view;                // a reference moved to the crop origin
    kivo::FramePtr still_picture;               // a cover picture, shown while the sound lasts
    std::array<uint64_t, 3> picture_error = {}; // squared error of the last coded picture
    kivo::FramePtr last_picture;                // as last given to the encoder, for repeats
    double last_picture_end = -1;               // output clock s, -1 unknown

    // Sound path.
    bool audio_resample = false; // rate or channels change in the resampler
    kivo::SwrContextPtr resampler;
    AVChannelLayout resampler_layout = {}; // input side the resampler was made for
    int resampler_rate = 0;
    int resampler_format = -1;
    kivo::AudioFifoPtr fifo;
    kivo::FramePtr converted;   // resampler output, grown only when a longer input comes
    kivo::FramePtr audio_frame; // one encoder frame
    int64_t next_audio_pts = UNKNOWN_TIME;

    // Two-pass statistics.
    std::unique_ptr<FILE, FileClose> pass_log;
    std::string stats_in;

    OutputStreamState() = default;
    OutputStreamState(OutputStreamState&&) = default;
    OutputStreamState& operator=(OutputStreamState&&) = default;
    ~OutputStreamState() { av_channel_layout_uninit(&resampler_layout); }

    AVCodecContext* encoder() const { return output->encoder_context.get(); }
};

struct TranscodeRun {
    _JOB_BLOCK* job = nullptr;
    const _RUN_CONTROL* control = nullptr;
    std::vector<InputFileState> input_files;
    std::vector<InputStreamState> input_streams;
    std::vector<OutputStreamState> output_streams;
    kivo::PacketPtr packet{av_packet_alloc()}; // read from an input
    // Size limit: the first output's header, the packets handed to its muxer (written or
    // held for interleaving), and whether a packet that would have passed the limit ended
    // the writing.
    int64_t header_size = -1;
    int64_t payload_handed = 0;
    int64_t packets_handed = 0;
    bool size_limit_reached = false;
    double size_cut_time = INFINITY; // s, of the first packet the limit refused
    int64_t last_report_time = -1;   // us, of the last progress report; -1 before the first try
    bool write_failed = false;       // an output could not be written: the run ends
    int64_t packets_written = 0;
    // With a thread count other than 1 the encoders work on threads of their own; null:
    // everything on the run's thread.
    std::unique_ptr<EncoderThreads> encoder_threads;
    // With a thread count other than 1 and one source file, the source is read and decoded
    // on a thread of its own, ahead of the loop; null: on the run's thread.
    std::unique_ptr<SourceReader> source_reader;

    AVFormatContext* output_container(const OutputStreamState& ost) const {
        return job->output_files[ost.file_index]->container.get();
    }
};

// Seconds of the input clock an output stream follows.
double sync_time(const TranscodeRun& run, const InputStreamState& ist);

// Packet loop and flush (packet_loop.cpp).
void run_packet_loop(TranscodeRun& run);
// Holds the run while it is paused; true when it must stop.
bool stop_requested(const TranscodeRun& run);
// A timestamp jump of `delta` us seen in a decoded picture of `ist` (its first packets had no
// earlier time to be compared with): the input's clock moves by it, and so do the times its
// other streams expect, as their packets come in the jumped time too.
void move_input_clock(TranscodeRun& run, const InputStreamState& ist, int64_t delta);
void flush_encoders(TranscodeRun& run);

// Hands a frame (null: flush) to the encoder and writes what comes out, at once or, with the
// encoders on their own threads, in hand-over order (packet_writer.cpp).
void encode_and_write(TranscodeRun& run, OutputStreamState& ost, const AVFrame* frame);
// The two halves: the encoder's work, which may run on the stream's own thread, and the
// writing, on the run's thread in hand-over order.
EncodedPackets encode_frame(OutputStreamState& ost, const AVFrame* frame);
void write_encoded(TranscodeRun& run, OutputStreamState& ost, bool flush, EncodedPackets& result);
// At the end of the run: hands the muxer the packets still held back for the size limit,
// those before the time it cut the streams at.
void write_held_packets(TranscodeRun& run);
// Ends the run on a failed write, trailer or close of an output (`error` < 0; the first one
// counts): the job fails with the system's reason, or ends as stopped when the user stopped it.
void note_write_failure(TranscodeRun& run, int error);

// Size the first output file will have once everything handed to its muxer (and
// `more_bytes` in `more_packets` packets) is written, with the container's own bytes; and
// the size limit in bytes (packet_writer.cpp).
int64_t output_size_estimate(TranscodeRun& run, int64_t more_bytes, int64_t more_packets);
int64_t size_limit(const TranscodeRun& run);

// Picture path (video_path.cpp) and sound path (audio_path.cpp).
bool prepare_video_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist);
// The picture in the form the encoder takes (converted, scaled, cropped or padded); null
// when a conversion failed. Points into the stream's own pictures or at `picture`.
AVFrame* encoder_picture(TranscodeRun& run, OutputStreamState& ost, AVFrame* picture);
// Writes `count` frames of the picture from the stream's next frame on.
void write_copies(TranscodeRun& run, OutputStreamState& ost, AVFrame* frame, int64_t count);
// Frames the stream may still take before the duration limit (no limit: INT64_MAX).
int64_t frames_left(const _JOB_BLOCK* job, const OutputStreamState& ost);
// Whether the job asked for interlaced coding (interlaced DCT or motion estimation).
bool codes_interlaced(const AVCodecContext* encoder);
void encode_video_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        AVFrame* picture);
// Repeats the last picture until the end of the last source picture (within the duration
// limit), so that it is shown for its whole duration.
void finish_video_stream(TranscodeRun& run, OutputStreamState& ost);
AVFrame* deinterlace_picture(InputStreamState& ist, AVFrame* picture);
// The quality a decoded picture was coded at (lambda units), 0 when unknown.
int picture_quality(const AVFrame* picture);
bool prepare_audio_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist);
void encode_audio_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        const AVFrame* samples);
void flush_audio_stream(TranscodeRun& run, OutputStreamState& ost);
// The decoded sound without its first `skip_us` (rounded up to whole samples), with the
// input stream's time moved on to match; null when nothing is left.
AVFrame* sound_after(InputStreamState& ist, AVFrame* samples, int64_t skip_us);

// Cover pictures (still_picture.cpp): the source's one picture is held and encoded again
// at every frame time the sound reaches, and at the end up to the sound's end (the
// source's length without sound output).
void hold_still_picture(TranscodeRun& run, int input_index, const AVFrame* picture);
void follow_sound_with_still_pictures(TranscodeRun& run);
void finish_still_pictures(TranscodeRun& run);

// Progress (progress.cpp).
void report_progress(TranscodeRun& run, bool is_last);
