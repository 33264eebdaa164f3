#pragma once

// The pictures of a playback: the picture thread decodes into the one-picture slot; the
// event thread allocates the slot's overlay, times each picture against the master clock
// and draws it, scaled and centred, into its surface.

#include "display_surface.h"
#include "player_state.h"

// What the event thread draws with.
struct VideoOutput {
    DisplaySurface surface;
    SwsContextPtr scaler;
    bool still_waveform_drawn = false; // the waveform of a paused or ended sound is on the surface
};

// On the input thread. False (side closed) when the decoder cannot be opened.
bool open_video_side(PlayerState& state, int stream_index);
void close_video_side(PlayerState& state);
double video_clock_seconds(PlayerState& state);
// True while a pause holds the picture thread and no picture decoded before it waits to be
// shown: the video clock stands still.
bool pictures_still(PlayerState& state);
// The master clock: the audio clock when sound plays, else the video clock.
double master_clock_seconds(PlayerState& state);

// Event thread steps.
void allocate_overlay(PlayerState& state);
// Shows the next picture when it is due and re-arms the refresh timer; true when the
// surface changed.
bool refresh_player(PlayerState& state, VideoOutput& output);
