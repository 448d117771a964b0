#!/usr/bin/env bash
# The main job: builds the system and runs the command-line host, which plays
# the print system's part on the sample printer.
#   scripts/run.sh                 the tour: every showing sub-command in turn
#   scripts/run.sh <sub-command>   one sub-command of the host (see --help)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
source scripts/cmake-common.sh

build=${QV_BUILD_DIR:-build/release}
# The host and the modules and stand-in libraries it loads; the tests of the
# same build are built by scripts/test.sh.
cmake -S . -B "$build" "${QV_CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target qvhost

host="$build/bin/qvhost"
if [ $# -gt 0 ]; then exec "$host" "$@"; fi
for command in show-printer show-description print; do
  echo "=== qvhost $command"
  "$host" "$command"
  echo
done
