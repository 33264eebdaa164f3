#pragma once

#include "player_state.h"

// The input thread: opens the file and both sides, then reads packets into the FIFOs,
// seeking on request, until the player closes; closes everything on its way out.
void input_thread_main(PlayerState* state);
