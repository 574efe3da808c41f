"""Memory of the program against a raw WebKitGTK program, as PSS summed over the process and every
process below it (the web processes and the network process).

Usage (under a display, e.g. tests/with_display.sh /usr/bin/python3 bench/memory.py BENCH_DIR [RUNS]):
BENCH_DIR holds the built velmora_round_trip (the real program, its site at http://localhost:PORT) and
raw_webkit_memory. This script serves a site page on that port. Each run is one fresh process; the
programs take turns. Figures, each the median over runs:
  program, start-up: both windows up (the splash page and the site loaded), before the hand-off;
  program, steady: main alone, after the site has called close_splashscreen;
  raw, one window: the site in one window;
  raw, two windows: the site and the splash page, each in a web process of its own;
  raw, two related windows: the same, sharing one web process.
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from loopback_site import Site  # noqa: E402
from turns import in_turns  # noqa: E402

# The port the program's site address is built with (VELMORA_BENCH_PORT in bench/CMakeLists.txt).
PORT = 47214
SITE_ADDRESS = f"http://localhost:{PORT}/"
DEFAULT_RUNS = 9
REPORT_TIMEOUT_SECONDS = 60
# Time for the pages to paint and the processes to settle before memory is read.
SETTLE_SECONDS = 3.0
# Targets, printed beside the measurement, never enforced.
TARGET_START = 1.15
TARGET_STEADY = 1.05

SITE_SCRIPT = """
(async () => {
  await report({ stage: 'loaded' });
  if (!window.__APPSHELL__) return;
  await nextCommand();
  await window.__APPSHELL__.invoke('close_splashscreen');
  await report({ stage: 'handed' });
})();
"""

RAW_VARIANTS = {"raw, one window": [], "raw, two windows": ["two"], "raw, two related windows": ["related"]}


def descendants(pid):
    """The process and every process below it, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kib(pid):
    """PSS in KiB summed over the process tree."""
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup", encoding="utf-8") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def measure(site, bench_dir, name):
    if name == "program":
        process = subprocess.Popen([os.path.join(bench_dir, "velmora_round_trip")], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            site.next_report(REPORT_TIMEOUT_SECONDS)
            time.sleep(SETTLE_SECONDS)
            start = pss_kib(process.pid)
            site.send("hand off")
            site.next_report(REPORT_TIMEOUT_SECONDS)
            time.sleep(SETTLE_SECONDS)
            steady = pss_kib(process.pid)
        finally:
            stop(process)
        return {"program, start-up": start, "program, steady": steady}
    process = subprocess.Popen([os.path.join(bench_dir, "raw_webkit_memory"), SITE_ADDRESS] + RAW_VARIANTS[name],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        site.next_report(REPORT_TIMEOUT_SECONDS)
        time.sleep(SETTLE_SECONDS)
        return {name: pss_kib(process.pid)}
    finally:
        stop(process)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bench_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    site = Site(PORT)
    site.script = SITE_SCRIPT
    programs = ("program",) + tuple(RAW_VARIANTS)
    try:
        results = in_turns(programs, runs, lambda name: measure(site, bench_dir, name))
    finally:
        site.close()
    figures = {}
    for per_run in results.values():
        for key in per_run[0]:
            values = [run[key] for run in per_run]
            figures[key] = statistics.median(values)
            print(f"{key}: median PSS {figures[key] / 1024:.0f} MiB over {runs} runs "
                  f"(min {min(values) / 1024:.0f}, max {max(values) / 1024:.0f})")
    floor = figures["raw, one window"]
    print(f"program, start-up / raw, one window = {figures['program, start-up'] / floor:.2f}x "
          f"(target <= {TARGET_START:.2f}x)")
    print(f"program, steady / raw, one window = {figures['program, steady'] / floor:.2f}x "
          f"(target <= {TARGET_STEADY:.2f}x)")
    print(f"program, start-up / raw, two windows = "
          f"{figures['program, start-up'] / figures['raw, two windows']:.2f}x (for reference)")


if __name__ == "__main__":
    main()
