#pragma once

// The picture of files without video: the sound being heard, one band per channel.

#include "display_surface.h"
#include "player_state.h"

// From the audio callback: appends 16-bit samples to the ring.
void capture_waveform(PlayerState& state, const uint8_t* samples, int bytes);
// From the event thread: draws the window of samples around the one being heard.
void draw_waveform(PlayerState& state, DisplaySurface& surface);
