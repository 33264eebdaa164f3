#pragma once

// The named codec options of the settings pages, translated to where today's library keeps
// them. `apply_named_option` (opt_block.h) writes the generic ones and flag bits into the
// job's `codec_options` and keeps the private options of some encoders in
// `private_codec_options`; this header gives those to an encoder.

#include "opt_block.h"

// Copies the options that named options changed in the job's `codec_options` into an
// encoder's still unopened context, then its private options. Flag bits are added to the
// encoder's own, leaving out those the encoder cannot take (4MV, QPEL, interlacing, loop
// filter on the encoders without them). Returns false when the encoder refused one of the
// generic values. Called after the block's own fields are set, so that a companion setting
// ("cgop" with its scene-change threshold) stays in force.
bool copy_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder);

// Sets every kept private option that the encoder has on its still unopened context; the
// others are meant for other encoders. Returns the number of options set.
int apply_private_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder);
