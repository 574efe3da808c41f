"""Cold start of the program against a raw WebKitGTK window, both showing the splash page.

Usage (under a display, e.g. tests/with_display.sh /usr/bin/python3 bench/cold_start.py BENCH_DIR [RUNS]):
BENCH_DIR holds the built velmora_start and raw_webkit_start. Each run times one process from its start
until it writes its first line, which it does once the splash page has loaded; the two programs take
turns, each round starting with the other one, after one discarded warm-up round. Prints the medians
and their ratio.
"""

import os
import statistics
import subprocess
import sys
import time

from turns import in_turns

PROGRAMS = ("velmora_start", "raw_webkit_start")
DEFAULT_RUNS = 15
TIMEOUT_SECONDS = 60
# The ratio the program aims to stay within; printed beside the measurement, never enforced.
TARGET_RATIO = 1.05


def time_to_first_line(path):
    """Seconds from starting the program until its first line; waits for it to exit afterwards."""
    start = time.perf_counter()
    process = subprocess.Popen([path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = process.stdout.readline()
    elapsed = time.perf_counter() - start
    try:
        status = process.wait(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise SystemExit(f"{os.path.basename(path)} did not exit after its page loaded")
    if not line:
        raise SystemExit(f"{os.path.basename(path)} ended with status {status} before its page loaded")
    return elapsed


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bench_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    paths = {name: os.path.join(bench_dir, name) for name in PROGRAMS}
    times = in_turns(PROGRAMS, runs, lambda name: time_to_first_line(paths[name]))
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name in PROGRAMS:
        spread = f"min {min(times[name]) * 1000:.0f} ms, max {max(times[name]) * 1000:.0f} ms"
        print(f"{name}: median {medians[name] * 1000:.0f} ms over {runs} runs ({spread})")
    ratio = medians["velmora_start"] / medians["raw_webkit_start"]
    print(f"velmora_start / raw_webkit_start = {ratio:.2f}x (target <= {TARGET_RATIO:.2f}x)")


if __name__ == "__main__":
    main()
