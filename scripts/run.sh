#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Without a display it starts a virtual one
# (Xvfb with openbox), writes a screenshot once the splash window has drawn, prints its path and keeps
# the client running until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
bin=$PWD/build/src/velmora

if [ -n "${DISPLAY:-}" ]; then
  exec "$bin"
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

xdotool search --sync --name '^loading$' >/dev/null
sleep 2  # the splash page paints its logo and spinner after the window maps
mkdir -p build/artifacts
shot=$PWD/build/artifacts/screenshot.png
import -window root "$shot"
echo "screenshot: $shot"
echo "the client runs on display $DISPLAY; press Ctrl-C to stop it"
wait "$client"
