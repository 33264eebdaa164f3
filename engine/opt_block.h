#pragma once

// The option block of one conversion job: what it knows of its source, every encoding,
// muxing and timing option, the containers while it runs, run-time statistics, three text
// areas and its state as the job list shows it.

#include "ffmpeg_ptr.h"
#include "output_file.h"
#include "shared_value.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr int MAX_FILES = 20;
constexpr int TEXT_SIZE = 1024;     // the three fixed text areas of a block
constexpr int OPT_TEXT_SIZE = 50;   // name and value of one named option, with the NUL
constexpr int OPT_GROWTH_STEP = 20; // entries added whenever the named-option list is full
constexpr float AUDIO_QSCALE_UNSET = -99999.0f;
constexpr int QUANT_BIAS_DEFAULT = 999999;   // the codec's own default bias
constexpr float VIDEO_QUALITY_UNSET = -1.0f; // rate control by bit rate

// Result codes of a run (`error_code`).
enum : int {
    RESULT_SUCCESS = 0,
    RESULT_EMPTY_OUTPUT_NAME = 1,
    RESULT_NO_OUTPUT_FORMAT = 2,
    RESULT_STREAM_ALLOC = 3,
    RESULT_RC_OVERRIDE = 4,
    RESULT_NO_STREAMS = 5,
    RESULT_FRAME_NUMBER_PATTERN = 6,
    RESULT_OUTPUT_OPEN = 7,
    RESULT_OUTPUT_PARAMETERS = 8,
    RESULT_NO_MATCHING_INPUT = 13,
    RESULT_LOG_FILE = 14,
    RESULT_LOG_BUFFER = 15,
    RESULT_NO_ENCODER = 16,
    RESULT_ENCODER_OPEN = 17,
    RESULT_NO_DECODER = 18,
    RESULT_DECODER_OPEN = 19,
    RESULT_WRITE_HEADER = 22,
    RESULT_CANCELLED = 30,
    RESULT_NO_RESAMPLER = 33,
    // Not in the old table: the output path names the job's own source file.
    RESULT_OUTPUT_IS_SOURCE = 34,
    // Not in the old table: the start offset lies at or past the end of the source.
    RESULT_START_PAST_END = 35,
    // Not in the old table: an earlier job of the same run has written this output file.
    RESULT_OUTPUT_WRITTEN = 36,
    // Not in the old table: the source, opened again for the run, is gone (45), has other
    // streams than when the job was made (46) or cannot be opened (48); or the process has
    // as many files open as it may (47).
    RESULT_SOURCE_GONE = 45,
    RESULT_SOURCE_CHANGED = 46,
    RESULT_TOO_MANY_FILES = 47,
    RESULT_SOURCE_UNREADABLE = 48,
    // Not in the old table: a saved job's source is there, but no regular file (a device or
    // a folder where a file was).
    RESULT_SOURCE_NOT_A_FILE = 49,
    // Not in the old table: the crop and pad bands leave no picture, or the scaler cannot
    // convert it (code 33 speaks of sound).
    RESULT_NO_SCALER = 55,
    // Not in the old table: the frame size with its pad bands is larger than a picture can be.
    RESULT_PICTURE_TOO_LARGE = 60,
    // Not in the old table: the video encoder cannot take a picture of the job's size (with
    // its rate control); checked before the encoder opens, as some such sizes would stop the
    // whole program in the middle of the run.
    RESULT_ENCODER_PICTURE_SIZE = 61,
    // Not in the old table: settings the video encoder does not take (nothing is converted).
    RESULT_VIDEO_QUALITY = 70,
    RESULT_VIDEO_SPEED = 71,
    RESULT_VIDEO_PROFILE = 72,
    RESULT_VIDEO_LEVEL = 73,
    RESULT_VIDEO_BIT_DEPTH = 74,
    // Not in the old table: the output format takes only files with pictures and sound, and
    // the job has no pictures (75) or no sound (76): the source lacks them, or they are
    // disabled.
    RESULT_NEEDS_PICTURES = 75,
    RESULT_NEEDS_SOUND = 76,
    // Not in the old table: a write, the trailer or the closing of the output failed (the
    // system's reason is in `write_error`); the output is not kept.
    RESULT_OUTPUT_WRITE = 37,
    // Not in the old table: the run wrote no picture and no sound; the output is not kept.
    RESULT_NOTHING_CONVERTED = 38,
    // Not in the old table: a rate-control equation the encoder could not evaluate, set
    // without the parser.
    RESULT_RC_EQUATION = 39,
    // Not in the old table: the video (40) or sound (41) encoder failed on a frame or at
    // its end (the library's reason is in `write_error`); the output is not kept.
    RESULT_VIDEO_ENCODER = 40,
    RESULT_AUDIO_ENCODER = 41,
    // Not in the old table: the worker process that converted the job ended without a result
    // (a signal, an abort, an exit); how it ended is in `worker_end_status`.
    RESULT_WORKER_ENDED = 80,
};

