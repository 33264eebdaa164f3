#pragma once

// Where the block's legacy encoder fields live in today's library, and the options an
// encoder gets just before it is opened.

#include "opt_block.h"

// Copies the job's changed generic options of one media type (AV_OPT_FLAG_VIDEO_PARAM or
// AV_OPT_FLAG_AUDIO_PARAM) into an encoder context, then the job's encoder-private options
// that this encoder has.
void copy_job_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder, int media_flag);

// The same for a decoder: the changed generic options that are decoding options of its type
// and not encoding options as well (those are meant for the encoder).
void copy_job_decoder_options(const _JOB_BLOCK* job, AVCodecContext* decoder, int media_flag);

// The rate-control, quantiser and motion-estimation fields of the block. Returns false when
// the rate-control override text is malformed.
bool apply_video_encoder_fields(const _JOB_BLOCK* job, AVCodecContext* encoder);

// Just before opening: gives the custom matrices only to encoders that signal them, and
// keeps the loop-filter flag only where the bitstream carries it; what is left out is
// said in the codec log.
void apply_signalled_options(const _JOB_BLOCK* job, AVCodecContext* encoder);
