"""The client as the Debian package installs it: /usr/bin/velmora shows its splash page, carries its
identity, and finds its icon in the theme and its font, so it notes neither as missing."""
import unittest

from harness import Client, badge_red, screen_pixels, tray_icon_name, wait_for

IDENTIFIER = "com.velmora.zorv"
SPLASH_BACKGROUND = (242, 242, 242)


class InstalledClientTest(unittest.TestCase):
    def test_installed_client_shows_its_splash_page(self):
        client = Client("/usr/bin/velmora")
        self.addCleanup(client.stop)
        splash = client.window("loading")
        wait_for(splash.mapped, what="splash mapped")
        self.assertEqual(splash.wm_class(), (IDENTIFIER, IDENTIFIER))

        g = splash.geometry()

        def painted():
            pixels = screen_pixels(g["x"], g["y"], g["width"], g["height"])
            background = sum(1 for p in pixels if p == SPLASH_BACKGROUND)
            logo = sum(1 for p in pixels if badge_red(p))
            return background > len(pixels) // 2 and logo > 100
        # The page paints once its web process is up, which on a busy machine takes seconds.
        wait_for(painted, timeout=60, interval=0.5, what="splash page painted")

        self.assertEqual(tray_icon_name(client.pid()), IDENTIFIER)
        errors = client.stop()
        for missing in ("is not in the icon theme", "no font with Chinese characters"):
            self.assertNotIn(missing, errors)


if __name__ == "__main__":
    unittest.main()
