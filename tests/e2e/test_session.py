"""What the client keeps on disk between runs: the site's cookies in the data folder, caches apart."""
import os
import signal
import unittest

from harness import WEBKIT_PROCESS, Client, child_processes, ended, wait_for
from loopback_site import BIN, Site

IDENTIFIER = "com.velmora.zorv"


# Sets the cookies a test names on the first run and reports what the page sees.
SCRIPT = """
(async () => {
  const command = await nextCommand();
  for (const cookie of command.set) document.cookie = cookie;
  await report(document.cookie.split('; ').filter(Boolean).sort());
  await window.__APPSHELL__.invoke('close_splashscreen');
})();
"""


class SessionTest(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.site.script = SCRIPT
        self.addCleanup(self.site.close)

    def run_client(self, cookies):
        """Starts the client, lets the site set `cookies`, and ends the client by closing main after the hand-off."""
        client = Client(BIN)
        self.addCleanup(client.stop)
        main = client.window("Velmora")
        self.site.send({"set": cookies})
        seen = self.site.next_report()
        wait_for(main.mapped, what="main shown by the hand-off")
        main.close()
        self.assertEqual(client.wait(20), 0)
        return seen

    def test_cookies_with_a_lifetime_survive_a_restart_and_session_cookies_do_not(self):
        first = self.run_client(["kept=1; max-age=3600; path=/", "session=1; path=/"])
        self.assertEqual(first, ["kept=1", "session=1"])
        self.assertEqual(self.run_client([]), ["kept=1"])

        data = os.path.join(os.environ["XDG_DATA_HOME"], IDENTIFIER)
        cache = os.path.join(os.environ["XDG_CACHE_HOME"], IDENTIFIER)
        self.assertTrue(os.path.isfile(os.path.join(data, "cookies.sqlite")))
        self.assertIn("WebKitCache", os.listdir(cache))
        self.assertNotIn("WebKitCache", os.listdir(data))

    def test_after_a_crash_the_helpers_end_and_the_next_start_keeps_the_cookies(self):
        client = Client(BIN)
        self.addCleanup(client.stop)
        main = client.window("Velmora")
        self.site.send({"set": ["kept=1; max-age=3600; path=/"]})
        self.assertEqual(self.site.next_report(), ["kept=1"])
        wait_for(main.mapped, what="main shown by the hand-off")
        helpers = child_processes(client.pid(), WEBKIT_PROCESS)
        self.assertGreaterEqual(len(helpers), 2, "expected the network process and a web process")
        os.kill(client.pid(), signal.SIGKILL)
        client.wait()
        # Started again at once, as a user would, while the crashed client's processes may still be ending.
        self.assertEqual(self.run_client([]), ["kept=1"])
        wait_for(lambda: all(ended(p) for p in helpers), what="the crashed client's WebKit processes ended")


if __name__ == "__main__":
    unittest.main()
