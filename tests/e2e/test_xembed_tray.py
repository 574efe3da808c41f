"""The tray icon in real XEmbed system trays (Debian's trayer and tint2) on a desktop without a
StatusNotifierWatcher: the badge's pixels are in the tray, a click on the embedded icon shows and hides
main, the icon's menu quits; the icon moves to a watcher that appears and back to the tray when the
watcher goes, and is never in both. Nothing is reported on the client's standard error but where the
icon is."""
import unittest

from harness import Client, XembedTray, XWindow, faults, run, wait_for
from test_tray import WATCHER_NAME, Watcher, has_owner

IN_XEMBED_TRAY = "no StatusNotifierWatcher on the session bus; the tray icon is in the XEmbed system tray on the display"


class XembedTrayTest(unittest.TestCase):
    PROGRAM = "trayer"

    def setUp(self):
        self.tray = XembedTray(self.PROGRAM)
        self.addCleanup(self.tray.stop)

    def start(self, env=None):
        """Starts the client and returns the badge's place in the tray once it is drawn there."""
        self.client = Client(env=env)
        self.addCleanup(self.client.stop)
        self.main = self.client.window("Velmora")
        return self.badge()

    def badge(self):
        x, y, _ = wait_for(self.tray.badge, what="the badge drawn in the XEmbed tray")
        self.assertEqual(len(self.tray.embedded()), 1)
        return x, y

    def click(self, place, button=1):
        run("xdotool", "mousemove", str(place[0]), str(place[1]), "click", str(button))

    def menu(self):
        """The client's popup menu window while it is on screen, else None."""
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.client.pid()), check=False)
        return next((XWindow(w) for w in out.split() if "POPUP_MENU" in XWindow(w).window_type()), None)

    def test_badge_in_the_tray_and_a_click_shows_and_hides_main(self):
        place = self.start()
        self.assertFalse(self.main.mapped())
        self.click(place)
        wait_for(self.main.mapped, what="main shown by a click on the icon")
        self.click(place)
        wait_for(lambda: not self.main.mapped(), what="main hidden by a second click")
        self.assertTrue(self.client.running())
        self.check_errors(self.client.stop())

    def test_without_a_session_bus_the_icon_is_in_the_tray_all_the_same(self):
        place = self.start({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
        self.click(place)
        wait_for(self.main.mapped, what="main shown by a click on the icon")
        errors = self.client.stop()
        self.assertEqual(errors.count("the tray icon cannot reach the session bus"), 1, errors)
        self.assertEqual(errors.count("the tray icon is in the XEmbed system tray on the display"), 1, errors)

    def test_menu_quit_ends_with_zero(self):
        place = self.start()
        self.click(place, button=3)
        wait_for(self.menu, what="the tray menu open")
        self.assertFalse(self.main.mapped(), "the right button opens the menu and leaves main as it is")
        # The menu holds 隐藏, 显示, a separator and 退出: up from the top wraps round to the last item.
        run("xdotool", "key", "Up", "Return")
        self.assertEqual(self.client.wait(20), 0)
        self.check_errors(self.client.stop())

    def test_icon_moves_to_a_watcher_that_appears_and_back_when_it_goes(self):
        place = self.start()
        for round_trip in range(2):
            with self.subTest(round_trip=round_trip):
                [icon] = self.tray.embedded()
                watcher = Watcher()
                self.addCleanup(watcher.close)
                watcher.wait_for_item()
                # The icon left the XEmbed tray before the item was registered with the watcher.
                self.assertFalse(XWindow(icon).exists())
                wait_for(lambda: self.tray.badge() is None and not self.tray.embedded(),
                         what="the badge gone from the XEmbed tray")
                watcher.close()
                wait_for(lambda: not has_owner(WATCHER_NAME), what="the watcher gone")
                place = self.badge()
        # Back in the XEmbed tray, the icon still works.
        self.click(place)
        wait_for(self.main.mapped, what="main shown by a click on the icon")
        self.check_errors(self.client.stop())

    def check_errors(self, errors):
        self.assertEqual(errors.count(IN_XEMBED_TRAY), 1, errors)
        self.assertEqual(faults(errors), [])


class Tint2Test(XembedTrayTest):
    PROGRAM = "tint2"


if __name__ == "__main__":
    unittest.main()
