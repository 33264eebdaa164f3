#!/usr/bin/env bash
# Converts a 2-second clip with kivo-convert to the H.264 MP4, VP9 WebM, AV1 WebM and web MP4
# profiles and plays each file in Debian's chromium (plays_in_browser.mjs). puppeteer-core
# comes from the npm registry into the build folder, at the version the lock file names.
# Usage: run_browser_test.sh KIVO_CONVERT SOURCE_DIR NODE_DIR
set -euo pipefail
kivo_convert=$1 source_dir=$2 node_dir=$3

mkdir -p "$node_dir"
cp "$source_dir"/package.json "$source_dir"/package-lock.json "$source_dir"/plays_in_browser.mjs \
    "$node_dir"/
if ! cmp -s "$node_dir"/package-lock.json "$node_dir"/node_modules/.installed-lock 2>/dev/null; then
    npm ci --prefix "$node_dir" --no-audit --no-fund --loglevel=error
    cp "$node_dir"/package-lock.json "$node_dir"/node_modules/.installed-lock
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 \
    -c:v mpeg4 -q:v 3 -c:a mp2 "$work/clip.avi"
convert() {
    "$kivo_convert" --output "$work/$1" --profile "${@:2}" "$work/clip.avi" \
        2>"$work/$1.log" || { cat "$work/$1.log" >&2; return 1; }
}
# The encoders' fastest settings: the files only have to play.
convert h264.mp4 "MP4 - H.264/AVC Video" --preset ultrafast
convert vp9.webm "WebM - VP9 Video" --preset 8 --deadline realtime
convert av1.webm "WebM - AV1 Video" --preset 12
convert web.mp4 "MP4 for the Web (720p)" --preset ultrafast

node "$node_dir"/plays_in_browser.mjs "$work"/h264.mp4 "$work"/vp9.webm "$work"/av1.webm \
    "$work"/web.mp4
