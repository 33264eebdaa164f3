#pragma once

// The named codec options of the settings pages, translated to where today's library keeps
// them. `apply_named_option` (opt_block.h) writes the generic ones and flag bits into the
// job's `codec_options` and keeps the private options of some encoders in
// `private_codec_options`; this header gives those to an encoder.

#include "opt_block.h"

// Sets every kept private option that the encoder has on its still unopened context; the
// others are meant for other encoders. Returns the number of options set.
int apply_private_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder);
