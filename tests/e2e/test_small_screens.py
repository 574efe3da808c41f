"""Windows on screens of several sizes, each with a panel (an XEmbed tray along the top) that keeps a
strip out of the work area: where the work area is smaller than a window's configured size or minimum
size, both are cut to it and the window opens whole and centred in it; on a larger screen nothing
changes. Read from X11, in the screen's own pixels."""
import unittest

from harness import Client, VirtualScreen, XembedTray, screen_pixels, screenshot, wait_for, work_area
from loopback_site import BIN, COMMAND_LOOP, Site

# The screen, GDK_SCALE, and for each window its title, configured size and minimum size in logical
# pixels.
SCREENS = [((1366, 768), 1), ((2560, 1440), 2), ((1920, 1080), 1)]
WINDOWS = [("loading", (600, 300), (600, 300)), ("Velmora", (1400, 800), (1400, 600))]


class SmallScreenTest(unittest.TestCase):
    def test_windows_open_whole_and_centred_in_the_work_area_and_keep_their_size_where_it_fits(self):
        for (width, height), scale in SCREENS:
            with self.subTest(screen=f"{width}x{height}", scale=scale):
                screen = VirtualScreen(width, height)
                try:
                    screen.use()
                    panel = XembedTray()
                    try:
                        self.check_windows(scale, f"small-screen-{width}x{height}-scale{scale}.png")
                    finally:
                        panel.stop()
                finally:
                    screen.stop()

    def check_windows(self, scale, shot):
        area = work_area()
        site = Site()
        site.script = COMMAND_LOOP
        client = Client(BIN, env={"GDK_SCALE": str(scale)})
        try:
            self.assertEqual(site.next_report(90), "ready")
            windows = {title: client.window(title) for title, _, _ in WINDOWS}
            wait_for(windows["loading"].mapped, what="splash shown")
            # The splash is measured before the hand-off closes it, main after it shows main.
            self.check_window(windows["loading"], *WINDOWS[0][1:], area, scale)
            site.send("__APPSHELL__.invoke('close_splashscreen')")
            self.assertEqual(site.next_report(30), {"ok": None})
            wait_for(windows["Velmora"].mapped, what="main shown")
            g = self.check_window(windows["Velmora"], *WINDOWS[1][1:], area, scale)
            # For a person to look at: main's page drawn in the work area below the panel. The page is
            # white where the screen behind it is black.
            wait_for(lambda: screen_pixels(g["x"] + g["width"] - 2, g["y"] + g["height"] - 2, 1, 1) == [(255, 255, 255)],
                     timeout=60, interval=0.5, what="main's page drawn to its bottom right corner")
            screenshot(shot)
        finally:
            client.stop()
            site.close()

    def check_window(self, window, size, minimum, area, scale):
        # GDK works in logical pixels, whole ones: the work area it cuts to is the screen's divided by
        # the scale, rounded down.
        limit = (area["width"] // scale * scale, area["height"] // scale * scale)
        expected = tuple(min(value * scale, bound) for value, bound in zip(size, limit))
        expected_minimum = tuple(min(value * scale, bound) for value, bound in zip(minimum, limit))
        g = wait_for(lambda: (lambda g: g if (g["width"], g["height"]) == expected else None)(window.geometry()),
                     what=f"{window.title()} at {expected} in {area}")
        self.assertEqual(window.size_hints()["minimum"], expected_minimum)
        left = g["x"] - area["x"]
        right = area["x"] + area["width"] - (g["x"] + g["width"])
        top = g["y"] - area["y"]
        bottom = area["y"] + area["height"] - (g["y"] + g["height"])
        self.assertGreaterEqual(min(left, right, top, bottom), 0, f"{g} not whole inside {area}")
        self.assertLessEqual(abs(left - right), 2 * scale, f"{g} not centred in {area}")
        self.assertLessEqual(abs(top - bottom), 2 * scale, f"{g} not centred in {area}")
        return g


if __name__ == "__main__":
    unittest.main()
