"""The client ends in order on the signals a terminal and a desktop session send, keeping what the site stored."""
import os
import signal
import time
import unittest

from harness import WEBKIT_PROCESS, Client, child_processes, ended, wait_for
from loopback_site import BIN, Site

# Writes the value a test sends into localStorage (nothing when it sends null), then reports what the
# storage holds, and hands over to main.
SCRIPT = """
(async () => {
  const command = await nextCommand();
  if (command.write !== null) localStorage.setItem('token', command.write);
  await report(localStorage.getItem('token'));
  await window.__APPSHELL__.invoke('close_splashscreen');
})();
"""

# How long after the page's last write the signal comes: well inside the half second in which WebKit
# gathers storage writes before it commits them to disk.
AFTER_WRITE = 0.2


class SignalTest(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.site.script = SCRIPT
        self.addCleanup(self.site.close)

    def start(self, write):
        """Starts the client and lets the page write `write`; returns the client and what the page then
        read."""
        client = Client(BIN)
        self.addCleanup(client.stop)
        main = client.window("Velmora")
        self.site.send({"write": write})
        seen = self.site.next_report()
        wait_for(main.mapped, what="main shown by the hand-off")
        return client, seen

    def test_each_end_signal_keeps_the_last_storage_write_and_leaves_no_webkit_process(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                value = f"signed-in-{number.name}-{time.monotonic_ns()}"
                client, seen = self.start(value)
                self.assertEqual(seen, value)
                helpers = child_processes(client.pid(), WEBKIT_PROCESS)
                self.assertGreaterEqual(len(helpers), 2, "expected the network process and a web process")
                time.sleep(AFTER_WRITE)
                os.kill(client.pid(), number)
                self.assertEqual(client.wait(30), 0)
                wait_for(lambda: all(ended(p) for p in helpers), what="the client's WebKit processes ended")

                again, seen = self.start(None)
                self.assertEqual(seen, value)
                again.stop()


if __name__ == "__main__":
    unittest.main()
