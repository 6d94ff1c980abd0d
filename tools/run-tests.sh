#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/check-layers.sh
./tools/check-format.sh
BUILD=${BUILD_DIR:-build}
# The tests are switched on by name: tools/run-viewer.sh may have configured the same folder
# without them.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLV_BUILD_TESTS=ON -DKLV_BUILD_BENCH=ON
cmake --build "$BUILD" -j "$(nproc)"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
