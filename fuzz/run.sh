#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan (in
# $QV_FUZZ_BUILD_DIR when it is a fuzz build already, as scripts/test.sh's
# is, else in a build of their own, build/fuzz) and runs each for a bounded
# time, several at once, each seeded from the sample printer and the tests'
# fixtures.  Fails
# when a target finds a crash, a leak, undefined behaviour, an input that runs
# out of memory or one that takes over 10 s.
#   fuzz/run.sh [seconds [target...]]   (default 60 s, every target)
# QV_FUZZ_JOBS sets how many run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${QV_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${QV_FUZZ_JOBS:-$(nproc)}

mkdir -p "$build"
# A build that already holds the targets (scripts/test.sh's sanitizer build)
# is used as it is; otherwise one of their own is configured.
if ! grep -q '^QV_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  source scripts/cmake-common.sh
  cmake -S . -B "$build" "${QV_CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DQV_BUILD_FUZZ=ON -DQV_SANITIZE=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
fi

# The targets built, the seeds written (with the checked-in corpus of a
# target, fuzz/corpus/<name>, they seed its run; new inputs go to a corpus
# folder inside the build, so the seeds stay untouched).
source fuzz/fuzz-lib.sh
prepare_targets "$@"
artifacts="$build/artifacts"
mkdir -p "$artifacts"

run_one() {
  local target=$1 name=${1%_fuzzer}
  local corpus="$build/corpus/$name" log="$build/$target.log"
  mkdir -p "$corpus" "$seeds/$name" "$artifacts/$target"
  local dirs=("$corpus" "$seeds/$name")
  [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
  target_flags "$target"
  "$build/bin/$target" "${own_flags[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$artifacts/$target/" -print_final_stats=1 "${dirs[@]}" > "$log" 2>&1
}

echo "fuzz: ${#targets[@]} target(s) for ${seconds}s each, $jobs at once (logs: $build/<target>.log)"
run_each run_one

for target in "${targets[@]}"; do
  log="$build/$target.log"
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  # The coverage: the edges ("cov:") of libFuzzer's last status line.
  edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | awk '{print $2}' || true)
  echo "fuzz: $target: ${runs:-?} runs, ${edges:-?} edges"
done
if [ ${#failed[@]} -ne 0 ]; then
  for target in "${failed[@]}"; do
    echo "fuzz: $target FAILED; the end of its log ($build/$target.log):"
    tail -n 60 "$build/$target.log"
    echo "fuzz: reproducer(s) of $target in $artifacts/$target:"
    ls -l "$artifacts/$target"
  done
  exit 1
fi
echo "fuzz: every target ran ${seconds}s and found nothing"
