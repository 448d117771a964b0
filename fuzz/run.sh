#!/usr/bin/env bash
# Builds the libFuzzer targets (the SNMP decoder, the dialog-template reader)
# with clang, AddressSanitizer and UBSan in a build of its own (build/fuzz)
# and runs each for a bounded time, seeded with its corpus.  Fails when a
# fuzzer finds a crash, a leak or undefined behaviour.
#   fuzz/run.sh [seconds]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QV_FUZZ_BUILD_DIR:-build/fuzz}

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_BUILD_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target snmp_decode_fuzzer dialog_template_fuzzer -j "$(nproc)"

artifacts="$build/artifacts"
mkdir -p "$artifacts"

# run_target <target> <seed folder> <max input length>
run_target() {
  local target=$1 seeds=$2 max_len=$3
  # New inputs go to a corpus folder inside the build; the seeds stay untouched.
  local corpus="$build/corpus/$(basename "$seeds")"
  local log="$build/$target.log"
  mkdir -p "$corpus"
  echo "fuzz: $target for ${seconds}s (log: $log)"
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "$seeds" > "$log" 2>&1
  local rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzz: $target FAILED (exit $rc); reproducer(s) in $artifacts:"
    ls -l "$artifacts"
    exit $rc
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added|Done [0-9]+ runs' "$log" || true
  echo "fuzz: $target found nothing in ${seconds}s"
}

run_target snmp_decode_fuzzer fuzz/corpus/snmp_decode 4096
run_target dialog_template_fuzzer fuzz/corpus/dialog_template 8192
