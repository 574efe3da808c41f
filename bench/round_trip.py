"""Page -> shell -> page round trips through the program's bridge against a raw WebKitGTK exchange.

Usage (under a display, e.g. tests/with_display.sh /usr/bin/python3 bench/round_trip.py BENCH_DIR [RUNS]):
BENCH_DIR holds the built velmora_round_trip (the real program, its site at http://localhost:PORT) and
raw_webkit_round_trip. This script serves round_trip_page.html on that loopback port to both. The page
times COUNT round trips of each exchange one after the other with performance.now(), after WARM_UP
untimed ones, and posts the mean time of one round trip back. Each run is one fresh process; the two
programs take turns, each round starting with the other one, after one discarded warm-up round.

For each exchange it prints the median over runs of the time per round trip in microseconds, and its
ratio against the raw exchange. The difference between invoke and the same request to two standing
callbacks is what invoke's own callbacks and promise cost the page; it is printed with its share of
invoke's gap to the raw exchange.
"""

import os
import queue
import statistics
import subprocess
import sys
import tempfile

# The end-to-end tests' loopback site serves the page and takes its report.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from loopback_site import Site  # noqa: E402
from turns import in_turns  # noqa: E402

# The port the program's site address is built with (VELMORA_BENCH_PORT in bench/CMakeLists.txt).
PORT = 47214
COUNT = 2000
WARM_UP = 200
DEFAULT_RUNS = 9
REPORT_TIMEOUT_SECONDS = 120
EXIT_TIMEOUT_SECONDS = 20
# The ratio each exchange aims to stay within, and the one after that; printed beside the measurement,
# never enforced.
NEXT_TARGET_RATIO = 1.10
# How long a payload of 1 MiB may take on its way to a listener in the page.
LARGE_TARGET_MS = 5

PAGE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "round_trip_page.html")
SITE_ADDRESS = f"http://localhost:{PORT}/"

# (label, program, key of the page's report, target ratio against the raw exchange)
EXCHANGES = (
    ("raw WebKitGTK exchange", "raw_webkit_round_trip", "exchange", None),
    ("invoke('nope'), application command", "velmora_round_trip", "command", 1.25),
    ("the same request to two standing callbacks", "velmora_round_trip", "standing", None),
    ("app.getVersion(), module request", "velmora_round_trip", "module", 1.35),
)
PROGRAMS = ("velmora_round_trip", "raw_webkit_round_trip")


def run_once(site, bench_dir, name):
    """Starts one program, waits for its page's report, stops the program and returns the report."""
    command = [os.path.join(bench_dir, name)]
    if name == "raw_webkit_round_trip":
        command.append(SITE_ADDRESS)
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors)
        try:
            report = site.next_report(REPORT_TIMEOUT_SECONDS)
        except queue.Empty:
            report = {"error": "no report within the time limit"}
        finally:
            process.terminate()
            try:
                process.wait(timeout=EXIT_TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if "error" in report:
            errors.seek(0)
            raise SystemExit(f"{name}: {report['error']}\n{errors.read().decode(errors='replace')}")
    expected = "raw" if name == "raw_webkit_round_trip" else "program"
    if report.get("kind") != expected:
        raise SystemExit(f"{name}: the page reported as {report.get('kind')!r}")
    return report


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bench_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    with open(PAGE_PATH, encoding="utf-8") as source:
        page = source.read().replace("__WARM_UP__", str(WARM_UP)).replace("__COUNT__", str(COUNT))
    site = Site(PORT)
    site.pages["/"] = page
    try:
        reports = in_turns(PROGRAMS, runs, lambda name: run_once(site, bench_dir, name))
    finally:
        site.close()
    times = {label: [report["means"][key] * 1000 for report in reports[program]]
             for label, program, key, _ in EXCHANGES}

    print(f"{COUNT} round trips per run after {WARM_UP} untimed ones, {runs} runs per program")
    figures = {}
    for label, _, _, _ in EXCHANGES:
        figures[label] = statistics.median(times[label])
        spread = f"min {min(times[label]):.0f} us, max {max(times[label]):.0f} us"
        print(f"{label}: median {figures[label]:.0f} us per round trip over {runs} runs ({spread})")
    large = [ms for report in reports["velmora_round_trip"] for ms in report["largeEventMs"]]
    print(f"1 MiB event from the page to its own listener: median {statistics.median(large):.1f} ms over "
          f"{len(large)} events (min {min(large):.1f} ms, max {max(large):.1f} ms; target < {LARGE_TARGET_MS} ms)")
    floor_label = EXCHANGES[0][0]
    for label, _, _, target in EXCHANGES[1:]:
        ratio = figures[label] / figures[floor_label]
        aim = f"target <= {target:.2f}x, then <= {NEXT_TARGET_RATIO:.2f}x" if target else "no target: a breakdown"
        print(f"{label} / {floor_label} = {ratio:.2f}x ({aim})")
    command, standing = EXCHANGES[1][0], EXCHANGES[2][0]
    gap = figures[command] - figures[floor_label]
    own = figures[command] - figures[standing]
    share = f", {own / gap:.0%} of invoke's gap to the raw exchange" if gap > 0 else ""
    print(f"what invoke's own callbacks and promise cost the page: {own:.0f} us per round trip{share}")


if __name__ == "__main__":
    main()
