#pragma once

// Output set-up: the output container of a job with its video and sound streams and their
// encoders' settings, its file opened, and the source positioned at the start offset.

#include "named_file.h"
#include "opt_block.h"

#include <string>
#include <vector>

// Builds entry 0 of `output_files`; `error_code` is 0 or one of 1 to 8 (or the
// output-is-source code) on return. An output that is the job's own source or one of
// `protected_files` (the sources of the other jobs in the list) is refused with the
// output-is-source code and the file is left alone. A start offset at or past the source's known
// end is refused too, before any file is touched.
void open_job_output(_JOB_BLOCK* job, const std::vector<const _NAMED_FILE*>& protected_files = {});

// The kinds of stream a job gives an output of `format`: those the format or the job's codecs
// name, that the sources hold, and that the job does not disable.
struct _WANTED_STREAMS {
    bool video = false;
    bool audio = false;
};
_WANTED_STREAMS wanted_streams(const _JOB_BLOCK* job, const AVOutputFormat* format);

// The needs-pictures or needs-sound code when `format` cannot be made of those streams alone
// (the console's format needs both; a format of pictures only cannot hold sound alone, nor
// one of sound only pictures alone), else 0. No streams at all is said where they are made.
int format_streams_result(const AVOutputFormat* format, _WANTED_STREAMS streams);

// Append one stream each to `file`; may set `error_code` 3 (both) or 4 (video).
void add_video_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file);
void add_audio_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file);

// The entry of a {0, 0}-terminated list nearest to `wanted` (the first of equal ones).
AVRational choose_frame_rate(AVRational wanted, const AVRational* supported);

// Keeps a time base's denominator within 16 bits, as some encoders need: a denominator
// above 65535 becomes 65280 with the numerator scaled down (truncated).
AVRational limit_time_base(AVRational time_base);
