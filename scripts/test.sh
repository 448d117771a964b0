#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.  Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

# Every #include stays within its layer (the qv_layer calls of CMakeLists.txt).
python3 scripts/check-layers.py

build=${QV_TEST_BUILD_DIR:-build/test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"

# The benchmarks build (Release, a folder of their own) so that none is left
# behind by a change; they are run by hand (README), not here.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
cmake --build build/bench -j "$jobs"

# --- Fuzzing (one step) -------------------------------------------------------
# Every libFuzzer target (clang, ASan, UBSan) for 30 s, as many at once as
# there are cores, in a build of its own (build/fuzz); fails on a crash, a
# leak, a sanitizer report or an input that takes over 10 s.
fuzz/run.sh 30
# ------------------------------------------------------------------------------
