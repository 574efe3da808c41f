"""The real client starts with its two windows and ends when the last one is gone."""
import subprocess
import time
import unittest

from harness import Client, close_until, end_at_cleanup, screen_pixels, screenshot, wait_for

SCREEN_W, SCREEN_H = 1920, 1080


# Points of the splash page's white card away from its logo, spinner and text, and the card's colour.
CARD_POINTS = [(300, 15), (30, 150), (570, 150), (120, 285)]


def check_splash_frames(test, splash, backdrop, corner):
    """Reads the splash from the screen ten times while its spinner turns: every time the card shows as
    `backdrop` and the corners its rounded border leaves as `corner`. Each frame must be drawn whole: a
    repaint blended over the last one drifts to white and leaves traces of moved content."""
    wait_for(splash.mapped, what="splash mapped")
    g = splash.geometry()
    width, height = g["width"], g["height"]
    corners = [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]

    def card_colour(x, y):
        return screen_pixels(g["x"] + x, g["y"] + y, 1, 1)[0]

    def near(pixel, colour):
        return all(abs(c - b) <= 3 for c, b in zip(pixel, colour))

    # The first paint takes longer where the page is composited, the more on a machine just started.
    wait_for(lambda: near(card_colour(*CARD_POINTS[0]), backdrop), what="splash page painted")
    time.sleep(1.0)  # the spinner turning
    for _ in range(10):
        frame = screen_pixels(g["x"], g["y"], width, height)
        pixel = lambda x, y: frame[y * width + x]
        for x, y in CARD_POINTS:
            test.assertTrue(near(pixel(x, y), backdrop), f"card at {x},{y}: {pixel(x, y)}, expected {backdrop}")
        for x, y in corners:
            test.assertEqual(pixel(x, y), corner, f"corner at {x},{y}")
        time.sleep(0.2)


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.client = Client()
        self.addCleanup(self.client.stop)
        self.splash = self.client.window("loading")
        self.main = self.client.window("Velmora")

    def test_windows_as_configured(self):
        splash, main = self.splash, self.main
        wait_for(splash.mapped, what="splash mapped")
        g = splash.geometry()
        self.assertEqual((g["width"], g["height"]), (600, 300))
        self.assertEqual((g["x"], g["y"]), ((SCREEN_W - 600) // 2, (SCREEN_H - 300) // 2))
        self.assertEqual(splash.size_hints(), {"minimum": (600, 300), "maximum": (600, 300)})
        self.assertIn("_NET_WM_STATE_ABOVE", splash.states())
        self.assertFalse(splash.decorated())
        self.assertEqual(splash.icon_size(), (256, 256))

        self.assertFalse(main.mapped())
        self.assertFalse(main.decorated())
        self.assertEqual(main.icon_size(), (256, 256))
        self.assertNotIn("_NET_WM_STATE_ABOVE", main.states())
        gm = main.geometry()
        self.assertEqual((gm["width"], gm["height"]), (1400, 800))

        time.sleep(1.0)  # let the page paint before the picture is taken
        screenshot("splash.png")

    def test_splash_page_drawn_whole_over_black_on_a_screen_without_compositing(self):
        # The window manager here composites nothing, so the screen shows the transparent splash as laid over
        # black: its page's 95 % white shows as grey 242 and the corners its rounded border leaves are black.
        check_splash_frames(self, self.splash, backdrop=(242, 242, 242), corner=(0, 0, 0))

    def close_until_gone(self, window, title):
        close_until(window, lambda: not self.client.has_window(title), what=f"{title} gone")

    def test_closing_splash_keeps_running_then_last_window_ends_with_zero(self):
        wait_for(self.splash.mapped, what="splash mapped")
        self.close_until_gone(self.splash, "loading")
        time.sleep(0.5)
        self.assertTrue(self.client.running())
        # On a loaded machine the first close of the hidden main is at times lost while the client is
        # still starting (it then idles in its main loop with main there); a second request ends it.
        close_until(self.main, lambda: not self.client.running(), what="the client ended by closing main",
                    direct=True)
        self.assertEqual(self.client.wait(20), 0)

    def test_closing_hidden_main_first_keeps_splash_and_process(self):
        close_until(self.main, lambda: not self.client.has_window("Velmora"), what="main gone", direct=True)
        self.assertTrue(self.client.running())
        self.assertTrue(self.splash.mapped())
        self.close_until_gone(self.splash, "loading")
        self.assertEqual(self.client.wait(20), 0)


class CompositedStartupTest(unittest.TestCase):
    """The same start under a compositing manager, with a red window where the splash appears."""

    def setUp(self):
        from Xlib import X, display
        self.display = display.Display()
        self.addCleanup(self.display.close)
        compositor = subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end_at_cleanup(self, compositor, "xcompmgr")
        selection = self.display.intern_atom(f"_NET_WM_CM_S{self.display.get_default_screen()}")
        wait_for(lambda: self.display.get_selection_owner(selection) != X.NONE, what="compositing manager")
        screen = self.display.screen()
        self.behind = screen.root.create_window((SCREEN_W - 600) // 2, (SCREEN_H - 300) // 2, 600, 300, 0,
                                                screen.root_depth, X.InputOutput, X.CopyFromParent,
                                                background_pixel=0xFF0000, override_redirect=True)
        self.behind.map()
        self.display.sync()
        self.client = Client()
        self.addCleanup(self.client.stop)
        self.splash = self.client.window("loading")

    def test_splash_shows_what_lies_behind_it(self):
        from Xlib import X
        wait_for(self.splash.mapped, what="splash mapped")
        self.behind.configure(stack_mode=X.Below)
        self.display.sync()
        # The red shows whole at the corners and through the card's 5 % transparency.
        check_splash_frames(self, self.splash, backdrop=(255, 242, 242), corner=(255, 0, 0))


if __name__ == "__main__":
    unittest.main()
