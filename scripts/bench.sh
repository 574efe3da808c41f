#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release, in build-bench/ or $BUILD_DIR) and runs them
# all, each printing its figures and their ratio against a floor measured in the same run:
#   local_scheme_bench   the local page scheme against Brotli alone and a plain copy (Google Benchmark)
#   message_bench        reading a bridge message per megabyte at 1, 4 and 16 MB, for each shape a page
#                        can choose, against a plain string of the same size, with the C allocator as it
#                        comes, with the heap handed back before each read, and keeping all it frees
#                        (Google Benchmark)
#   cold_start.py        start-up until the splash page has loaded, against a raw WebKitGTK window
#   round_trip.py        page -> shell -> page round trips through the bridge, against a raw exchange
#   memory.py            PSS of the process tree at start-up and steady state, against raw windows
#   spinner.py           how the splash's spinner turns while the site's page runs without a break
#   resize_fanout.py     main's resize events during a drag, delivered to its page and to ten listening
#                        windows, against main's page alone
#   velmora_reply_delivery  1 MiB replies handed to a page's callback: the page's CPU time per reply,
#                        against a short reply
#   velmora_growth       what the program keeps per window created and closed, per reload, per thousand bridge
#                        requests, per event listener added and removed, per window of a minute's flood
#                        of windows created and closed as fast as a page can, and per opening of the tray
#                        menu by a tray host over the session bus (heap and resident KiB per use,
#                        with the threads, windows and web views still there), after raw_webkit_views: web
#                        views made and destroyed by a bare WebKitGTK program, as WebKitGTK leaves them and
#                        with the key-binding text view it never destroys destroyed, as the client does
# RUNS sets the runs per program of the two real-engine benchmarks. Nothing here is part of CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench

build_dir=${BUILD_DIR:-build-bench}
runs=${RUNS:-}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON >/dev/null
cmake --build "$build_dir" --target local_scheme_bench message_bench velmora_start raw_webkit_start velmora_round_trip \
  raw_webkit_round_trip raw_webkit_memory velmora_fanout velmora_reply_delivery velmora_growth raw_webkit_views

echo "== local page scheme"
"$build_dir/bench/local_scheme_bench"
echo "== reading a bridge message, per megabyte"
"$build_dir/bench/message_bench"
echo "== cold start"
tests/with_display.sh /usr/bin/python3 bench/cold_start.py "$build_dir/bench" $runs
echo "== bridge round trip"
tests/with_display.sh /usr/bin/python3 bench/round_trip.py "$build_dir/bench" $runs
echo "== memory"
tests/with_display.sh /usr/bin/python3 bench/memory.py "$build_dir/bench" $runs
echo "== splash spinner under a busy site"
tests/with_display.sh /usr/bin/python3 bench/spinner.py "$build_dir/bench" $runs
echo "== resize events of a drag fanned out to ten windows"
tests/with_display.sh /usr/bin/python3 bench/resize_fanout.py "$build_dir/bench" $runs
echo "== 1 MiB replies delivered into a page"
tests/with_display.sh "$build_dir/bench/velmora_reply_delivery"
echo "== growth per use: windows, reloads, bridge requests, event listeners, tray menu openings"
tests/with_display.sh "$build_dir/bench/raw_webkit_views"
tests/with_display.sh "$build_dir/bench/velmora_growth"
