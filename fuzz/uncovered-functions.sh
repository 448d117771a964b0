#!/usr/bin/env bash
# Lists the functions of the product that no fuzz target reaches: each
# target replays its seeds and checked-in corpus once (-runs=0) with
# libFuzzer's -print_coverage=1, which names every instrumented function as
# COVERED_FUNC or UNCOVERED_FUNC; a function that no target covers is
# printed, with its source line, sorted by file (the platform's stand-ins and
# the tests' own helpers left out).
#   fuzz/uncovered-functions.sh [target...]   (default: every target)
# Uses the fuzz build in $QV_FUZZ_BUILD_DIR (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QV_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${QV_FUZZ_JOBS:-$(nproc)}
source fuzz/fuzz-lib.sh
require_fuzz_build uncovered-functions
prepare_targets "$@"
work="$build/coverage"
rm -rf "$work"
mkdir -p "$work"

replay_one() {
  local target=$1 name=${1%_fuzzer}
  local dirs=("$seeds/$name")
  [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
  mkdir -p "$seeds/$name"
  "$build/bin/$target" -runs=0 -print_coverage=1 -timeout=10 -rss_limit_mb=2048 "${dirs[@]}" \
    > "$work/$target.log" 2>&1 || true
}
run_each replay_one

# "COVERED_FUNC: hits: 5 edges: 3/8 Name /path/file.cpp:20": the name and
# its place; the last field is the place, the ones after "edges: x/y" the name.
grep -h '^COVERED_FUNC' "$work"/*.log | awk '{print $NF}' | sort -u > "$work/covered.txt"
grep -h '^UNCOVERED_FUNC' "$work"/*.log | awk '{place = $NF; $1 = $2 = $3 = $4 = $5 = $NF = ""; print place "\t" $0}' |
  sort -u | grep -v -E '/platform/|/tests/|/fuzz/|/usr/' | awk -F'\t' 'NR == FNR {covered[$1] = 1; next}
    !($1 in covered) {sub(/^.*\/\.\.\/\.\.\//, "", $1); print $1 "\t" $2}' "$work/covered.txt" - | sort
