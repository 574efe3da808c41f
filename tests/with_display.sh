#!/usr/bin/env bash
# Runs a command on a private virtual X display with the openbox window manager and a private D-Bus
# session bus, so that tests see windows, stacking, focus and the tray as on a desktop.
set -euo pipefail

# Where it may (as root), the whole run, X server included, lives in namespaces of its own:
# - a network namespace with only a loopback device: the tests' sites listen on fixed local ports, which
#   another test run on the same machine would otherwise hold at the same time;
# - a mount namespace with a folder of X sockets of its own. An X server looking for a free display
#   number opens each number's sockets until one is free. One started in another network namespace than
#   the server that holds a number finds that number's abstract socket free and replaces its socket file
#   before it finds the number locked, which cuts the clients that connect by the file off from a live
#   server ("Connection refused"): what a test that starts its own X server did to the tests of
#   another run.
# A run nested in another (a test that runs this script) stays in the namespaces it is in.
if [ -z "${VELMORA_TEST_NAMESPACES:-}" ] && command -v ip >/dev/null && unshare --net --mount true 2>/dev/null; then
  VELMORA_TEST_NAMESPACES=entering exec unshare --net --mount "$0" "$@"
fi
if [ "${VELMORA_TEST_NAMESPACES:-}" = entering ]; then
  ip link set lo up
  mkdir -p /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
  export VELMORA_TEST_NAMESPACES=entered
fi

work=$(mktemp -d)

# end_pids NAME PID...: ends the processes with SIGTERM, and with SIGKILL those still there after 5 s.
end_pids() {
  local name=$1 pid left
  shift
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null || true
  for _ in $(seq 50); do
    left=()
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && left+=("$pid"); done
    [ ${#left[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  echo "with_display.sh: $name (${left[*]}) did not end within 5 s of SIGTERM; killed" >&2
  kill -KILL "${left[@]}" 2>/dev/null || true
}

# The processes of the test's session that are still running (not zombies), by pid.
session_processes() {
  local session
  session=$(cat "$work/session" 2>/dev/null) || return 0
  ps -e -o pid=,sid=,stat= | awk -v sid="$session" '$2 == sid && $3 !~ /^Z/ { print $1 }'
}

cleanup() {
  local status=$?
  # What the test left in its session (a program a test started and lost, a helper the session bus
  # started for it) ends before the display it drew on.
  local left
  left=$(session_processes | paste -s -d ' ')
  if [ -n "$left" ]; then
    echo "with_display.sh: the test left these processes in its session:" \
      "$(ps -o pid=,comm= -p "${left// /,}" | paste -s -d ',')" >&2
    # shellcheck disable=SC2086
    end_pids "the test's processes" $left
  fi
  [ -n "${wm_pid:-}" ] && end_pids openbox "$wm_pid"
  # The server is gone before the next run starts one, so that no two servers are ever shutting down
  # and starting up on the same display number at once.
  [ -n "${x_pid:-}" ] && end_pids Xvfb "$x_pid"
  # Web content processes outlive the program under test by a moment and may still be writing to
  # the private cache; wait for them rather than fail a passing run over a temporary folder.
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  exit "$status"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${VELMORA_TEST_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
x_pid=$!
read -r display_number <"$work/display"
export DISPLAY=":$display_number"
# Each test run gets its own browser profile and cache.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

# The window manager may find the new server not yet answering (a CI run saw openbox fail to open the
# display it had just been given); it is started again until it holds the screen, a few times at most.
# It holds the screen once it runs its start-up command ("--startup CMD: Run CMD after starting",
# openbox(1)). Its _NET_SUPPORTING_WM_CHECK comes earlier, while it is still starting: under load, a
# window mapped in between was at times never managed nor shown (5 of 90 tries, against 0 of 90 when
# waiting for the command).
wm_running() { [ -e "$work/wm-started" ]; }
for _ in 1 2 3 4 5; do
  openbox --sm-disable --startup "touch $work/wm-started" >>"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    wm_running && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  wm_running && break
  kill "$wm_pid" 2>/dev/null || true
  sleep 0.2
done
if ! wm_running; then
  echo "with_display.sh: the window manager did not start:" >&2
  cat "$work/wm.log" >&2
  exit 1
fi

# A test that fails because the window manager has gone says so, with what the window manager printed.
# In a session of its own, with no controlling terminal: a client started from a terminal hands its
# terminal's signals to a guard process, which tests that want it set up themselves.
# The session's id (the pid of its first process) is kept, so that what is left in it can be ended.
status=0
setsid -w bash -c '
  echo $$ >"$0"
  exec dbus-run-session -- "$@"' "$work/session" "$@" || status=$?
if [ "$status" -ne 0 ] && ! kill -0 "$x_pid" 2>/dev/null; then
  x_status=0
  wait "$x_pid" || x_status=$?
  echo "with_display.sh: the X server of display $DISPLAY exited during the run (status $x_status)" >&2
elif [ "$status" -ne 0 ] && ! kill -0 "$wm_pid" 2>/dev/null; then
  wm_status=0
  wait "$wm_pid" || wm_status=$?
  echo "with_display.sh: the window manager exited during the run (status $wm_status):" >&2
  cat "$work/wm.log" >&2
fi
exit "$status"
