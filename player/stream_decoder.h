#pragma once

#include "ffmpeg_ptr.h"

#include <mutex>

// Opens a decoder for the stream with the player's settings (bug workarounds on, error
// concealment, one thread); empty when the codec has no decoder or it cannot be opened.
CodecContextPtr open_stream_decoder(const AVStream& stream);

// Hands a packet to the decoder under its lock, or the end of the stream when `packet` is
// null. A decoder left drained by an end of stream that crossed a seek takes new packets
// again; a packet the decoder refuses is dropped alone.
void send_to_decoder(std::mutex& lock, const CodecContextPtr& decoder, const AVPacket* packet);