// One named codec option {name, value}; a flag's value is the empty string.
struct _OPT_BLOCK {
    char name[OPT_TEXT_SIZE] = {};
    char value[OPT_TEXT_SIZE] = {};
};

// Growable list with a growth step of OPT_GROWTH_STEP entries, order kept on removal.
template <typename T> class _Array {
public:
    int count() const { return static_cast<int>(items_.size()); }
    const T& operator[](int index) const { return items_[index]; }
    T& operator[](int index) { return items_[index]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void append(const T& item) {
        if (items_.size() == items_.capacity())
            items_.reserve(items_.size() + OPT_GROWTH_STEP);
        items_.push_back(item);
    }
    void remove_at(int index) { items_.erase(items_.begin() + index); }
    void clear() { items_.clear(); }

private:
    std::vector<T> items_;
};

// Named-option list operations on `named_options`.
// Removes an entry of the same name, then appends {name, value}; value empty when null.
// Texts longer than 49 characters are cut.
void add_or_replace_option(_Array<_OPT_BLOCK>& list, const char* name, const char* value);
// Copies the value of the first entry named exactly `name` into `value` (50 bytes) and
// reports whether one was found; `value` may be null.
bool get_option(const _Array<_OPT_BLOCK>& list, const char* name, char* value);
bool contains_option(const _Array<_OPT_BLOCK>& list, const char* name);
void remove_option(_Array<_OPT_BLOCK>& list, const char* name);

// A source file's identity, size and last change, to tell a file changed while it was read.
struct _SOURCE_STAMP {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_ns = 0;
};

struct _JOB_BLOCK {
    // Input side. What job creation learnt of each source (streams, codec parameters,
    // times, format, the name the user gave); the files themselves are closed.
    std::array<SourceFactsPtr, MAX_FILES> input_files;
    // The same sources opened for the running conversion: by output set-up, closed when
    // the job finishes, so that a long list holds no files open.
    std::array<InputContextPtr, MAX_FILES> opened_inputs;
    std::array<int64_t, MAX_FILES> input_ts_offsets = {};
    // Each regular source file as the run opened it (see job_source.h); size -1 otherwise.
    std::array<_SOURCE_STAMP, MAX_FILES> input_stamps = {};
    int input_file_count = 0;
    std::array<std::unique_ptr<_OUTPUT_FILE>, MAX_FILES> output_files;
    int output_file_count = 0;
    const AVOutputFormat* output_format = nullptr;

    // Input open parameters.
    const AVInputFormat* input_format = nullptr;
    const AVInputFormat* image_format = nullptr;
    const char* input_device = nullptr;
    int input_channel = 0;
    const char* input_standard = "ntsc";
    int native_rate_input = 0;
    int pgmyuv_mode = 0;
    int64_t input_ts_offset = 0;
    int keep_input_timestamps = 0;

    // Picture geometry and colour.
    int frame_width = 0;
    int frame_height = 0;
    float frame_aspect = 0.0f;
    int pixel_format = -1;
    int pad_top = 0;
    int pad_bottom = 0;
    int pad_left = 0;
    int pad_right = 0;
    std::array<int, 3> pad_yuv = {0, 128, 128};
    int pad_color = 0; // red in bits 0-7, green 8-15, blue 16-23
    int crop_top = 0;
    int crop_bottom = 0;
    int crop_left = 0;
    int crop_right = 0;

    // Video encoding.
    int frame_rate_num = 25;
    int frame_rate_den = 1;
    int video_bitrate = 200000;
    int video_bitrate_tolerance = 4000000;
    float video_qscale = 0.0f;
    int video_qmin = 2;
    int video_qmax = 31;
    int video_lmin = 2 * FF_QP2LAMBDA;
    int video_lmax = 31 * FF_QP2LAMBDA;
    int mb_lmin = 2 * FF_QP2LAMBDA;
    int mb_lmax = 31 * FF_QP2LAMBDA;
    int video_max_qdiff = 3;
    float video_qblur = 0.5f;
    float video_qsquish = 0.0f;
    float video_qcompress = 0.5f;
    std::unique_ptr<std::array<uint16_t, 64>> intra_matrix;
    std::unique_ptr<std::array<uint16_t, 64>> inter_matrix;
    std::string intra_matrix_text; // empty: not set
    std::string inter_matrix_text;
    std::string rc_override_text;
    std::string rc_equation = "tex^qComp";
    int rc_buffer_size = 0;
    float rc_buffer_aggressivity = 1.0f;
    int rc_max_rate = 0;
    int rc_min_rate = 0;
    float rc_initial_cplx = 0.0f;
    float b_qfactor = 1.25f;
    float b_qoffset = 1.25f;
    float i_qfactor = -0.8f;
    float i_qoffset = 0.0f;
    int intra_quant_bias = QUANT_BIAS_DEFAULT;
    int inter_quant_bias = QUANT_BIAS_DEFAULT;
    int me_method = 5;
    int video_disable = 0;
    int video_codec_id = 0;
    int keep_source_quality = 0;
    int max_b_frames = 0;
    int pre_me = 0;
    int deinterlace = 0;
    int workaround_bugs = 1;
    int error_rate = 0;
    int strict = 0;
    int sc_threshold = 0;
    int me_threshold = 0;
    int mb_threshold = 0;
    int intra_dc_precision = 8;
    int me_penalty_compensation = 256;
    int frame_skip_threshold = 0;
    int frame_skip_factor = 0;
    int frame_skip_exp = 0;
    int loop_output = -1;
    int generate_pts = 0;
    int gop_size = 12;
    int intra_only = 0;

    // Audio encoding.
    int audio_sample_rate = 44100;
    int audio_bitrate = 64000;
    float audio_qscale = AUDIO_QSCALE_UNSET;
    int audio_disable = 0;
    int audio_channels = 2;
    int audio_codec_id = 0;

    // Settings of today's encoders (x264, x265, libvpx, SVT-AV1, libaom) and containers.
    // An empty text leaves the encoder's own default.
    std::string video_encoder_name;            // used when it is an encoder of `video_codec_id`
    float video_quality = VIDEO_QUALITY_UNSET; // CRF / CQ level; set: quality-based rate control
    std::string video_speed;      // x264/x265 preset name, VP9/libaom cpu-used, SVT-AV1 preset
    std::string video_deadline;   // VP9: "good", "best" or "realtime"
    std::string video_profile;    // "high", "main10", VP9 "0"...
    std::string video_level;      // "4.1"
    int all_audio_tracks = 0;     // one output track per audio track of the source
    int faststart = 0;            // MP4/MOV: the index before the media data
    int keep_source_metadata = 0; // the source's tags, cover art and chapters go along
    int keep_surround = 0;        // more than two channels stay where the codec takes them
    int keep_source_times = 0;    // pictures keep their own times: no rate was asked for

    // Muxing, time limits, output file and other settings.
    int mux_rate = 0;
    int mux_packet_size = 0;
    float mux_preload = 0.5f;
    float mux_max_delay = 0.7f;
    int64_t duration_limit = 0;
    int64_t start_cut_time = 0;
    int64_t output_timestamp = 0;
    std::string title; // empty: not set
    std::string author;
    std::string copyright;
    std::string comment;
    int compute_psnr = 0;
    int pass = 0;
    int audio_volume = 256;
    int verbosity = 1;
    int thread_count = 1;
    int me_range = 0;

    // Run-time statistics.
    int64_t video_size = 0;
    int64_t audio_size = 0;
    int64_t extra_size = 0;
    int frames_duplicated = 0;
    int frames_dropped = 0;
    // The library's error code for the system's reason the output could not be opened
    // (result 7) or written (result 37), or an encoder failed (40, 41); 0 when there is none.
    int write_error = 0;
    // Settings an encoder could not take and the nearest it took instead ("picture size
    // 100x100 changed to 96x96"), "; " between them; said after the job's result.
    std::string changed_settings;
    // With result 80: the worker's wait status (a signal's number or an exit status).
    int worker_end_status = 0;

    // Size limit, KiB.
    int file_size_limit = 0;

    // Generic codec options.
    std::vector<const char*> codec_option_names; // names from the library's option table
    int codec_option_count = 0;
    _Array<_OPT_BLOCK> named_options;
    CodecContextPtr codec_options{avcodec_alloc_context3(nullptr)};
    // Named options that only some encoders know (private options of the mpegvideo
    // encoders): given to every encoder that has them when it is opened.
    std::vector<std::pair<std::string, std::string>> private_codec_options;
    int encode_buffer_size = 262144;
    std::unique_ptr<uint8_t[]> encode_buffer;

    // Texts and job state.
    int parse_error = 0;
    char error_text[TEXT_SIZE] = {};
    char profile_name[TEXT_SIZE] = {};
    char output_file_name[TEXT_SIZE] = {};
    void* list_item = nullptr; // the job's row, owned by the job list
    shared_value<int> error_code = 0;
    shared_value<int> progress_seconds = 0;
    shared_value<int> state = 0; // 0 waiting, 1 converting, 2 finished
    shared_value<int> animation_counter = 0;
    int video_stream_choice = 0; // 1-based input stream index; 0 no choice
    int audio_stream_choice = 0;
    int make_psp_thumbnail = 0;
    int64_t start_offset = 0;
    // While a run goes on: the stop request that the library's blocking I/O of the job's
    // pipes and devices follows, and when that I/O first saw it (us, 0: not yet); see
    // io_interrupt.h. In the block, so that a source opened when the job was made sees it.
    shared_value<const std::atomic<uint8_t>*> io_stop_request = nullptr;
    mutable shared_value<int64_t> io_stop_seen = 0;
};

enum : int { JOB_WAITING = 0, JOB_CONVERTING = 1, JOB_FINISHED = 2 };

// Sets every field to its default: closes what the block holds, gives it a fresh
// `codec_options` context and an empty named-option list.
void reset_job_block(_JOB_BLOCK* job);
// Releases everything the block owns: texts, matrices, option lists, output containers
// (closing their files) and input containers. Safe to call twice.
void destroy_job_block(_JOB_BLOCK* job);
void clear_parse_error(_JOB_BLOCK* job);
// Sets `parse_error` and formats the message into `error_text`, cut to fit.
void set_parse_error(_JOB_BLOCK* job, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Copies `text` into one of the block's fixed 1024-character areas; a longer text is cut.
// Returns false when it had to cut.
bool copy_text(char (&area)[TEXT_SIZE], const char* text);

// The pad colour of the encoder's colour space (Y, U, V) for an RGB system colour.
std::array<int, 3> pad_color_to_yuv(int color);

// The text of a result code.
const char* result_code_text(int code);
// Copies the text of the job's `error_code` into a caller's buffer of TEXT_SIZE.
void result_text(const _JOB_BLOCK* job, char* buffer);
