"""How the splash's spinner turns while the site's page is busy, read from the screen.

Usage (under a display, e.g. tests/with_display.sh /usr/bin/python3 bench/spinner.py BENCH_DIR [RUNS]):
BENCH_DIR holds the built velmora_round_trip (the real program, its site at http://localhost:PORT). The
site's page, once loaded and without handing off, runs script without a break for BUSY_SECONDS, as a
heavy site does while it starts; meanwhile this script reads the spinner's square from the X server as
fast as it can and notes each change of picture. The spinner turns in twelve steps every 0.6 s, so an
unhindered spinner changes every 50 ms. Prints, as medians over runs, the changes per second and the
longest time without a change, during the busy spell and during as long a quiet spell before it.
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from harness import Client, wait_for  # noqa: E402
from loopback_site import Site  # noqa: E402

# The port the program's site address is built with (VELMORA_BENCH_PORT in bench/CMakeLists.txt).
PORT = 47214
DEFAULT_RUNS = 5
BUSY_SECONDS = 3.0
# The spinner's centre in the splash window, and the side of the square read around it.
SPINNER = (300, 190)
SIDE = 24
STEP_MS = 50

SITE_SCRIPT = f"""
(async () => {{
  await report('loaded');
  await nextCommand();
  const end = performance.now() + {BUSY_SECONDS * 1000};
  let spin = 0;
  while (performance.now() < end) spin += Math.sqrt(spin + 1);
  await report('done ' + spin);
}})();
"""


def watch(root, x, y, seconds):
    """Times (in seconds) at which the square's picture changed, over `seconds`."""
    from Xlib import X
    changes = []
    start = time.perf_counter()
    last = None
    while (now := time.perf_counter()) - start < seconds:
        picture = root.get_image(x, y, SIDE, SIDE, X.ZPixmap, 0xFFFFFFFF).data
        if last is not None and picture != last:
            changes.append(now - start)
        last = picture
    return changes


def figures(changes, seconds):
    marks = [0.0] + changes + [seconds]
    return len(changes) / seconds, max(b - a for a, b in zip(marks, marks[1:])) * 1000


def run_once(site, bench_dir):
    from Xlib import display
    client = Client(os.path.join(bench_dir, "velmora_round_trip"))
    try:
        splash = client.window("loading")
        wait_for(splash.mapped, what="splash mapped")
        site.next_report(60)
        time.sleep(1.0)
        g = splash.geometry()
        d = display.Display()
        root = d.screen().root
        x, y = g["x"] + SPINNER[0] - SIDE // 2, g["y"] + SPINNER[1] - SIDE // 2
        quiet = figures(watch(root, x, y, BUSY_SECONDS), BUSY_SECONDS)
        site.send("busy")
        busy = figures(watch(root, x, y, BUSY_SECONDS), BUSY_SECONDS)
        site.next_report(60)
        d.close()
        return quiet, busy
    finally:
        client.stop()


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bench_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    site = Site(PORT)
    site.script = SITE_SCRIPT
    try:
        results = [run_once(site, bench_dir) for _ in range(runs)]
    finally:
        site.close()
    print(f"spinner: one step every {STEP_MS} ms when unhindered ({1000 // STEP_MS} changes per second)")
    for index, spell in enumerate(("quiet page", f"page busy for {BUSY_SECONDS:.0f} s")):
        rates = [r[index][0] for r in results]
        gaps = [r[index][1] for r in results]
        print(f"{spell}: median {statistics.median(rates):.1f} changes per second, longest still "
              f"{statistics.median(gaps):.0f} ms (median over {runs} runs; worst {max(gaps):.0f} ms)")


if __name__ == "__main__":
    main()
