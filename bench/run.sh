#!/usr/bin/env bash
# Runs every benchmark of a build once, with a minimal time per row, several
# at once: a check that each still runs, not a measurement (nothing is timed
# against anything).  Fails when a benchmark exits with an error or a row
# reports one (Google Benchmark's "ERROR OCCURRED").
#   bench/run.sh <build folder>
set -euo pipefail
build=${1:?usage: bench/run.sh <build folder>}
logs="$build/bench-logs"
rm -rf "$logs"
mkdir -p "$logs"

run_one() {
  local bench=$1 log="$logs/$(basename "$1").log"
  if ! "$bench" --benchmark_min_time=0.000001 > "$log" 2>&1 || grep -q "ERROR OCCURRED" "$log"; then
    echo "bench: $(basename "$bench") FAILED; its log ($log):"
    tail -n 40 "$log"
    return 1
  fi
}
export -f run_one
export logs

mapfile -t benches < <(find "$build/bin" -maxdepth 1 -name '*_bench' -type f -executable | sort)
[ ${#benches[@]} -gt 0 ] || { echo "bench: no benchmark in $build/bin"; exit 1; }
printf '%s\n' "${benches[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$1"' _ {}
echo "bench: ${#benches[@]} benchmarks ran once each"
