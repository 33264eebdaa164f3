#pragma once

// The named codec options of the settings pages, translated to where today's library keeps
// them. `apply_named_option` writes the generic ones and the flag bits every encoder takes
// into the job's `codec_options`, and keeps the options of some encoders only in
// `private_codec_options`; `apply_private_codec_options` gives those to an encoder.

#include "opt_block.h"

// Applies one named option (flag name with an empty value, or name and value) to the
// job's `codec_options` or, for an option only some encoders have, keeps it for them.
// Returns 0, or -1 when the library refuses the name or the value (nothing changed but, for a
// rate-control equation the encoder could not evaluate, the parser message).
int apply_named_option(_JOB_BLOCK* job, const char* name, const char* value);

// Sets every kept option that the encoder has on its still unopened context: its private
// options, and the flag bits only some encoders take (4MV, QPEL, interlaced motion
// estimation, loop filter), which the others refuse or, for the loop filter, would use
// without saying so in the stream. The rest are meant for other encoders, as are the
// settings an encoder would code into a stream that decoders cannot read ("qprd" on the
// MS-MPEG4, WMV and RealVideo encoders; MPEG-4 data partitioning together with interlaced
// coding or the alternate scan, which gives way). Returns the number of options set.
int apply_private_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder);
