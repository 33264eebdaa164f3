#!/usr/bin/env bash
# Plays a 1280x720 30 fps H.264/AAC clip through the preview player (off screen, SDL's dummy
# audio driver unless SDL_AUDIODRIVER says otherwise) and reports the CPU it uses while
# playing, while paused, and standing at the end of the file.
#
# Usage: bench/player_idle.sh [seconds per phase]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
scripts/install_deps.sh
build_dir=build-bench-player
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target kivo_player_idle >/dev/null

work=$build_dir/bench
clip=$work/player_idle_1280x720_30fps.mp4
mkdir -p "$work"
if [[ ! -f $clip ]]; then
  echo "Making $clip (kept for later runs)"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$((seconds + 10))" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$((seconds + 10))" \
    -c:v libx264 -preset medium -g 30 -b:v 4M -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 \
    "$clip.part.mp4"
  mv "$clip.part.mp4" "$clip"
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$build_dir/bench/kivo_player_idle" "$clip" "$seconds"
