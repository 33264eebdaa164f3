#pragma once

// The picture sizes that the MPEG-1 and MPEG-2 video encoders cannot take. Some the encoder
// refuses when it opens; others it takes and then stops the whole program in the middle of
// a run (at a constant bit rate, one picture of more bits than the rate's delay field can
// hold). The settings rules refuse them, and a run checks again before the encoder opens.

#include "opt_block.h"

#include <cstdint>
#include <string>

// The most macroblocks (16x16 pixels) a picture may have at the constant bit rate
// `bits_per_second`: the fewest bits the coarsest quantiser leaves for a picture of noise
// must pass in the longest delay the stream can say.
int64_t constant_rate_macroblock_limit(int64_t bits_per_second);

// Why the video encoder `codec_id` cannot take a `width` x `height` picture with the job's
// rate control, naming the limit; empty when it can, and for every other encoder.
std::string encoder_picture_problem(const _JOB_BLOCK& job, int codec_id, int64_t width,
                                    int64_t height);

// The same for the size the job asks of its video encoder now (frame size and pad bands),
// with the codec it names or its format's own.
std::string job_picture_problem(const _JOB_BLOCK& job);
