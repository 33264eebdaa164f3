#pragma once

// What the player's measuring programs share: their command line, the panel the preview
// plays in, and the CPU time the process used.

#include <functional>

namespace kivo::bench {

// What a measuring program does while `file` plays; its exit code.
using Measure = std::function<int(const char* file, int seconds)>;

// For the command line "<file> [seconds]" (`default_seconds` when not given): opens `file` in
// the preview player in a 640x360 panel (SDL's dummy sound unless SDL_AUDIODRIVER says
// otherwise) and runs `measure` on it. 2 after printing the usage line for a command line
// without a file, 1, said on standard error, when the file cannot be played.
int measure_playing(int argc, char** argv, int default_seconds, const Measure& measure);

// User and system CPU seconds of the process so far.
double cpu_seconds();

} // namespace kivo::bench
