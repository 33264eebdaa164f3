# shellcheck shell=bash
# Shell functions of the benchmark scripts, sourced from the repository's root.

# Makes the 1280x720 30 fps H.264/AAC test clip $1 of $2 seconds, unless an earlier run made
# it; further arguments are options of its picture encoder.
make_bench_clip() {
  local clip=$1 seconds=$2
  shift 2
  [[ -f $clip ]] && return 0
  echo "Making $clip (kept for later runs)"
  mkdir -p "$(dirname "$clip")"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset medium "$@" -b:v 4M -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 \
    "$clip.part.mp4"
  mv "$clip.part.mp4" "$clip"
}

# Builds the player's measuring program $1 and runs it off screen (SDL's dummy audio driver
# unless SDL_AUDIODRIVER says otherwise) for $2 seconds on the clip $3, made 10 seconds
# longer; further arguments are options of the clip's picture encoder.
run_player_bench() {
  local program=$1 seconds=$2 clip_name=$3
  shift 3
  scripts/install_deps.sh
  local build_dir=build-bench-player
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target "$program" >/dev/null
  local clip=$build_dir/bench/$clip_name
  make_bench_clip "$clip" $((seconds + 10)) "$@"
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  "$build_dir/bench/$program" "$clip" "$seconds"
}
