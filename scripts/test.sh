#!/usr/bin/env bash
# Builds and runs every test in the two builds that matter, then the
# benchmarks and the fuzz targets.  Usage: scripts/test.sh [extra ctest arguments]
#   1. The build users run (scripts/run.sh's: RelWithDebInfo, g++, in the
#      same folder build/release): every test; every benchmark once, with a
#      minimal time, so that a broken one fails; the settings, function-ID and
#      settings-escape tests under valgrind, which sees reads of freed memory
#      that AddressSanitizer's quarantine can miss.
#   2. One clang build with AddressSanitizer and UBSan at -O1 (build/test)
#      that also holds the libFuzzer targets: every test, then every target
#      for 30 s (fuzz/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
source scripts/cmake-common.sh

# Every #include stays within its layer (the qv_layer calls of CMakeLists.txt).
python3 scripts/check-layers.py
# The sample's picture library matches the script that writes it.
python3 scripts/make-sample-pictures.py --check

jobs=$(nproc)
started=$SECONDS
step() { echo "=== test.sh: $1 (at $((SECONDS - started)) s)"; }

step "the optimised build (build/release)"
release=${QV_BUILD_DIR:-build/release}
cmake -S . -B "$release" "${QV_CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON
cmake --build "$release" -j "$jobs"
step "every test in the optimised build"
ctest --test-dir "$release" -j "$jobs" --output-on-failure "$@"
step "every benchmark once"
bench/run.sh "$release"
step "valgrind over the settings, function-ID and escape tests"
scripts/valgrind-tests.sh "$release"

step "the sanitizer and fuzz build (build/test)"
sanitized=${QV_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$sanitized" "${QV_CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DQV_SANITIZE=ON -DQV_BUILD_FUZZ=ON -DQV_BUILD_BENCH=OFF
cmake --build "$sanitized" -j "$jobs"
step "every test under AddressSanitizer and UBSan"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
ctest --test-dir "$sanitized" -j "$jobs" --output-on-failure "$@"

step "every fuzz target for 30 s"
QV_FUZZ_BUILD_DIR="$sanitized" fuzz/run.sh 30
step "done"
