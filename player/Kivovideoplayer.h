#pragma once

// The preview player: plays one file at a time (the current player) into the display area
// of the registered host. Every operation is called on the user-interface thread.

#include "player_host.h"

#include <string>

// Registers the host that shows the pictures (none: pictures are dropped). Closes the
// current player first when the host goes away.
void player_prepare_host(PlayerHost* host);
// The size of the host's display area; the current player draws at that size from its
// next picture on.
void player_set_display_size(int width, int height);

// Closes the current player, then opens the file with the 1-based stream choices (0 for
// automatic). Blocks until the file and its decoders are open; false when it could not be
// played (no player remains).
bool player_open(const std::string& file_name, int video_choice, int audio_choice);
void player_close();
bool player_is_open();
void player_toggle_pause();
bool player_is_paused();
int player_duration_seconds();
int player_position_seconds();
// Ignored when no container is open, the target is not before the end, or another seek
// is still pending.
void player_seek_seconds(int seconds);
void player_skip_forward();
void player_skip_backward();
// The preview's loudness, 0 (silent) to 100 (as the file has it; the start value), for this
// and every later playback.
void player_set_volume(int percent);
int player_volume();
