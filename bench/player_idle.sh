#!/usr/bin/env bash
# Plays a 1280x720 30 fps H.264/AAC clip through the preview player (off screen, SDL's dummy
# audio driver unless SDL_AUDIODRIVER says otherwise) and reports the CPU it uses while
# playing, while paused, and standing at the end of the file.
#
# Usage: bench/player_idle.sh [seconds per phase]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/bench_clip.sh
seconds=${1:-10}
run_player_bench kivo_player_idle "$seconds" player_idle_1280x720_30fps.mp4 -g 30
