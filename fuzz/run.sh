#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ and runs each for SECONDS (default 30).
# A target fuzz/<name>_fuzz.cpp starts from the seeds in fuzz/corpus/<name>/, with the tokens of
# fuzz/<name>.dict when there is one; what it finds goes to
# build-fuzz/corpus/<name>/, so the seeds in the source tree stay as they are. Fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build_dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_targets

# UndefinedBehaviorSanitizer only reports by default; stopping makes each finding a crash libFuzzer saves.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  binary="$build_dir/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz: $target was not built" >&2
    status=1
    continue
  fi
  work="$build_dir/corpus/$name"
  artifacts="$build_dir/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  dictionary=()
  [ -f "fuzz/$name.dict" ] && dictionary=("-dict=fuzz/$name.dict")
  echo "fuzz: running $target for ${seconds}s"
  # Standard error of the target is closed: the scheme writes a line for every missed path.
  if ! "$binary" -max_total_time="$seconds" -close_fd_mask=2 -artifact_prefix="$artifacts" "${dictionary[@]}" \
      "$work" "${seeds[@]}"; then
    echo "fuzz: $target failed; the input is in $artifacts" >&2
    status=1
  fi
done
exit $status
