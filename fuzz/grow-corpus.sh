#!/usr/bin/env bash
# Regrows the checked-in corpus of fuzz targets (fuzz/corpus/<name>) from a
# longer local run: each target runs for the given time from its seeds and
# its corpus, then libFuzzer's -merge=1 keeps the smallest set of inputs that
# covers what the old corpus and the run reached, and that set replaces the
# corpus.  Commit what changed (keep each corpus small: a few tens of KB).
#   fuzz/grow-corpus.sh [seconds [target...]]   (default 300 s, every target)
# Uses the fuzz build in $QV_FUZZ_BUILD_DIR (default build/fuzz), built as
# fuzz/run.sh builds it; QV_FUZZ_JOBS sets how many run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
build=${QV_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${QV_FUZZ_JOBS:-$(nproc)}
source fuzz/fuzz-lib.sh
require_fuzz_build grow-corpus
prepare_targets "$@"
work="$build/grow"
mkdir -p "$work"

options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536)

grow_one() {
  local target=$1 name=${1%_fuzzer}
  local run="$work/$name.run" merged="$work/$name.merged" log="$work/$target.log"
  local kept="fuzz/corpus/$name"
  rm -rf "$run" "$merged"
  mkdir -p "$run" "$merged" "$seeds/$name" "$kept"
  # The run writes what it finds to its own folder.
  target_flags "$target"
  "$build/bin/$target" "${options[@]}" "${own_flags[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$run" "$seeds/$name" "$kept" > "$log" 2>&1 || {
    echo "grow-corpus: $target found a fault (its log: $log)"
    return 1
  }
  # The smallest set that covers the edges of the old corpus and the run
  # (edges only, not their hit counts, so that the corpus stays small; the
  # seeds are written anew by every run, so they are not kept).
  "$build/bin/$target" "${options[@]}" -merge=1 -use_counters=0 "$merged" "$kept" "$run" >> "$log" 2>&1
  rm -rf "$kept"
  mv "$merged" "$kept"
  echo "grow-corpus: $target: $(ls "$kept" | wc -l) inputs, $(du -sk "$kept" | cut -f1) KB," \
    "$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | awk '{print $2}') edges"
}

run_each grow_one
[ ${#failed[@]} -eq 0 ]
