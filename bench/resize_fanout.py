"""Resize events of the main window, while it is resized as a drag does, delivered to its own page and
to the pages of ten other windows that listen for them.

Usage (under a display, e.g.
  tests/with_display.sh /usr/bin/python3 bench/resize_fanout.py BENCH_DIR [RUNS [STEP_RATE]]):
BENCH_DIR holds the built velmora_fanout: the program, with its site at http://localhost:PORT (PORT is
VELMORA_FANOUT_PORT in bench/CMakeLists.txt, read here from the environment variable of that name), and
the windows named on its command line allowed the page bridge, which the shipped program allows only
the main window. This script serves the site. Each run is one fresh process; two kinds of run take
turns:
  main alone:  only main's own page listens for main's resize events;
  10 windows:  main's page listens, and the site has opened WATCHERS more windows whose pages listen
               for main's resize events through a handle on main.
In each run main is shown at its smallest size, then resized through the window manager for DRAG_SECONDS at
STEP_RATE steps a second (default 60), growing to the final size: configure requests on main's X window, as
a window manager's drag produces a new size for each pointer motion. Every listening page notes each event's
arrival time and size. Printed for each run and as medians over runs: the new sizes produced per second, the
events main's page got per second, for the watchers the events per second delivered (the least and the
median over windows) and that over the sizes produced, the drag lag (how long after the last step main's
page and the last watcher have the final size), and the CPU time the program's process and its whole
process tree used from the first step until every page had the final size. The default rate is a
pointer's; a higher one (e.g. 240) shows where delivery and the drag start to fall behind.
Nothing is enforced: the figures are printed.
"""

import os
import queue
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from harness import Client, wait_for  # noqa: E402
from loopback_site import COMMAND_LOOP, Site, page  # noqa: E402
from memory import descendants  # noqa: E402
from turns import in_turns  # noqa: E402

PORT = int(os.environ.get("VELMORA_FANOUT_PORT", "47215"))
DEFAULT_RUNS = 3
WATCHERS = 10
DRAG_SECONDS = 3.0
DEFAULT_STEP_RATE = 60.0
# From main's smallest size to the final one, inside the 1920x1080 test screen.
START_SIZE = (1400, 600)
FINAL_SIZE = (1880, 1000)
WATCHER_SIZE = (320, 200)
REPORT_TIMEOUT_SECONDS = 60
# How long a page waits for the final size after the last step before it reports what it has.
FINAL_WAIT_MS = 10000
SETTLE_SECONDS = 1.0

KINDS = ("main alone", f"{WATCHERS} windows")
LABELS = [f"watch{i}" for i in range(1, WATCHERS + 1)]

# Notes each resize event of main as [arrival time in ms since the epoch, width, height], and resolves
# window.finalSize when the final size arrives. Nothing runs in the page between events.
LISTENER = """
window.arrivals = [];
let finalSeen;
window.finalSize = new Promise((resolve) => { finalSeen = resolve; });
const noteArrival = (e) => {
  window.arrivals.push([performance.timeOrigin + performance.now(), e.payload.width, e.payload.height]);
  if (e.payload.width === %d && e.payload.height === %d) finalSeen(true);
};
""" % FINAL_SIZE

# Main's page answers with its arrivals once it has the final size, or after FINAL_WAIT_MS.
UNTIL_FINAL = """
Promise.race([window.finalSize, new Promise((resolve) => setTimeout(() => resolve(false), %d))])
  .then((final) => ({ arrivals: window.arrivals, final: final }))
""" % FINAL_WAIT_MS

# A watcher reports once, when it is listening, and again when it has the final size. It keeps no request
# open to the site meanwhile: the engine opens only a few connections to one host for all the windows.
WATCHER_SCRIPT = LISTENER + """
(async () => {
  const label = new URLSearchParams(location.search).get('label');
  await new __APPSHELL__.window.WindowHandle('main').onResized(noteArrival);
  await report({ label: label, listening: true });
  await window.finalSize;
  report({ label: label, arrivals: window.arrivals, final: true });
})();
"""


def cpu_seconds(pids):
    """User and system CPU time the processes have used, in seconds."""
    ticks = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def step_size(index, steps):
    """The size of step `index` of a drag of `steps`, on a straight line from the start to the final size."""
    fraction = (index + 1) / steps
    return tuple(round(a + (b - a) * fraction) for a, b in zip(START_SIZE, FINAL_SIZE))


