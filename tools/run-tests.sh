#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
bash tools/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
BUILD_DIR="${BRV_BUILD_DIR:-build}"
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" | tee ctest-summary.log)
# The fuzz targets: a clang build of the engine and a few seconds of each (BRV_FUZZ_SMOKE=0 skips).
if [ "${BRV_FUZZ_SMOKE:-1}" != 0 ]; then
  bash fuzz/smoke.sh
fi
# The test count again, last, so that it closes the output after the fuzz step.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$BUILD_DIR/ctest-summary.log" | tail -n 1 || true)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  echo "ctest: $((total - failed)) passed, $failed failed"
fi
