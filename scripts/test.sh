#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, real-engine and end-to-end tests, the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build's tests under
# Wine, and a short run of each fuzz target. Prints how long each stage took as it ends, and all of them
# again at the end (also when a stage fails), so that a CI log shows where the time went.
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
run_started=$SECONDS
report() {
  local status=$?
  echo "== stage times"
  printf '%s\n' "${timings[@]}"
  printf '%6d s  all\n' $((SECONDS - run_started))
  exit "$status"
}
trap report EXIT

# stage NAME COMMAND...: runs the command as one stage and notes its time; a failing stage ends the run.
stage() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local line
  line=$(printf '%6d s  %s' $((SECONDS - started)) "$name")
  [ "$status" -eq 0 ] || line+=" (failed, status $status)"
  timings+=("$line")
  echo "== $name: $((SECONDS - started)) s"
  return "$status"
}

stage "install" scripts/install-deps.sh test

stage "build" scripts/build.sh -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
stage "tests" ctest --test-dir build --output-on-failure --timeout 600 -j2

stage "build, sanitizers" env BUILD_DIR=build-asan BUILD_TYPE=Debug \
  scripts/build.sh -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON -DVELMORA_BENCH=OFF
stage "unit tests, sanitizers" env ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -L unit

stage "build, Windows" scripts/build-windows.sh
stage "tests, Windows under Wine" ctest --test-dir build-windows --output-on-failure --timeout 900

if [ -f fuzz/run.sh ]; then
  stage "fuzzing" fuzz/run.sh "${FUZZ_SECONDS:-30}"
fi
