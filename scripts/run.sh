#!/usr/bin/env bash
# The main job: builds the system and runs the command-line host, which plays
# the print system's part on the sample printer.
#   scripts/run.sh                 the tour: a user's story on the sample printer, from the
#                                  sheets' choices to what the printed job carries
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
# Each step as the user types it, then what came of it.
step() {
  echo
  echo "\$ qvhost $*"
}
# What a sheet's run shows of the user's choices: each choice played, how the
# sheet closed and the settings it changed.
choices() { sed -n '/^ *set \|^ *cannot \|^ *press \|^ *dialog \|closed: \|message box /p;/^Settings changed:/,$p'; }
# What the job carries: its PJL header and, page by page, what the PCL XL
# checker reads of it.
job() { sed -n '1p;/^PJL:/,/^Stream header/p;/^Page [0-9]*:/p;/^Protocol:/,$p'; }

echo "The tour: a user prints a report on the sample printer \"QV Sample C3050\"."
step reset
"$host" reset
step ui sheet --device --set FinisherType=FinisherWren --press BTN_T001_Accounting --set AccountingSystem=Standard \
  --type EDT_D001_JobOwnerName=office
"$host" ui sheet --device --set FinisherType=FinisherWren --press BTN_T001_Accounting --set AccountingSystem=Standard \
  --type EDT_D001_JobOwnerName=office | choices
step ui sheet --set Duplex=DuplexLongEdge --set Stapling=TopLeft --set PagesPerSheet=2 --set Copies=2 \
  --press BTN_T013_JobTypeSetup --type EDT_D001_JobOwnerName=alice
"$host" ui sheet --set Duplex=DuplexLongEdge --set Stapling=TopLeft --set PagesPerSheet=2 --set Copies=2 \
  --press BTN_T013_JobTypeSetup --type EDT_D001_JobOwnerName=alice | choices
step print --set InputBin=Tray1 --document "'Quarterly report'" --user alice --pages text,shapes,photo,text,images \
  --list --output "$build/tour-job.pxl"
"$host" print --set InputBin=Tray1 --document "Quarterly report" --user alice --pages text,shapes,photo,text,images \
  --list --output "$build/tour-job.pxl" | job
echo
echo "The job is kept in $build/tour-job.pxl; \"scripts/run.sh --help\" lists the host's other commands."
