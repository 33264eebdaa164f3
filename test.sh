#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the whole program under
# AddressSanitizer and UndefinedBehaviorSanitizer, then its threaded parts under
# ThreadSanitizer, then the whole suite on the plain build (its type from KIVO_BUILD_TYPE,
# RelWithDebInfo when unset).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_deps.sh --tests
jobs=$(nproc)
warnings_stop=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
support=$PWD/tests/support
# No window test needs a display; SDL's dummy driver stands in for a sound card.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# Memory errors and undefined behaviour, window, player and PSP transfer included. The
# browser test is left out: it plays files that the other tests make too, in a browser that
# is not ours.
cmake -S . -B build-asan -G Ninja -DKIVO_SANITIZE=ON -DKIVO_GUI=ON -DCMAKE_BUILD_TYPE=Debug \
    "$warnings_stop" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$support/leak_suppressions.txt \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" --timeout 600 \
    -LE browser

# Data races, in the tests that run our threads side by side: the decoder, encoder and
# writer threads of a run with their pause and stop, the codec log's writers, the converter
# thread with several jobs at once, kivo-convert's stop by signal and its queue, and the
# preview player's five threads, and the converter with each job in a worker process.
# Without the window, which has no threads of its own.
tsan_tests='^(OverlappedStages|RunControl|CodecLog|Stages/DamagedHole|Profiles/EveryProfile'
tsan_tests+='|Profiles/TodaysProfileFiles|ConverterThread|KivoConvertQueue|PlayerCore'
tsan_tests+='|PacketFifo|PlayerVolume|StageQueue|InputClock|WorkerConverter)\.'
tsan_tests+='|^in_workers\.ConverterThread\.'
tsan_tests+='|^KivoConvert\.(InterruptStopsTheJob|AStopEndsAJob)'
cmake -S . -B build-tsan -G Ninja -DKIVO_SANITIZE=thread -DKIVO_GUI=OFF "$warnings_stop" >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="suppressions=$support/thread_suppressions.txt second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" --timeout 900 \
    -R "$tsan_tests"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${KIVO_BUILD_TYPE:-RelWithDebInfo}" \
    "$warnings_stop" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" --timeout 600
