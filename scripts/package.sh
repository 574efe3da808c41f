#!/usr/bin/env bash
# Installs what is missing, builds into build/ (or $BUILD_DIR) and makes the Debian package there:
# build/velmora_<version>_<arch>.deb, with its -dbgsym package beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh client package
# The package holds the client alone: the tests and benchmarks are not built, nor their libraries asked
# for (scripts/test.sh turns them on again in the same folder).
scripts/build.sh -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF "$@"
cd "${BUILD_DIR:-build}" && cpack -G DEB
