"""The client gets its pages back: a site that is down at start, web processes that die."""
import os
import signal
import time
import unittest

from harness import (WEB_PROCESS, Client, child_processes, close_until, run, screen_pixels, screenshot,
                     wait_for)
from loopback_site import BIN, Site
from untrusted_site import BIN as TLS_BIN, UntrustedSite

HAND_OFF = "window.__APPSHELL__.invoke('close_splashscreen')"


def rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


# Makes the page's web process stand out by its memory, so the test can tell it from the others.
BALLAST = "window.ballast = new Uint8Array(320e6).fill(7);"
BALLAST_MIB = 300
# The reload button of the error page: the blue of its face.
BUTTON = (0x1a, 0x73, 0xe8)


def kill(pid):
    os.kill(pid, signal.SIGKILL)


def find_colour(window, colour):
    """The screen position of a pixel of this colour inside the window, or None."""
    g = window.geometry()
    step = 4
    pixels = screen_pixels(g["x"], g["y"], g["width"], g["height"])
    for y in range(0, g["height"], step):
        for x in range(0, g["width"], step):
            if all(abs(a - b) <= 6 for a, b in zip(pixels[y * g["width"] + x], colour)):
                return g["x"] + x, g["y"] + y
    return None


def turning(window, x, y, size=24, tries=40):
    """Whether the picture around a window's point changes, as the splash's spinner does while its page runs."""
    g = window.geometry()
    first = screen_pixels(g["x"] + x - size // 2, g["y"] + y - size // 2, size, size)
    for _ in range(tries):
        time.sleep(0.05)
        if screen_pixels(g["x"] + x - size // 2, g["y"] + y - size // 2, size, size) != first:
            return True
    return False


class RecoveryTest(unittest.TestCase):
    def setUp(self):
        self.site = None
        self.client = None
        self.addCleanup(self.stop)

    def stop(self):
        if self.client:
            self.client.stop()
        if self.site:
            self.site.close()

    def serve(self, script):
        self.site = Site()
        self.site.script = script

    def test_site_down_at_start_is_retried_until_it_answers_and_the_hand_off_follows(self):
        self.client = Client(BIN)
        splash = self.client.window("loading")
        main = self.client.window("Velmora")
        wait_for(splash.mapped, what="splash mapped")
        # Long enough for several refused attempts and the splash's status line.
        time.sleep(4)
        screenshot("splash_site_down.png")
        self.assertTrue(self.client.running())
        self.serve(f"report('loaded'); {HAND_OFF};")
        self.assertEqual(self.site.next_report(timeout=40), "loaded")
        wait_for(main.mapped, what="main shown by the hand-off")
        wait_for(lambda: not any(w.title() == "loading" for w in self.client.windows()), what="splash gone")

    def test_site_with_an_untrusted_certificate_is_never_loaded_and_is_tried_again(self):
        site = UntrustedSite()
        self.addCleanup(site.close)
        self.client = Client(TLS_BIN)
        splash = self.client.window("loading")
        main = self.client.window("Velmora")
        wait_for(splash.mapped, what="splash mapped")
        # The first load and the retries one and then two seconds later.
        try:
            wait_for(lambda: site.attempts() >= 3, timeout=30, what="three attempts to reach the site")
        except AssertionError as failure:
            # What the site saw tells too few attempts from attempts too close together to count apart.
            raise AssertionError(f"{failure}; the site saw connections at {site.timeline()}") from None
        screenshot("splash_site_untrusted.png")
        self.assertEqual(site.requests(), [], "a request went over a connection the client should not trust")
        self.assertTrue(self.client.running())
        self.assertTrue(splash.mapped())
        self.assertFalse(main.mapped())

    def page_process(self):
        """The web process of the site's page: the one holding the ballast."""
        def found():
            heavy = [p for p in child_processes(self.client.pid(), WEB_PROCESS) if rss_mib(p) > BALLAST_MIB]
            return heavy[0] if len(heavy) == 1 else None
        return wait_for(found, what="the page's web process")

    def test_killed_main_process_reloads_the_page_thrice_then_shows_the_error_page_and_no_storm(self):
        self.serve(f"{BALLAST} report('loaded'); {HAND_OFF};")
        self.client = Client(BIN)
        main = self.client.window("Velmora")
        self.assertEqual(self.site.next_report(), "loaded")
        wait_for(main.mapped, what="main shown by the hand-off")
        for reload in range(3):
            with self.subTest(reload=reload):
                kill(self.page_process())
                self.assertEqual(self.site.next_report(timeout=30), "loaded")
                self.assertTrue(main.mapped())
        loads = len(self.site.requests)
        kill(self.page_process())
        wait_for(lambda: find_colour(main, BUTTON), what="the error page's reload button")
        screenshot("main_error_page.png")
        # The error page's own process dying loads nothing: no storm of reloads.
        for pid in child_processes(self.client.pid(), WEB_PROCESS):
            kill(pid)
        time.sleep(2)
        self.assertEqual(len(self.site.requests), loads)
        self.assertTrue(main.mapped())
        self.assertTrue(self.client.running())

    def test_error_page_button_loads_the_page_again(self):
        self.serve(f"{BALLAST} report('loaded'); {HAND_OFF};")
        self.client = Client(BIN)
        main = self.client.window("Velmora")
        self.assertEqual(self.site.next_report(), "loaded")
        for _ in range(3):
            kill(self.page_process())
            self.assertEqual(self.site.next_report(timeout=30), "loaded")
        kill(self.page_process())
        x, y = wait_for(lambda: find_colour(main, BUTTON), what="the error page's reload button")
        run("xdotool", "mousemove", str(x), str(y), "click", "1")
        self.assertEqual(self.site.next_report(timeout=30), "loaded")

    def test_listeners_of_a_dead_page_no_longer_keep_main_open(self):
        # The first page keeps main open on a close request; the page loaded after its process died
        # does not ask for that.
        self.serve(f"""(async () => {{
          {BALLAST}
          await window.__APPSHELL__.window.getCurrent().listen('appshell://close-requested', () => {{}});
          await {HAND_OFF};
          report('listening');
        }})();""")
        self.client = Client(BIN)
        main = self.client.window("Velmora")
        self.assertEqual(self.site.next_report(), "listening")
        wait_for(main.mapped, what="main shown by the hand-off")
        self.site.script = f"{BALLAST} report('loaded');"
        kill(self.page_process())
        self.assertEqual(self.site.next_report(timeout=30), "loaded")
        # Repeated closes keep the test's point: a listener record the dead page left behind would turn
        # every one of them into an event, and the client would still not end.
        close_until(main, lambda: not self.client.running(), what="the client ended by closing main")
        self.assertEqual(self.client.wait(), 0)

    def test_killed_splash_process_reloads_the_splash_page_then_ends_at_the_error_page(self):
        # The site loads but never hands off: the splash stays up, its spinner turning.
        self.serve(f"{BALLAST} report('loaded');")
        self.client = Client(BIN)
        splash = self.client.window("loading")
        self.assertEqual(self.site.next_report(), "loaded")
        main_process = self.page_process()
        spinner = (300, 190)
        wait_for(lambda: turning(splash, *spinner), what="the spinner turning")

        def splash_process():
            others = [p for p in child_processes(self.client.pid(), WEB_PROCESS) if p != main_process]
            return others[0] if len(others) == 1 else None

        for reload in range(3):
            with self.subTest(reload=reload):
                dead = wait_for(splash_process, what="the splash's web process")
                kill(dead)
                wait_for(lambda: splash_process() not in (None, dead), what="a new splash process")
                wait_for(lambda: turning(splash, *spinner), what="the spinner turning again")
        kill(wait_for(splash_process, what="the splash's web process"))
        wait_for(lambda: find_colour(splash, BUTTON), what="the error page's reload button")
        screenshot("splash_error_page.png")
        self.assertFalse(turning(splash, *spinner))
        self.assertEqual(self.site.requests.count("/?channel=desktop"), 1)


if __name__ == "__main__":
    unittest.main()
