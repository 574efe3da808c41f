"""The window commands of the Windows shell under Wine: a small program drives the backend through the
platform interface, and each command's effect is read from the real window in X11."""
import json
import subprocess
import time
import unittest

import wine
from wine import wait_for

MAIN = "Velmora"
# A title with Chinese text and a character outside the Basic Multilingual Plane.
WIDE_TITLE = "Velmora 赛事 \U0001D11E"


class Driver:
    def __init__(self):
        self.process = wine.start("window_driver.exe", stdin=subprocess.PIPE)
        line = self.process.stdout.readline()
        if line.strip() != "ready":
            raise AssertionError(f"the driver did not start: {line!r} {self.process.stderr.read()}")

    def send(self, type_, payload=None, label="main"):
        command = {"label": label, "cmd": {"type": type_, "payload": payload}}
        self.process.stdin.write(json.dumps(command, ensure_ascii=False) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def ok(self, type_, payload=None, label="main"):
        reply = self.send(type_, payload, label)
        if "ok" not in reply:
            raise AssertionError(f"{type_} failed: {reply}")
        return reply["ok"]

    def end(self):
        self.process.stdin.close()
        return wine.ended(self.process, 30)


def physical(width, height):
    return {"type": "Physical", "data": {"width": width, "height": height}}


class WindowCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine.ensure_prefix()

    def setUp(self):
        self.addCleanup(wine.stop_wine)
        self.started = time.monotonic()
        self.driver = Driver()
        self.addCleanup(lambda: self.driver.process.poll() is None and self.driver.process.kill())

    def shown_main(self):
        self.driver.ok("show")
        return wine.window(MAIN, mapped=True)

    def geometry_becomes(self, main, **expected):
        def matches():
            g = main.geometry()
            return all(g[k] == v for k, v in expected.items())
        wait_for(matches, what=f"the geometry {expected} (now {main.geometry()})")

    def test_size_bounds_position_and_title_reach_the_window(self):
        main = self.shown_main()
        self.assertFalse(main.decorated())
        # main may not be narrower than 1400 pixels until its minimum is lifted.
        self.driver.ok("setSize", physical(900, 700))
        self.geometry_becomes(main, width=1400, height=700)
        self.driver.ok("setMinSize", None)
        self.driver.ok("setSize", physical(900, 700))
        self.geometry_becomes(main, width=900, height=700)
        # Wine's own record of the window follows the X server's events, which a loaded machine may hand
        # it a moment after the X window has its size: the answer is awaited, not read once.
        inner = {"width": 900, "height": 700}
        wait_for(lambda: self.driver.ok("innerSize") == inner, what=f"innerSize {inner}")
        # A new minimum grows the window that is smaller.
        self.driver.ok("setMinSize", physical(1000, 720))
        self.geometry_becomes(main, width=1000, height=720)
        self.driver.ok("setMaxSize", physical(1100, 750))
        self.driver.ok("setSize", physical(1500, 900))
        self.geometry_becomes(main, width=1100, height=750)
        self.driver.ok("setPosition", {"type": "Physical", "data": {"x": 100, "y": 120}})
        self.geometry_becomes(main, x=100, y=120)
        self.assertEqual(self.driver.ok("outerPosition"), {"x": 100, "y": 120})
        self.driver.ok("setTitle", WIDE_TITLE)
        wait_for(lambda: main.utf8_title() == WIDE_TITLE, what="the wide title")
        self.assertEqual(self.driver.ok("title"), WIDE_TITLE)
        self.assertEqual(self.driver.ok("scaleFactor"), 1.0)
        self.assertEqual(self.driver.end(), 0)
        print(f"size and title checks under Wine: {time.monotonic() - self.started:.1f} s")

    def test_states_visibility_decorations_and_stacking_reach_the_window(self):
        main = self.shown_main()
        self.driver.ok("minimize")
        wait_for(lambda: self.driver.ok("isMinimized") and "_NET_WM_STATE_HIDDEN" in main.states(),
                 what="main minimized")
        self.driver.ok("unminimize")
        wait_for(lambda: main.mapped() and not self.driver.ok("isMinimized"), what="main restored")

        self.driver.ok("maximize")
        x, y, width, height = wine.workarea()
        wait_for(lambda: self.driver.ok("isMaximized") and main.geometry()["width"] == width, what="main maximized")
        self.driver.ok("unmaximize")
        wait_for(lambda: not self.driver.ok("isMaximized") and main.geometry()["width"] == 1400,
                 what="main unmaximized")

        self.driver.ok("setFullscreen", True)
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in main.states() and main.geometry()["width"] == 1920,
                 what="main full screen")
        self.assertTrue(self.driver.ok("isFullscreen"))
        self.driver.ok("setFullscreen", False)
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in main.states() and main.geometry()["width"] == 1400,
                 what="main back from full screen")

        self.driver.ok("setAlwaysOnTop", True)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in main.states(), what="main kept above")
        self.driver.ok("setAlwaysOnTop", False)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" not in main.states(), what="main no longer above")

        self.driver.ok("setDecorations", True)
        wait_for(main.decorated, what="main decorated")
        self.assertTrue(self.driver.ok("isDecorated"))
        self.driver.ok("setDecorations", False)
        wait_for(lambda: not main.decorated(), what="main undecorated")

        self.driver.ok("hide")
        wait_for(lambda: not main.mapped(), what="main hidden")
        self.assertFalse(self.driver.ok("isVisible"))
        self.driver.ok("show")
        wait_for(main.mapped, what="main shown")
        self.assertEqual(self.driver.end(), 0)
        print(f"state checks under Wine: {time.monotonic() - self.started:.1f} s")

    def pointer_to(self, x, y):
        wine.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def stays_put(self, main, path):
        """Moves the pointer along `path`, a step every 0.2 s, the window's position checked after each:
        a move the window manager started would have it follow."""
        where = {k: main.geometry()[k] for k in ("x", "y")}
        for x, y in path:
            self.pointer_to(x, y)
            time.sleep(0.2)
            self.assertEqual({k: main.geometry()[k] for k in ("x", "y")}, where, f"the window followed to {x},{y}")

    def test_a_drag_follows_the_pointer_only_while_the_button_is_down(self):
        """startDragging after a quick click, its button already up, starts no move that would leave the
        window following the pointer; with the button held, the window follows it until the release."""
        main = self.shown_main()
        self.driver.ok("setPosition", {"type": "Physical", "data": {"x": 100, "y": 120}})
        self.geometry_becomes(main, x=100, y=120)
        self.addCleanup(lambda: wine.run("xdotool", "mouseup", "1", check=False))
        # The quick click: the page asks once its button is up. A later command of the same queue is
        # answered after the posted start of the loop has been handled.
        self.pointer_to(400, 300)
        self.assertIsNone(self.driver.ok("startDragging"))
        self.driver.ok("outerPosition")
        self.stays_put(main, [(400 + 20 * i, 300 + 15 * i) for i in range(1, 11)])
        # A held button: the window follows the pointer, and stops with the release. The press reaches
        # Wine's key state once the X server has it and the program's thread has read its events, which
        # it does before each closure the driver hands it.
        wine.run("xdotool", "mousedown", "1")
        wait_for(wine.primary_button_held, what="the button down in the X server")
        for _ in range(2):
            self.driver.ok("outerPosition")
        self.assertIsNone(self.driver.ok("startDragging"))
        steps = iter((600 + 10 * i, 450 + 5 * i) for i in range(1, 200))

        def followed():
            self.pointer_to(*next(steps))
            return main.geometry()["x"] != 100
        wait_for(followed, what="the window following the held pointer")
        wine.run("xdotool", "mouseup", "1")
        moved = {k: main.geometry()[k] for k in ("x", "y")}
        wait_for(lambda: self.driver.ok("outerPosition") == moved, what=f"Windows told of the move to {moved}")
        x, y = next(steps)
        self.stays_put(main, [(x + 20 * i, y + 10 * i) for i in range(1, 6)])
        self.assertEqual(self.driver.end(), 0)

    def test_commands_answer_as_pages_expect(self):
        self.shown_main()
        # Content protection is SetWindowDisplayAffinity, which Wine 8 has only as a stub that fails: the
        # page gets the call's failure with its name, as for any window operation that fails.
        for on in (True, False):
            reply = self.driver.send("setContentProtected", on)
            self.assertTrue(reply == {"ok": None} or reply["error"].startswith("SetWindowDisplayAffinity failed: "),
                            reply)
        # Windows lets the pointer through only a layered window, which would show nothing of the web view:
        # the page is told so, and taking the pointer again is what the window does already.
        reply = self.driver.send("setIgnoreCursorEvents", True, label="splashscreen")
        self.assertTrue(reply.get("error", "").startswith("Windows lets the pointer through only a layered window"),
                        reply)
        self.assertIsNone(self.driver.ok("setIgnoreCursorEvents", False, label="splashscreen"))
        # The stand-in has no page to print, and says so.
        self.assertEqual(self.driver.send("print"), {"error": "the test stand-in for the web view has no page to print"})
        self.assertIsNone(self.driver.ok("setIcon", {"icon": {"rgba": [255, 0, 0, 255] * 4, "width": 2, "height": 2}}))
        self.assertIsNone(self.driver.ok("startDragging"))
        monitors = self.driver.ok("availableMonitors")
        self.assertEqual(len(monitors), 1)
        self.assertEqual(monitors[0]["size"], {"width": 1920, "height": 1080})
        self.assertEqual(self.driver.ok("primaryMonitor"), monitors[0])
        self.assertIn(self.driver.ok("theme"), ("light", "dark"))
        self.assertEqual(self.driver.send("show", label="nosuch"), {"error": "no window nosuch"})
        # The splash's fixed size holds against a command.
        self.driver.ok("setSize", physical(800, 500), label="splashscreen")
        self.assertEqual(self.driver.ok("innerSize", label="splashscreen"), {"width": 600, "height": 300})
        self.assertEqual(self.driver.end(), 0)


if __name__ == "__main__":
    unittest.main()
