#pragma once

// The picture path of a run: each decoded picture deinterlaced, turned upright, cropped,
// scaled or padded into the encoder's size and format, and given to the encoder at its
// output times: at its own time when the source's times are kept, else with pictures
// repeated or dropped to keep the frame rate.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <array>
#include <cstdint>

struct TranscodeRun;
struct InputStreamState;
struct OutputStreamState;
struct _JOB_BLOCK;

// The decoded picture's size once upright.
void upright_size(const InputStreamState& ist, int* width, int* height);
// The picture turned and mirrored upright as its stream's display matrix says (it carries
// no display matrix then); `picture` itself when it is upright; null when a conversion
// failed.
AVFrame* upright_picture(InputStreamState& ist, AVFrame* picture, int threads);

bool prepare_video_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist);
void encode_video_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        AVFrame* picture);
// Repeats the last picture until the end of the last source picture (within the duration
// limit), so that it is shown for its whole duration.
void finish_video_stream(TranscodeRun& run, OutputStreamState& ost);

// The picture in the form the encoder takes (converted, scaled, cropped or padded); null
// when a conversion failed. Points into the stream's own pictures or at `picture`.
AVFrame* encoder_picture(TranscodeRun& run, OutputStreamState& ost, AVFrame* picture);
// Writes `count` frames of the picture from the stream's next frame on.
void write_copies(TranscodeRun& run, OutputStreamState& ost, AVFrame* frame, int64_t count);
// Frames the stream may still take before the duration limit (no limit: INT64_MAX).
int64_t frames_left(const _JOB_BLOCK* job, const OutputStreamState& ost);
// Whether the job asked for interlaced coding (interlaced DCT or motion estimation).
bool codes_interlaced(const AVCodecContext* encoder);
AVFrame* deinterlace_picture(InputStreamState& ist, AVFrame* picture);
// The quality a decoded picture was coded at (lambda units), 0 when unknown.
int picture_quality(const AVFrame* picture);

// Fills the pad bands around the inner picture of a planar 4:2:0 picture of `width` x
// `height` with the Y, U and V values; the chroma planes use halved sizes.
void fill_pad_bands(AVFrame* picture, const std::array<int, 3>& yuv, int pad_top, int pad_bottom,
                    int pad_left, int pad_right, int width, int height);

// The old line deinterlacer: even lines kept, odd lines rebuilt with a (-1 4 2 4 -1) / 8
// vertical filter. `output` must have the size and format of `input`; false for a format
// that is not planar 8-bit.
bool deinterlace_lines(const AVFrame* input, AVFrame* output);
