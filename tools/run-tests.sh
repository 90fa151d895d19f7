#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
bash tools/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
(cd "${BRV_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)")
# The fuzz targets: a clang build of the engine and a few seconds of each (BRV_FUZZ_SMOKE=0 skips).
if [ "${BRV_FUZZ_SMOKE:-1}" != 0 ]; then
  bash fuzz/smoke.sh
fi
