#!/usr/bin/env bash
# Times kivo-convert against the ffmpeg command-line tool on one 60-second 1280x720
# H.264/AAC clip, for the PSP, DVD, AVI and MP3 profiles and the H.264 MP4 and VP9 WebM
# profiles of today's formats (their first 20 seconds: these encoders are slower), once with
# one thread for decoding and encoding and once with automatic threads. Prints median wall times, their ratio
# (ours / ffmpeg) and the peak resident memory of each tool. The ratio of the median CPU
# times (user + system) is printed too: on a busy machine it is the steadier figure.
#
# The single-thread rows also get the ratio of the instructions each tool executes
# (callgrind on the clip's first 2 seconds, half a second for H264 and VP9): unlike the times
# it does not swing with the machine's load. Then a queue: eight 10-second 1280x720 clips to
# the AVI, PSP and DVD profiles, converted by one kivo-convert with its defaults (jobs at once
# and threads chosen by itself), against the ffmpeg tool one file after another and eight at
# once (xargs -P 8).
#
# Usage: bench/run_bench.sh [runs] [profile...]   (default 5 runs of each tool, alternating,
#        for PSP DVD AVI MP3 H264 VP9; the queue rows for those of AVI PSP DVD listed)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_clip.sh

runs=${1:-5}
shift || true
profiles=("$@")
[[ ${#profiles[@]} -eq 0 ]] && profiles=(PSP DVD AVI MP3 H264 VP9)
scripts/install_deps.sh --bench
build_dir=build-bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_GUI=OFF -DKIVO_TESTS=OFF \
  >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target kivo-convert >/dev/null
convert=$build_dir/tools/kivo-convert

work=$build_dir/bench
clip=$work/clip_1280x720_60s.mp4
mkdir -p "$work"
make_bench_clip "$clip" 60

# What each profile's preset sets, spelled for the ffmpeg tool (the job's defaults fill the
# rest: group size 12, 200 kbit/s video for the AVI profile, which keeps the source's size
# and rate).
# Today's profiles: each encoder's own defaults as the presets store them (x264 CRF 23
# "medium" High, VP9 CRF 31 cpu-used 4 "good"), a key frame every 10 s (300 frames at 30 fps).
declare -A profile_number=([PSP]=18 [DVD]=16 [AVI]=14 [MP3]=2 [H264]=29 [VP9]=31)
declare -A extension=([PSP]=mp4 [DVD]=vob [AVI]=avi [MP3]=mp3 [H264]=mp4 [VP9]=webm)
declare -A duration=([H264]=20 [VP9]=20)
# Seconds of the clip the instruction counts run on (callgrind is some 50 times slower).
declare -A counted=([H264]=0.5 [VP9]=0.5)
declare -A ffmpeg_settings=(
  [PSP]="-f psp -c:v mpeg4 -s 320x240 -r 30000/1001 -b:v 652k -g 12 -c:a aac -b:a 64k -ar 24000 -ac 2"
  [DVD]="-f dvd -c:v mpeg2video -s 720x480 -r 30000/1001 -b:v 6000k -maxrate 9000k -bufsize 1835008 -g 18 -c:a ac3 -b:a 448k -ar 48000 -ac 2 -packetsize 2048 -muxrate 10080000"
  [AVI]="-f avi -c:v msmpeg4 -b:v 200k -g 12 -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
  [MP3]="-f mp3 -vn -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
  [H264]="-f mp4 -c:v libx264 -crf 23 -preset medium -profile:v high -pix_fmt yuv420p -g 300 -c:a aac -b:a 128k -ac 2 -movflags +faststart"
  [VP9]="-f webm -c:v libvpx-vp9 -crf 31 -b:v 0 -cpu-used 4 -deadline good -pix_fmt yuv420p -g 300 -c:a libopus -b:a 128k -ar 48000 -ac 2"
)

# Runs a command under GNU time; prints "wall-seconds cpu-seconds kilobytes".
measure() {
  local stats=$work/.time
  /usr/bin/time -f "%e %U %S %M" -o "$stats" "$@" >/dev/null 2>&1 || {
    echo "failed: $*" >&2
    exit 1
  }
  awk '{ print $1, $2 + $3, $4 }' "$stats"
}

# Instructions executed by a command, counted by callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $4 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-5s %-7s %9s %11s %6s %10s %11s %12s %9s\n" profile threads "ours (s)" "ffmpeg (s)" ratio \
  "cpu ratio" "ours (MiB)" "ffmpeg (MiB)" "ir ratio"
for profile in "${profiles[@]}"; do
  ours_limit=() theirs_limit=()
  if [[ -n ${duration[$profile]:-} ]]; then
    ours_limit=(--duration "${duration[$profile]}")
    theirs_limit=(-t "${duration[$profile]}")
  fi
  for threads in 1 0; do
    ours_out=$work/ours.${extension[$profile]}
    theirs_out=$work/ffmpeg.${extension[$profile]}
    if [[ $threads == 1 ]]; then
      ffmpeg_threads=(-threads 1 -filter_threads 1)
      label=single
    else
      ffmpeg_threads=()
      label=auto
    fi
    ours_times=() theirs_times=() ours_cpu=() theirs_cpu=() ours_memory=0 theirs_memory=0
    for ((run = 0; run < runs; run++)); do
      read -r seconds cpu kilobytes < <(measure "$convert" --profile "${profile_number[$profile]}" \
        --threads "$threads" "${ours_limit[@]}" --output "$ours_out" "$clip")
      ours_times+=("$seconds") ours_cpu+=("$cpu")
      ((kilobytes > ours_memory)) && ours_memory=$kilobytes
      # shellcheck disable=SC2086
      read -r seconds cpu kilobytes < <(measure ffmpeg -nostdin -y "${ffmpeg_threads[@]}" \
        -i "$clip" "${ffmpeg_threads[@]}" "${theirs_limit[@]}" ${ffmpeg_settings[$profile]} \
        "$theirs_out")
      theirs_times+=("$seconds") theirs_cpu+=("$cpu")
      ((kilobytes > theirs_memory)) && theirs_memory=$kilobytes
    done
    ours=$(printf "%s\n" "${ours_times[@]}" | median)
    theirs=$(printf "%s\n" "${theirs_times[@]}" | median)
    ours_cpu_median=$(printf "%s\n" "${ours_cpu[@]}" | median)
    theirs_cpu_median=$(printf "%s\n" "${theirs_cpu[@]}" | median)
    ours_ir=0 theirs_ir=0
    if [[ $threads == 1 ]]; then
      ours_ir=$(instructions "$convert" --profile "${profile_number[$profile]}" --threads 1 \
        --duration "${counted[$profile]:-2}" --output "$ours_out" "$clip")
      # shellcheck disable=SC2086
      theirs_ir=$(instructions ffmpeg -nostdin -y "${ffmpeg_threads[@]}" -i "$clip" \
        "${ffmpeg_threads[@]}" -t "${counted[$profile]:-2}" ${ffmpeg_settings[$profile]} "$theirs_out")
    fi
    awk -v p="$profile" -v t="$label" -v o="$ours" -v f="$theirs" -v oc="$ours_cpu_median" \
      -v fc="$theirs_cpu_median" -v om="$ours_memory" -v fm="$theirs_memory" \
      -v oi="$ours_ir" -v fi="$theirs_ir" 'BEGIN {
        printf "%-5s %-7s %9.2f %11.2f %6.2f %10.2f %11.1f %12.1f %9s\n", p, t, o, f,
          (f > 0 ? o / f : 0), (fc > 0 ? oc / fc : 0), om / 1024, fm / 1024,
          (fi > 0 ? sprintf("%.2f", oi / fi) : "-") }'
  done
done

# The queue: eight copies of a 10-second clip under their own names.
queue_dir=$work/queue
short_clip=$work/clip_1280x720_10s.mp4
if [[ ! -f $short_clip ]]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$clip" -t 10 -c copy "$short_clip.part.mp4"
  mv "$short_clip.part.mp4" "$short_clip"
fi
mkdir -p "$queue_dir/sources"
queue_clips=()
for n in 1 2 3 4 5 6 7 8; do
  cp -u "$short_clip" "$queue_dir/sources/clip$n.mp4"
  queue_clips+=("$queue_dir/sources/clip$n.mp4")
done

# Runs a whole queue under GNU time; prints "wall-seconds kilobytes" (the peak of the
# largest process).
measure_queue() {
  local stats=$work/.time
  /usr/bin/time -f "%e %M" -o "$stats" "$@" >/dev/null 2>&1 || {
    echo "failed: $*" >&2
    exit 1
  }
  cat "$stats"
}

queue_profiles=()
for profile in "${profiles[@]}"; do
  [[ $profile == AVI || $profile == PSP || $profile == DVD ]] && queue_profiles+=("$profile")
done
if [[ ${#queue_profiles[@]} -gt 0 ]]; then
  echo
  printf "%-5s %9s %13s %6s %12s %6s %11s %12s\n" queue "ours (s)" "ffmpeg 1x8 (s)" ratio \
    "ffmpeg 8x (s)" ratio "ours (MiB)" "ffmpeg (MiB)"
fi
for profile in "${queue_profiles[@]}"; do
  ext=${extension[$profile]}
  out=$queue_dir/out
  ours_times=() serial_times=() parallel_times=() ours_memory=0 theirs_memory=0
  # One file with the ffmpeg tool, as a script for the loop and for xargs.
  one_file=$work/ffmpeg_$profile.sh
  cat >"$one_file" <<EOF
#!/usr/bin/env bash
exec ffmpeg -nostdin -y -loglevel error -i "\$1" ${ffmpeg_settings[$profile]} "$out/\$(basename "\$1" .mp4).$ext"
EOF
  chmod +x "$one_file"
  for ((run = 0; run < runs; run++)); do
    rm -rf "$out" && mkdir -p "$out"
    read -r seconds kilobytes < <(measure_queue "$convert" --profile "${profile_number[$profile]}" \
      --outdir "$out" "${queue_clips[@]}")
    ours_times+=("$seconds")
    ((kilobytes > ours_memory)) && ours_memory=$kilobytes
    rm -rf "$out" && mkdir -p "$out"
    # shellcheck disable=SC2016
    read -r seconds kilobytes < <(measure_queue bash -c 'for f; do "$0" "$f" || exit 1; done' \
      "$one_file" "${queue_clips[@]}")
    serial_times+=("$seconds")
    ((kilobytes > theirs_memory)) && theirs_memory=$kilobytes
    rm -rf "$out" && mkdir -p "$out"
    # shellcheck disable=SC2016
    read -r seconds kilobytes < <(measure_queue bash -c 'printf "%s\n" "$@" | xargs -P 8 -n 1 "$0"' \
      "$one_file" "${queue_clips[@]}")
    parallel_times+=("$seconds")
    ((kilobytes > theirs_memory)) && theirs_memory=$kilobytes
  done
  ours=$(printf "%s\n" "${ours_times[@]}" | median)
  serial=$(printf "%s\n" "${serial_times[@]}" | median)
  parallel=$(printf "%s\n" "${parallel_times[@]}" | median)
  awk -v p="$profile" -v o="$ours" -v s="$serial" -v x="$parallel" -v om="$ours_memory" \
    -v fm="$theirs_memory" 'BEGIN {
      printf "%-5s %9.2f %13.2f %6.2f %12.2f %6.2f %11.1f %12.1f\n", p, o, s, (s > 0 ? o / s : 0),
        x, (x > 0 ? o / x : 0), om / 1024, fm / 1024 }'
done
