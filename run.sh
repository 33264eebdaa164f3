#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
exec build/tools/kivo-convert --list-profiles
