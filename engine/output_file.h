#pragma once

#include "ffmpeg_ptr.h"

#include <vector>

// One output stream of a running job: the container's stream and the encoder context that
// belongs to it (streams of today's library no longer carry a codec context).
struct _OUTPUT_STREAM {
    AVStream* stream = nullptr;
    const AVCodec* encoder = nullptr; // may be null: reported when transcoding is set up
    kivo::CodecContextPtr encoder_context;
    // Quality given to every picture sent to a constant-quantiser encoder (lambda units);
    // today's encoders read it from the frame, not from `global_quality`.
    int frame_quality = 0;
};

// One output container with its streams, from output set-up until the job finishes.
struct _OUTPUT_FILE {
    kivo::OutputContextPtr container;
    std::vector<_OUTPUT_STREAM> streams;
    bool header_written = false; // from then on the file holds the job's data
};
