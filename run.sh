#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the program: the window when a
# display exists, else a sample conversion with the command-line tool.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

# The whole conversion workflow without a window: a sample clip made with ffmpeg, converted
# with the default profile and with a video profile by kivo-convert.
convert_sample() {
  local convert=build/tools/kivo-convert
  local sample_dir=build/sample
  local sample=$sample_dir/sample.avi
  local out_dir=$sample_dir/output
  mkdir -p "$out_dir"
  if [[ ! -f $sample ]]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y \
      -f lavfi -i "testsrc2=size=640x480:rate=25:duration=5" \
      -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=5" \
      -ac 2 -c:v mpeg4 -q:v 4 -c:a mp2 -b:a 192k "$sample.part.avi"
    mv "$sample.part.avi" "$sample"
  fi

  echo "== Profiles"
  "$convert" --list-profiles
  echo
  echo "== Source"
  "$convert" --info "$sample"
  echo "== Converting with the default profile (1) and with \"PSP Video Format\" (18)"
  "$convert" --outdir "$out_dir" "$sample"
  "$convert" --profile "PSP Video Format" --outdir "$out_dir" "$sample"
  echo
  for output in "$out_dir"/sample.wma "$out_dir"/sample.mp4; do
    echo "== $output"
    "$convert" --info "$output"
  done
  echo "The outputs are in $(cd "$out_dir" && pwd):"
  ls -l "$out_dir"
}

# With a display the program opens its window; without one the command-line job runs.
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/main/kivo-video-converter
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open."
echo "Running the command-line conversion instead."
echo
convert_sample
