#!/usr/bin/env bash
# Runs the tests of the settings stores and of the settings escape (which
# live in ddm_tests) under valgrind's memcheck, so that a read or write of
# freed memory fails the run even where a sanitizer's quarantine lets it
# pass.  The binaries run side by side, each bounded in time.
#   scripts/valgrind-tests.sh <build-dir>    an optimised build with the tests
# QV_VALGRIND_TIMEOUT (seconds, default 240) bounds each binary's run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build=$1
limit=${QV_VALGRIND_TIMEOUT:-240}
binaries=(settings_tests ddm_tests)

if ! command -v valgrind >/dev/null; then
  echo "valgrind-tests: valgrind is not installed" >&2
  exit 1
fi
for name in "${binaries[@]}"; do
  if [ ! -x "$build/bin/$name" ]; then
    echo "valgrind-tests: $build/bin/$name is not built" >&2
    exit 1
  fi
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Leaks are not counted: only invalid reads and writes, uses of
# uninitialised values and bad frees fail a run.
pids=()
for name in "${binaries[@]}"; do
  timeout "$limit" valgrind --tool=memcheck --error-exitcode=99 --quiet \
    "$build/bin/$name" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!binaries[@]}"; do
  name=${binaries[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  case $rc in
    0) echo "valgrind-tests: $name clean" ;;
    99) echo "valgrind-tests: $name: memcheck found errors" ;;
    124) echo "valgrind-tests: $name: stopped after $limit s" ;;
    *) echo "valgrind-tests: $name: the tests failed (exit $rc)" ;;
  esac
  if [ "$rc" -ne 0 ]; then
    status=1
    # The memcheck reports (lines of its own) and the failed tests.
    grep -E '^==[0-9]+==|^\[  FAILED  \]' "$logs/$name.log" | head -200 || true
  fi
done
exit $status
