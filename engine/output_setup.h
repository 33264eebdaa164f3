#pragma once

// The steps of output set-up that tests and the stream set-up share.

#include "opt_block.h"

// Append one stream each to `file`; may set `error_code` 3 (both) or 4 (video).
void add_video_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file);
void add_audio_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file);

// The entry of a {0, 0}-terminated list nearest to `wanted` (the first of equal ones).
AVRational choose_frame_rate(AVRational wanted, const AVRational* supported);

// Keeps a time base's denominator within 16 bits, as some encoders need: a denominator
// above 65535 becomes 65280 with the numerator scaled down (truncated).
AVRational limit_time_base(AVRational time_base);
