#!/usr/bin/env bash
# The main job: builds the system and runs the command-line host, which plays
# the print system's part on the sample printer.
#   scripts/run.sh                 shows the sample printer
#   scripts/run.sh <sub-command>   any sub-command of the host (see --help)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

build=${QV_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ $# -eq 0 ]; then set -- show-printer; fi
exec "$build/bin/qvhost" "$@"
