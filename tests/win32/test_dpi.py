"""The windows on a screen of 192 DPI (scale 2) under Wine, seen from X11: sizes, size limits and
centring are the configuration's logical sizes scaled by 2.

Wine takes its DPI from the prefix's registry, so these tests run in a prefix of their own (a copy of
the build's prefix with LogPixels set to 192), never in the one the other tests share. The display is
large enough (ctest gives it 3840x2160) to hold main at its device size."""
import os
import shutil
import subprocess
import time
import unittest

import wine
from wine import wait_for

SPLASH = "loading"
MAIN = "Velmora"
DPI = 192
SCALE = DPI // 96
# The configuration's logical sizes (config/app_config.cpp).
SPLASH_SIZE = (600, 300)
MAIN_SIZE = (1400, 800)
MAIN_MIN = (1400, 600)

SHARED_PREFIX = wine.PREFIX
DPI_PREFIX = SHARED_PREFIX + "-dpi192"


def scaled(size):
    return tuple(v * SCALE for v in size)


def make_prefix():
    """A copy of the shared prefix whose user has a screen of 192 DPI, made once."""
    if os.path.exists(os.path.join(DPI_PREFIX, ".dpi-set")):
        return
    wine.ensure_prefix()
    shutil.rmtree(DPI_PREFIX, ignore_errors=True)
    shutil.copytree(SHARED_PREFIX, DPI_PREFIX, symlinks=True)
    wine.PREFIX = DPI_PREFIX
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(DPI), "/f"], env=wine.env(), check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "-w"], env=wine.env(), timeout=120)
    open(os.path.join(DPI_PREFIX, ".dpi-set"), "w").close()


def centred(g, size):
    x, y, width, height = wine.workarea()
    return (abs(g["x"] - (x + (width - size[0]) // 2)) <= 1 and
            abs(g["y"] - (y + (height - size[1]) // 2)) <= 1)


class DpiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        make_prefix()
        wine.PREFIX = DPI_PREFIX

    @classmethod
    def tearDownClass(cls):
        wine.PREFIX = SHARED_PREFIX

    def setUp(self):
        self.addCleanup(wine.stop_wine)
        self.started = time.monotonic()

    def test_the_program_windows_are_their_logical_sizes_scaled_by_two_and_centred(self):
        client = wine.start("velmora_test.exe")
        self.addCleanup(lambda: client.poll() is None and client.kill())
        splash = wine.window(SPLASH, mapped=True)
        g = splash.geometry()
        # The splash stays 600x300 logical: 1200x600 on this screen, centred, held at that size.
        self.assertEqual((g["width"], g["height"]), scaled(SPLASH_SIZE))
        self.assertTrue(centred(g, scaled(SPLASH_SIZE)), g)
        hints = splash.size_hints()
        self.assertEqual(hints.get("minimum"), scaled(SPLASH_SIZE), hints)
        self.assertEqual(hints.get("maximum"), scaled(SPLASH_SIZE), hints)
        # Main, hidden until the hand-off, is already made at its device size and centred. (Wine gives an
        # X window its size hints when it maps it: main's minimum is checked below, with main shown.)
        main = wine.window(MAIN)
        g = main.geometry()
        self.assertFalse(g["mapped"])
        self.assertEqual((g["width"], g["height"]), scaled(MAIN_SIZE))
        self.assertTrue(centred(g, scaled(MAIN_SIZE)), g)
        self.assertIsNone(client.poll())
        print(f"DPI checks of the program under Wine: {time.monotonic() - self.started:.1f} s")

    def test_logical_sizes_and_limits_are_scaled_and_the_scale_factor_is_two(self):
        from test_window_commands import Driver
        driver = Driver()
        self.addCleanup(lambda: driver.process.poll() is None and driver.process.kill())
        self.assertEqual(driver.ok("scaleFactor"), SCALE)
        driver.ok("show")
        main = wine.window(MAIN, mapped=True)

        def size_becomes(size):
            wait_for(lambda: (main.geometry()["width"], main.geometry()["height"]) == size,
                     what=f"main at {size} (now {main.geometry()})")

        def logical(width, height):
            return {"type": "Logical", "data": {"width": width, "height": height}}
        # Wine puts the limits of a resizable window into WM_NORMAL_HINTS only for a window of fixed
        # size (the splash, above); main's are read from what they do to sizes asked for.
        # The configuration's minimum, 1400x600 logical, holds main at 2800x1200.
        driver.ok("setSize", logical(900, 500))
        size_becomes(scaled((1400, 600)))
        driver.ok("setMinSize", logical(800, 500))
        driver.ok("setMaxSize", logical(1000, 700))
        for asked, got in (((900, 600), (900, 600)), ((1200, 800), (1000, 700)), ((300, 200), (800, 500))):
            driver.ok("setSize", logical(*asked))
            size_becomes(scaled(got))
            self.assertEqual(driver.ok("innerSize"), dict(zip(("width", "height"), scaled(got))))
        self.assertEqual(driver.end(), 0)
        print(f"DPI checks of the commands under Wine: {time.monotonic() - self.started:.1f} s")

if __name__ == "__main__":
    unittest.main()
