#!/usr/bin/env bash
# Builds the fuzz targets with clang (in ./build-fuzz, or $BRV_FUZZ_BUILD_DIR) and runs each
# for a few seconds ($BRV_FUZZ_SECONDS, default 5) on seeds made from the DOS test tables and
# the dictionary scripts, so that the targets keep building and a crash on the seeds or close
# to them fails the run. Extra arguments go to the cmake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BRV_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${BRV_FUZZ_SECONDS:-5}"
fixtures="${BRV_FIXTURES_DIR:-../shared/fixtures}"
targets=(dbf ntx key_expression script)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DBRV_FUZZ=ON "$@"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

work="$build/fuzz-smoke"
rm -rf "$work"
fuzz/make_seeds.sh "$fixtures" scripts "$work/seeds"
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  echo "fuzz: $t for ${seconds} s"
  "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" "$work/seeds/$t" \
    > "$work/$t/log" 2>&1 || { tail -n 60 "$work/$t/log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$work/$t/log" || true
done
