"""Windows that pages open, close and name in hostile ways leave the client running and quiet.

The client is velmora_e2e (or the executable VELMORA_E2E_BIN names, such as a sanitizer build), run with
G_DEBUG=fatal-criticals so that any GLib or GTK critical ends it. The site's page runs the command loop.
"""
import json
import queue
import unittest

from harness import Client, faults, wait_for
from loopback_site import BIN, COMMAND_LOOP, Site

WINDOW_LIMIT = 16
# Every window a test creates shows a blank page: the windows matter here, not their web processes' work.
CREATE = ("__APPSHELL__.invoke('appshell', {{__appshellModule: 'Window', message: {{cmd: 'createWebview', "
          "data: {{options: {options}}}}}}})")
CLOSE = "new __APPSHELL__.window.WindowHandle({label}).close()"
LABELS = "__APPSHELL__.window.getAll().map(w => w.label)"


def create(label, **options):
    return CREATE.format(options=json.dumps(dict(label=label, url="about:blank", **options)))


class WindowLifetimeTest(unittest.TestCase):
    def start(self, hand_off=True):
        self.site = Site()
        self.addCleanup(self.site.close)
        self.site.script = COMMAND_LOOP
        self.client = Client(BIN, env={"G_DEBUG": "fatal-criticals"})
        self.addCleanup(self.client.stop)
        self.assertEqual(self.site.next_report(60), "ready")
        self.main = self.client.window("Velmora")
        if hand_off:
            self.assertEqual(self.call("__APPSHELL__.invoke('close_splashscreen')"), {"ok": None})

    def call(self, code, timeout=60):
        self.site.send(code)
        try:
            return self.site.next_report(timeout)
        except queue.Empty:
            running = self.client.running()
            stderr = self.client.stop()
            self.fail(f"no answer within {timeout} s; client {'running' if running else 'ended'}:\n{stderr[-4000:]}")

    def settle_all(self, calls):
        """Sends the expressions at once, unawaited, and returns how each settled, in order."""
        return self.call(f"Promise.all([{', '.join(calls)}].map(settle))", timeout=300)["ok"]

    def assert_quiet_end(self):
        self.assertTrue(self.client.running(), "the client ended")
        stderr = self.client.stop()
        self.assertEqual(faults(stderr), [], stderr[-4000:])

    def test_window_creation_stops_at_the_limit(self):
        self.start(hand_off=False)
        created = self.settle_all([create(f"w{i}", title=f"W{i}", visible=False) for i in range(2, WINDOW_LIMIT)])
        self.assertEqual(created, [{"ok": None}] * (WINDOW_LIMIT - 2))
        refused = self.call(create("w16", title="W16"))
        self.assertEqual(refused, {"error": f"too many windows: at most {WINDOW_LIMIT} may be open at once"})
        self.assertEqual(len(self.call(LABELS)["ok"]), WINDOW_LIMIT)
        self.assertFalse(any(w.title() == "W16" for w in self.client.windows()))
        # A window closed frees its place.
        self.assertEqual(self.call(CLOSE.format(label="'w2'")), {"ok": None})
        wait_for(lambda: "w2" not in self.call(LABELS)["ok"], what="w2 gone")
        self.assertEqual(self.call(create("w16", title="W16")), {"ok": None})
        self.client.window("W16")
        self.assert_quiet_end()

    def test_windows_created_and_closed_in_a_storm(self):
        self.start()
        calls = []
        for i in range(100):
            calls.append(create(f"storm{i}"))
            if i:
                calls.append(CLOSE.format(label=f"'storm{i - 1}'"))
        results = self.settle_all(calls)
        self.assertEqual(len(results), len(calls))
        creations = results[0::2]
        self.assertIn({"ok": None}, creations)
        for result in results:
            self.assertTrue(result == {"ok": None} or "error" in result, result)
        # A close that overtook its window's creation found nothing to close; those windows go now.
        self.call(f"Promise.all({LABELS}.filter(l => l !== 'main').map(l => {CLOSE.format(label='l')}))")
        wait_for(lambda: len(self.client.windows()) == 1, timeout=60, what="storm windows gone")
        self.assertEqual(self.call(LABELS)["ok"], ["main"])
        self.assert_quiet_end()

    def test_two_closes_of_one_created_window(self):
        self.start()
        for round in range(20):
            label = f"twice{round}"
            self.assertEqual(self.call(create(label, title=label)), {"ok": None})
            self.client.window(label)
            closes = self.settle_all([CLOSE.format(label=repr(label))] * 2)
            # The two run on the task pool in either order: one closes the window, and the other finds it
            # closing (it is that same close) or already gone.
            self.assertIn({"ok": None}, closes)
            for close in closes:
                self.assertIn(close, ({"ok": None}, {"error": "webview not found: invalid label or it was closed"}))
            wait_for(lambda: not any(w.title() == label for w in self.client.windows()), what=f"{label} gone")
        self.assertEqual(self.call(LABELS)["ok"], ["main"])
        self.assert_quiet_end()

    def test_titles_have_a_bound(self):
        self.start()
        huge = 17 * 1024 * 1024
        w = "__APPSHELL__.window.appWindow"
        self.assertEqual(self.call(f"{w}.setTitle('x'.repeat({huge}))"), {"ok": None})
        shown = wait_for(lambda: (lambda t: t if t and t.startswith("xxx") else None)(self.main.utf8_title()),
                         what="title")
        self.assertEqual(shown, "x" * 4093 + "\u2026")
        self.assertEqual(self.call(f"{w}.title().then(t => [t.length, t.slice(-2)])"), {"ok": [4094, "x\u2026"]})

        self.assertEqual(self.call(f"{w}.setTitle('Derby\\0day')"), {"ok": None})
        wait_for(lambda: self.main.utf8_title() == "Derby\ufffdday", what="NUL shown")

        created = self.call(CREATE.format(options=f"{{label: 'long', url: 'about:blank', title: 'y'.repeat({huge})}}"))
        self.assertEqual(created, {"ok": None})
        self.assertEqual(self.call("new __APPSHELL__.window.WindowHandle('long').title().then(t => t.length)"),
                         {"ok": 4094})
        self.assert_quiet_end()


class SplashDoubleCloseTest(unittest.TestCase):
    def test_two_hand_offs_at_once(self):
        for round in range(20):
            with self.subTest(round=round):
                site = Site()
                try:
                    site.script = ("Promise.all([__APPSHELL__.invoke('close_splashscreen'), "
                                   "__APPSHELL__.invoke('close_splashscreen')]).then(report, (e) => report(String(e)));")
                    client = Client(BIN, env={"G_DEBUG": "fatal-criticals"})
                    try:
                        self.assertEqual(site.next_report(60), [None, None])
                        main = client.window("Velmora")
                        wait_for(main.mapped, what="main shown")
                        wait_for(lambda: not any(w.title() == "loading" for w in client.windows()), what="splash gone")
                        self.assertTrue(client.running(), "the client ended")
                    finally:
                        stderr = client.stop()
                    self.assertEqual(faults(stderr), [], stderr[-4000:])
                finally:
                    site.close()


if __name__ == "__main__":
    unittest.main()
