#!/usr/bin/env bash
# Installs what is missing, builds into build/ (or $BUILD_DIR) and makes the Debian package there:
# build/velmora_<version>_<arch>.deb, with its -dbgsym package beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
cd "${BUILD_DIR:-build}" && cpack -G DEB
