#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, real-engine and end-to-end tests, the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build's tests under
# Wine, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600 -j2

BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -L unit

scripts/build-windows.sh
ctest --test-dir build-windows --output-on-failure --timeout 900

if [ -f fuzz/run.sh ]; then
  fuzz/run.sh "${FUZZ_SECONDS:-30}"
fi
