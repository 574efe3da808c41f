"""The client beside a Wayland compositor: it takes X11 where the session offers both, runs on Wayland
alone, and there answers the window commands Wayland does not allow with the limit instead of a
success that did nothing; under a compositor that draws frames, its windows ask for none.

The compositors are a headless weston without a seat and a headless sway; the X display is the test's
Xvfb.
"""
import unittest

from harness import Client, Sway, Weston, wait_for
from loopback_site import BIN, COMMAND_LOOP, Site

W = "__APPSHELL__.window.appWindow"
POSITION = "new __APPSHELL__.window.PhysicalPosition(40, 30)"


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.weston = Weston()
        self.addCleanup(self.weston.stop)
        self.site = self.client = None
        self.addCleanup(self.stop)

    def start(self, env):
        """A fresh site, so that no page of an earlier client still waits for its commands."""
        self.stop()
        self.site = Site()
        self.site.script = COMMAND_LOOP
        self.client = Client(BIN, env=dict(self.weston.env(), **env))
        self.assertEqual(self.site.next_report(90), "ready")

    def stop(self):
        if self.client:
            self.client.stop()
            self.client = None
        if self.site:
            self.site.close()
            self.site = None

    def call(self, code):
        self.site.send(code)
        return self.site.next_report(30)

    def test_takes_x11_where_both_are_offered_unless_the_user_names_a_backend(self):
        for env, on_x11 in (({}, True), ({"GDK_BACKEND": "wayland"}, False), ({"GDK_BACKEND": "x11"}, True)):
            with self.subTest(env=env):
                self.start(env)
                if on_x11:
                    self.assertTrue(self.client.window("loading").mapped())
                else:
                    self.assertEqual(self.call("__APPSHELL__.invoke('close_splashscreen')"), {"ok": None})
                    self.assertEqual(self.client.windows(), [])

    def test_wayland_alone_answers_each_command_it_cannot_carry_out_with_its_limit(self):
        self.start({"DISPLAY": None})
        self.assertEqual(self.call("__APPSHELL__.invoke('close_splashscreen')"), {"ok": None})
        # Both windows carry the desktop entry's name as their app id.
        wait_for(lambda: len(self.weston.app_ids()) >= 2, what="both windows on the compositor")
        self.assertEqual(set(self.weston.app_ids()), {"com.velmora.zorv"})
        place = "Wayland does not let a program place its windows: the compositor decides where they go"
        cases = [
            (f"{W}.setPosition({POSITION})", {"error": place}),
            (f"{W}.center()", {"error": place}),
            (f"{W}.setAlwaysOnTop(true)",
             {"error": "Wayland does not let a program keep its windows above others"}),
            (f"{W}.setAlwaysOnTop(false)", {"ok": None}),
            (f"{W}.setSkipTaskbar(true)",
             {"error": "Wayland does not let a program keep its windows out of the task bar"}),
            (f"{W}.setCursorPosition({POSITION})", {"error": "Wayland does not let a program move the pointer"}),
            (f"{W}.requestUserAttention(__APPSHELL__.window.UserAttentionType.Critical)",
             {"error": "Wayland does not let a program ask for the user's attention"}),
            (f"{W}.setContentProtected(true)",
             {"error": "Wayland does not let a program keep its windows out of screen captures"}),
            # A compositor without a seat has no pointer to drag with: an answer, not a crash.
            (f"{W}.startDragging()", {"error": "there is no pointer to drag the window with"}),
            (f"{W}.setSize(new __APPSHELL__.window.LogicalSize(1450, 700))", {"ok": None}),
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                self.assertEqual(self.call(code), expected)
        # The size is the compositor's to grant: it arrives with its next configure, a moment later.
        size = f"{W}.innerSize().then(s => [s.width, s.height])"
        wait_for(lambda: self.call(size) == {"ok": [1450, 700]}, what="the new size granted")
        self.assertTrue(self.client.running())


class FramingCompositorTest(unittest.TestCase):
    def test_splash_and_main_ask_sway_for_no_frame(self):
        sway = Sway()
        self.addCleanup(sway.stop)
        site = Site()
        site.script = COMMAND_LOOP
        self.addCleanup(site.close)
        client = Client(BIN, env=dict(sway.env(), GDK_BACKEND="wayland"))
        self.addCleanup(client.stop)
        self.assertEqual(site.next_report(90), "ready")
        # sway floats the splash, whose size is fixed, and draws nothing around a floating window that
        # draws its own frame ("csd"); the client's undecorated windows draw none.
        self.settles(sway, "loading", {"border": "csd", "floating": True, "title_bar": 0})
        site.send("__APPSHELL__.invoke('close_splashscreen')")
        self.assertEqual(site.next_report(30), {"ok": None})
        # A tiled window gets sway's tiling border whatever it asks (sway's default_border decides);
        # main floated by the user is as borderless as the splash. sway reports a window's border as its
        # last transaction left it, so each state is waited for until sway has settled on it.
        self.settles(sway, "Velmora", {"border": "normal", "floating": False, "title_bar": 25})
        sway.command('[title="^Velmora$"]', "floating", "enable")
        self.settles(sway, "Velmora", {"border": "csd", "floating": True, "title_bar": 0})

    def settles(self, sway, title, expected):
        seen = []

        def settled():
            seen.append(sway.windows().get(title))
            return seen[-1] == expected
        try:
            wait_for(settled, timeout=10, what=f"{title} as {expected}")
        except AssertionError:
            self.fail(f"sway shows {title} as {seen[-1]}, not {expected}")


if __name__ == "__main__":
    unittest.main()