def drag(wid, steps, rate):
    """Resizes the window `steps` times at `rate` a second; returns the times of the first and last steps and
    the number of new sizes among the steps (at high rates two steps can round to one size, and a window
    hears of a size only once)."""
    from Xlib import display
    d = display.Display()
    try:
        window = d.create_resource_object("window", wid)
        start = time.time()
        sizes = set()
        for index in range(steps):
            due = start + index / rate
            if (wait := due - time.time()) > 0:
                time.sleep(wait)
            width, height = step_size(index, steps)
            sizes.add((width, height))
            window.configure(width=width, height=height)
            d.flush()
        last = time.time()
        d.sync()
        return start, last, len(sizes)
    finally:
        d.close()


def run_with_site(bench_dir, kind, rate):
    """One run against a site of its own: a page of the run before may still wait for a command, and would
    take the first one this run sends."""
    site = Site(PORT)
    site.script = COMMAND_LOOP
    site.pages["/watch"] = page(WATCHER_SCRIPT)
    try:
        return run_once(site, bench_dir, kind, rate)
    finally:
        site.close()


class Reports:
    """The site's reports, sorted by sender: main's page answers commands with {ok} or {error}, and each
    watcher reports under its label, at any moment in between."""

    def __init__(self, site):
        self.site = site
        self.watchers = queue.Queue()

    def next_answer(self, timeout=REPORT_TIMEOUT_SECONDS):
        deadline = time.monotonic() + timeout
        while True:
            report = self.site.next_report(max(0.0, deadline - time.monotonic()))
            if isinstance(report, dict) and "label" in report:
                self.watchers.put(report)
            else:
                return report

    def next_watcher(self, timeout):
        deadline = time.monotonic() + timeout
        while self.watchers.empty():
            self.watchers.put(self.site.next_report(max(0.0, deadline - time.monotonic())))
        return self.watchers.get()


