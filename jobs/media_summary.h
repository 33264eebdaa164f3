#pragma once

// The description of a job's source (container, duration, bit rate, one block per video or
// audio stream) as lines, and the result line of a finished job. The window shows the lines
// in its summary box and the result in its status panel; the command-line tool prints them.

#include "converter_owner.h"
#include "opt_block.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
}

struct _SUMMARY_LINE {
    std::string text;
    bool heading = false; // shown bold and underlined
};

// Empty when the job has no opened source.
std::vector<_SUMMARY_LINE> summary_lines(const _JOB_BLOCK* job);

struct _RESULT_LINE {
    bool shown = false; // only a finished job has one
    std::string text;
    status_colour colour = status_colour::black;
};

_RESULT_LINE summary_result_line(const _JOB_BLOCK* job);

// "%02d:%02d:%02d.%01d" of a duration in microseconds; hours have no upper limit.
std::string summary_duration_text(int64_t duration);
// "mono", "stereo", "5.1" or "%d channels".
std::string channel_text(int channels);
// The codec's decoder name, "mpeg2ts", the codec's own name, or its tag ("%c%c%c%c / 0x%04X"
// when the four bytes are printable, else "0x%04x"); at most 31 characters.
std::string summary_codec_name(const AVCodecParameters* parameters);
