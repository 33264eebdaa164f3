#pragma once

// What the player's measuring programs share: their command line, the panel the preview
// plays in, and the CPU time the process used.

class TPlayerPanel;

namespace kivo::bench {

// "<file> [seconds]": the seconds, `default_seconds` when not given; 0 after printing the
// usage line for a command line without a file.
int seconds_to_measure(int argc, char** argv, int default_seconds);

// Shows `panel` at 640x360 and opens `file` in the preview player there (SDL's dummy sound
// unless SDL_AUDIODRIVER says otherwise); false, said on standard error, when it cannot play.
bool play_in_panel(TPlayerPanel& panel, const char* file);

// User and system CPU seconds of the process so far.
double cpu_seconds();

} // namespace kivo::bench
