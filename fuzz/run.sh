#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan in a
# build of their own (build/fuzz) and runs each for a bounded time, seeded
# with its corpus under fuzz/corpus/ (the SNMP decoder with the codec's test
# vectors, the image decoders with small BMP, icon and PNG files, the
# settings stores' stored data with one input per kind, the constraint rule
# language with rule and expression examples, the dialog-template reader with
# a template of each binary form, the job-owner block with serialized
# blocks).  Fails when a fuzzer finds a crash, a leak or undefined behaviour.
#   fuzz/run.sh [seconds]      (default 60, per target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QV_FUZZ_BUILD_DIR:-build/fuzz}
targets=(snmp_decode image_decode settings_stores constraint_rule dialog_template job_owner_decode)

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_BUILD_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target "${targets[@]/%/_fuzzer}" -j "$(nproc)"

for target in "${targets[@]}"; do
  fuzzer="${target}_fuzzer"
  # New inputs go to a corpus folder inside the build; the seeds stay untouched.
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  log="$build/$fuzzer.log"

  echo "fuzz: $fuzzer for ${seconds}s (log: $log)"
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QV_DRIVE_ROOT="$build/drive" \
    "$build/bin/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "fuzz/corpus/$target" > "$log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzz: $fuzzer FAILED (exit $rc); reproducer(s) in $artifacts:"
    ls -l "$artifacts"
    exit $rc
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added|Done [0-9]+ runs' "$log" || true
  echo "fuzz: $fuzzer found nothing in ${seconds}s"
done
