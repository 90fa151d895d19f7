#!/usr/bin/env bash
# The long fault sweep: every file operation of a small import and of a reindex made to fail
# in turn (ENOSPC and EIO alternating), and more kill -9 trials, with the checks of the
# ctest fault tests (tools/faultinject/tests). Prints the tables of N and outcome.
#
#   tools/fault-sweep.sh [BUILD_DIR] [KILL_TRIALS]
#
# BUILD_DIR (default build) must hold a build of the project; the sweep takes long (each
# point runs the program twice), so it is not part of ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
cmake --build "$BUILD_DIR" --target brv_faultinject_tests
export QT_QPA_PLATFORM=offscreen BRV_FAULT_POINTS=all BRV_KILL_TRIALS="${2:-100}"
status=0
"$BUILD_DIR/tools/faultinject/brv_faultinject_tests" || status=$?
for table in fault_sweep_import fault_sweep_reindex kill_import kill_reindex; do
  echo "== $table"
  column -t -s $'\t' "$BUILD_DIR/artifacts/$table.tsv" 2>/dev/null ||
    cat "$BUILD_DIR/artifacts/$table.tsv"
done
exit $status
