"""One client per user: a second launch hands over to the running client and ends."""
import subprocess
import unittest

from harness import Client, active_window, end_at_cleanup, wait_for
from loopback_site import BIN, COMMAND_LOOP, Site
from test_tray import Watcher, pump

NOTE = "a second launch starts a second client"


class SingleInstanceTest(unittest.TestCase):
    def launch(self, env=None):
        client = Client(BIN, env=env)
        self.addCleanup(client.stop)
        return client

    def assert_handed_over(self, second):
        self.assertEqual(second.wait(20), 0)
        self.assertEqual(second.windows(), [])

    def test_second_launch_ends_with_zero_and_brings_the_first_clients_main_forward(self):
        watcher = Watcher()
        self.addCleanup(watcher.close)
        site = Site()
        self.addCleanup(site.close)
        site.script = COMMAND_LOOP
        first = self.launch()
        main = first.window("Velmora")
        self.assertEqual(site.next_report(60), "ready")
        for code in ("__APPSHELL__.invoke('close_splashscreen')", "__APPSHELL__.window.appWindow.hide()"):
            site.send(code)
            self.assertEqual(site.next_report(30), {"ok": None})
        wait_for(lambda: not main.mapped(), what="main hidden")

        self.assert_handed_over(self.launch())
        wait_for(main.mapped, what="main shown again")
        wait_for(lambda: active_window() == main.wid, what="main focused")
        watcher.wait_for_item()
        pump()
        self.assertEqual(len(watcher.registered), 1)

    def test_before_the_hand_off_a_second_launch_leaves_the_splash_up(self):
        # No site answers: the first client stays at its splash.
        first = self.launch()
        splash = first.window("loading")
        main = first.window("Velmora")
        wait_for(splash.mapped, what="splash mapped")
        self.assert_handed_over(self.launch())
        self.assertTrue(splash.mapped())
        self.assertFalse(main.mapped())
        self.assertTrue(first.running())

    def test_a_flood_of_launches_leaves_one_client(self):
        first = self.launch()
        first.window("loading")
        flood = [subprocess.Popen([BIN], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(12)]
        for launch in flood:
            end_at_cleanup(self, launch, "a second launch")
        self.assertEqual([p.wait(60) for p in flood], [0] * len(flood))
        self.assertTrue(first.running())
        self.assertEqual(sorted(w.title() for w in first.windows()), ["Velmora", "loading"])

    def test_without_a_session_bus_the_client_runs_and_says_so_once(self):
        client = self.launch(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/velmora-bus"})
        client.window("loading")
        client.window("Velmora")
        self.assertTrue(client.running())
        self.assertEqual(client.stop().count(NOTE), 1)


if __name__ == "__main__":
    unittest.main()
