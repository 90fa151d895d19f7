#!/usr/bin/env bash
# Configures and builds the project in ./build (or $BRV_BUILD_DIR), a Release build (the
# package's) unless the arguments say otherwise.
# Extra arguments go to the cmake configure step, e.g. -DBRV_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BRV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
