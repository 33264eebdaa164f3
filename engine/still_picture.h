#pragma once

// A cover picture (the one picture a container attaches to its sound) becomes a still
// video for as long as the sound lasts: the picture is held, and each time sound has been
// passed on, the frames up to that time are encoded from it; at the end, up to the sound's
// end (the source's length without sound output).

extern "C" {
#include <libavutil/frame.h>
}

struct TranscodeRun;

void hold_still_picture(TranscodeRun& run, int input_index, const AVFrame* picture);
void follow_sound_with_still_pictures(TranscodeRun& run);
void finish_still_pictures(TranscodeRun& run);
