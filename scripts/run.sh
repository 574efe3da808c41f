#!/usr/bin/env bash
# Installs what is missing, builds the client (only what it needs: the tests are scripts/test.sh's)
# and starts it, printing how long it took from this script's start until the splash window showed.
# Without a display it starts a virtual one (Xvfb with openbox), writes a screenshot once the splash
# window has drawn, prints its path and keeps the client running until interrupted.
set -euo pipefail
started=$(date +%s%N)
cd "$(dirname "$0")/.."
scripts/install-deps.sh client
# Without the tests and benchmarks, CMake asks for none of their libraries (scripts/test.sh turns them
# on again in the same folder).
TARGETS=velmora scripts/build.sh -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
bin=$PWD/build/src/velmora

# Waits for the client's splash window and prints the time since the script started; gives up quietly
# when the client ends first (a second launch hands over to the running client and ends).
report_start() {
  until xdotool search --pid "$1" --name '^loading$' >/dev/null 2>&1; do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  local ms=$((($(date +%s%N) - started) / 1000000))
  printf 'started in %d.%03d s, from this script'"'"'s start to the splash window (the build included)\n' \
    $((ms / 1000)) $((ms % 1000))
}

if [ -n "${DISPLAY:-}" ]; then
  "$bin" &
  client=$!
  # A program started in the background of a script ignores Ctrl-C; the script passes it on.
  trap 'kill "$client" 2>/dev/null || true' INT TERM
  report_start "$client"
  wait "$client"
  exit
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
}
trap cleanup EXIT INT TERM

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r display_number <"$work/display"
export DISPLAY=":$display_number"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

"$bin" &
client=$!
pids+=($client)

report_start "$client"
sleep 2  # the splash page paints its logo and spinner after the window maps
mkdir -p build/artifacts
shot=$PWD/build/artifacts/screenshot.png
import -window root "$shot"
echo "screenshot: $shot"
echo "the client runs on display $DISPLAY; press Ctrl-C to stop it"
wait "$client"
