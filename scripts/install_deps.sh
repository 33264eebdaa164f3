#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# Usage: scripts/install_deps.sh [--tests]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libseccomp-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6dbus6 libgl-dev libsdl2-dev
  ffmpeg
)
if [[ "${1:-}" == "--tests" ]]; then
  # GStreamer plays the new profiles' files as a second player with its own demuxers.
  # GNU parallel runs several kivo-convert processes over a folder, as users spread a library.
  # dbus: the window tests start a session bus of their own for the desktop notification;
  # desktop-file-utils checks the desktop entry.
  # clang-format: CI checks that the sources keep the style of .clang-format.
  # clang: the libFuzzer target of the option parsers and setting rules needs it.
  packages+=(googletest libgtest-dev xvfb dbus desktop-file-utils clang-format clang
             gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
             gstreamer1.0-plugins-bad gstreamer1.0-libav
             chromium parallel)
  # The browser test drives chromium with puppeteer-core from the npm registry; a Node.js
  # installed another way brings its own npm.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(time valgrind)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
