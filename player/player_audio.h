#pragma once

// The sound of a playback: an SDL audio device fed by a callback that decodes from the
// audio FIFO, and the audio clock that pictures follow.

#include "player_state.h"

// On the input thread. False (side closed) when no device or no decoder opens.
bool open_audio_side(PlayerState& state, int stream_index);
void close_audio_side(PlayerState& state);
// Time of the sound being heard now, in the stream's time (seconds).
double audio_clock_seconds(PlayerState& state);
// True once the last sound of the stream has been heard (until a seek brings more).
bool audio_has_ended(PlayerState& state);
// True once everything handed to the device has been heard and only silence follows it: paused
// (the decoder's last sound played out) or at the end; the sound's clock stands still.
bool audio_heard_out(PlayerState& state);
// Buffers the device has asked for so far: it goes on asking while paused.
int audio_buffers_handed(PlayerState& state);
// Time at the end of the sound decoded so far (seconds).
double audio_decoded_end_seconds(PlayerState& state);

// The loudness of every playback's sound, 0 (silent) to 100 (as decoded); the device's
// callback reads it for each buffer it fills, so a change is heard within one buffer.
void set_sound_volume(int percent);
int sound_volume();
