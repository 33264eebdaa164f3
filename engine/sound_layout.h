#pragma once

// The channels of an output's sound: today's formats keep the source's own layout wherever
// the codec takes it and change the count only when the job asks for another; the old
// formats keep their stereo (AC-3 and DTS excepted).

#include "opt_block.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

// Most channels the encoder takes in today's formats.
int most_channels(const AVCodec* encoder, AVCodecID id);

// The default layout for the count, or the first layout of that count the encoder lists.
void choose_channel_layout(AVCodecContext* context, int channels, const AVCodec* encoder);

// Gives the encoder the layout for the track's source; `first_track` is the job's chosen
// sound, whose count the job holds unless it asks for another. Returns the change of count
// in words ("6 channels mixed down to 2"), empty when the count stays.
std::string fit_sound_channels(const _JOB_BLOCK* job, AVCodecContext* encoder, const AVCodec* codec,
                               const AVCodecParameters* source, int chosen_channels,
                               bool first_track);
