#pragma once

// Which encoders open on this machine. The library lists encoders of devices it was built
// for (VAAPI, NVENC, Quick Sync, V4L2 and OpenMAX wrappers) whether or not the machine has
// them, and a job's frames never reach them in a form they take: each is opened once, at a
// tiny size, and the answer is kept for the process.

extern "C" {
#include <libavcodec/avcodec.h>
}

// Whether the encoder opens here; true for the library's own and the software libraries'
// encoders, which need no device.
bool encoder_opens_here(const AVCodec* encoder);

// The encoder of the codec that avcodec_find_encoder would give, among those that open here;
// null when none does.
const AVCodec* first_encoder_opening_here(AVCodecID codec_id);