def final_reports(reports):
    """The watchers' reports of the final size, each as {arrivals, final}; a watcher that has not had the
    final size FINAL_WAIT_MS after main's page had it is recorded without it."""
    found = {}
    deadline = time.monotonic() + FINAL_WAIT_MS / 1000
    while len(found) < WATCHERS:
        try:
            report = reports.next_watcher(max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            break
        found[report["label"]] = report
    return [found.get(label, {"arrivals": [], "final": False}) for label in LABELS]


def run_once(site, bench_dir, kind, rate):
    client = Client(os.path.join(bench_dir, "velmora_fanout"), args=LABELS)
    reports = Reports(site)

    def call(code):
        site.send(code)
        try:
            result = reports.next_answer()
        except queue.Empty:
            result = "no answer"
        if not isinstance(result, dict) or "ok" not in result:
            raise SystemExit(f"{code}: {result}\n{client.stop()}")
        return result["ok"]

    try:
        if reports.next_answer() != "ready":
            raise SystemExit("the site's page did not start")
        main = client.window("Velmora")
        call("__APPSHELL__.invoke('close_splashscreen')")
        wait_for(main.mapped, what="main mapped")
        call("(async () => { const w = __APPSHELL__.window;"
             " await w.appWindow.setPosition(new w.PhysicalPosition(0, 0));"
             f" await w.appWindow.setSize(new w.PhysicalSize({START_SIZE[0]}, {START_SIZE[1]})); }})()")

        def at_start():
            g = main.geometry()
            return (g["x"], g["y"], g["width"], g["height"]) == (0, 0, *START_SIZE)
        wait_for(at_start, what="main at its start size")
        watching = kind != KINDS[0]
        if watching:
            for index, label in enumerate(LABELS):
                call(f"(new __APPSHELL__.window.WebviewWindow('{label}', {{url: 'http://localhost:{PORT}/watch?label="
                     f"{label}', title: '{label}', width: {WATCHER_SIZE[0]}, height: {WATCHER_SIZE[1]}, "
                     f"x: {40 + 30 * index}, y: {40 + 30 * index}, focus: false}}), null)")
            ready = {reports.next_watcher(REPORT_TIMEOUT_SECONDS)["label"] for _ in LABELS}
            if ready != set(LABELS):
                raise SystemExit(f"watchers listening: {sorted(ready)}")
        call(LISTENER + "__APPSHELL__.window.appWindow.onResized(noteArrival).then(() => null)")
        time.sleep(SETTLE_SECONDS)
        call("window.arrivals.length = 0")

        tree = descendants(client.pid())
        cpu_before = cpu_seconds([client.pid()]), cpu_seconds(tree)
        steps = round(rate * DRAG_SECONDS)
        first, last, sizes = drag(main.wid, steps, rate)
        main_result = call(UNTIL_FINAL)
        watchers = final_reports(reports) if watching else []
        cpu_after = cpu_seconds([client.pid()]), cpu_seconds(tree)
        cpu = (cpu_after[0] - cpu_before[0], cpu_after[1] - cpu_before[1])
        return figures(sizes, first, last, main_result, watchers, cpu)
    finally:
        client.stop()


def figures(sizes, first, last, main_result, watchers, cpu):
    """The run's figures; rates are per second of the drag, from its first to its last step."""
    seconds = last - first
    final = list(FINAL_SIZE)

    def lag_ms(result):
        """Milliseconds from the last step until the page had the final size; None if it never did."""
        hits = [t for t, w, h in result["arrivals"] if [w, h] == final]
        return hits[0] - last * 1000 if result["final"] and hits else None

    out = {"produced": sizes / seconds, "main_rate": len(main_result["arrivals"]) / seconds,
           "main_lag": lag_ms(main_result), "cpu_client": cpu[0], "cpu_tree": cpu[1]}
    if watchers:
        rates = [len(w["arrivals"]) / seconds for w in watchers if w["final"]] or [0.0]
        lags = [lag_ms(w) for w in watchers]
        out.update(watcher_min=min(rates), watcher_median=statistics.median(rates),
                   ratio=statistics.median(rates) / out["produced"],
                   watcher_lag=None if None in lags else max(lags),
                   missing=sum(1 for lag in lags if lag is None))
    return out


def show_lag(value):
    return "never (final size not delivered)" if value is None else f"{value:.0f} ms"


def print_run(kind, number, f):
    line = (f"  {kind}, run {number}: produced {f['produced']:.1f}/s, main's page {f['main_rate']:.1f}/s, "
            f"main lag {show_lag(f['main_lag'])}")
    if "watcher_min" in f:
        line += (f", watchers min {f['watcher_min']:.1f}/s median {f['watcher_median']:.1f}/s "
                 f"(delivered/produced {f['ratio']:.2f}), last watcher lag {show_lag(f['watcher_lag'])}")
    line += f", CPU client {f['cpu_client']:.2f} s, tree {f['cpu_tree']:.2f} s"
    print(line)


def median_of(results, key):
    values = [r[key] for r in results if r.get(key) is not None]
    return statistics.median(values) if values else None


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bench_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    rate = float(sys.argv[3]) if len(sys.argv) > 3 else DEFAULT_STEP_RATE
    results = in_turns(KINDS, runs, lambda kind: run_with_site(bench_dir, kind, rate))

    print(f"drag: {round(rate * DRAG_SECONDS)} steps at {rate:.0f} per second, {START_SIZE[0]}x{START_SIZE[1]} to "
          f"{FINAL_SIZE[0]}x{FINAL_SIZE[1]}; {runs} runs of each kind")
    for kind in KINDS:
        for number, f in enumerate(results[kind], 1):
            print_run(kind, number, f)
    for kind in KINDS:
        r = results[kind]
        produced, main_rate = median_of(r, "produced"), median_of(r, "main_rate")
        print(f"{kind}: median produced {produced:.1f} sizes/s, main's page {main_rate:.1f} events/s "
              f"({main_rate / produced:.2f} of produced), main lag {show_lag(median_of(r, 'main_lag'))}, "
              f"CPU during the drag: client {median_of(r, 'cpu_client'):.2f} s, process tree "
              f"{median_of(r, 'cpu_tree'):.2f} s")
        if kind != KINDS[0]:
            missing = sum(f["missing"] for f in r)
            print(f"{kind}: watchers median over runs: least {median_of(r, 'watcher_min'):.1f} events/s, median "
                  f"{median_of(r, 'watcher_median'):.1f} events/s, delivered/produced {median_of(r, 'ratio'):.2f}, "
                  f"last watcher lag {show_lag(median_of(r, 'watcher_lag'))}"
                  + (f" ({missing} watcher runs never got the final size)" if missing else ""))
    alone, fanned = results[KINDS[0]], results[KINDS[1]]
    print(f"{KINDS[1]} / {KINDS[0]}: main's page events/s "
          f"{median_of(fanned, 'main_rate') / median_of(alone, 'main_rate'):.2f}x, client CPU "
          f"{median_of(fanned, 'cpu_client') / max(median_of(alone, 'cpu_client'), 0.01):.2f}x")


if __name__ == "__main__":
    main()
