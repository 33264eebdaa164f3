#pragma once

#include "ffmpeg_ptr.h"

// Opens a decoder for the stream with the player's settings (bug workarounds on, error
// concealment, one thread); empty when the codec has no decoder or it cannot be opened.
CodecContextPtr open_stream_decoder(const AVStream& stream);
