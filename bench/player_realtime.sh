#!/usr/bin/env bash
# Plays a 1280x720 30 fps H.264/AAC clip through the preview player for a minute (off
# screen, SDL's dummy audio driver unless SDL_AUDIODRIVER says otherwise) and reports how
# far the pictures trail the audio clock over time, the pictures shown per second, how
# late the user-interface thread ran, and the CPU used.
#
# Usage: bench/player_realtime.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/bench_clip.sh
seconds=${1:-60}
run_player_bench kivo_player_realtime "$seconds" "player_1280x720_30fps_$((seconds + 10))s.mp4"
