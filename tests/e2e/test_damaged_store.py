"""A damaged cookie store is set aside beside itself and a new one keeps the site's cookies."""
import glob
import os
import random
import shutil
import tempfile
import unittest

from harness import Client, wait_for
from loopback_site import BIN, Site

IDENTIFIER = "com.velmora.zorv"
NOTE = "the cookie store"

# Sets the cookies a test names and reports what the page sees.
SCRIPT = """
(async () => {
  const command = await nextCommand();
  for (const cookie of command.set) document.cookie = cookie;
  await report(document.cookie.split('; ').filter(Boolean).sort());
  await window.__APPSHELL__.invoke('close_splashscreen');
})();
"""

# Enough cookies with a lifetime that the engine's store grows well past 8 KiB.
MANY = [f"filler{i}={'x' * 300}; max-age=3600; path=/" for i in range(40)]


def garbage(path):
    with open(path, "wb") as f:
        f.write(random.Random(23).randbytes(16 << 10))


def truncated(path):
    size = os.path.getsize(path)
    assert size > 8 << 10, f"the store the client wrote has {size} bytes, too few to cut short"
    os.truncate(path, 8 << 10)


class DamagedStoreTest(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.site.script = SCRIPT
        self.addCleanup(self.site.close)
        self.home = tempfile.mkdtemp(prefix="velmora-data-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.data = os.path.join(self.home, IDENTIFIER)

    def run_client(self, cookies):
        """One run on the test's own data folder: the site sets `cookies`; returns what the page saw and
        the client's standard error."""
        client = Client(BIN, env={"XDG_DATA_HOME": self.home})
        self.addCleanup(client.stop)
        main = client.window("Velmora")
        self.site.send({"set": cookies})
        seen = self.site.next_report()
        wait_for(main.mapped, what="main shown by the hand-off")
        main.close()
        self.assertEqual(client.wait(20), 0)
        return seen, client.stop()

    def test_a_garbage_or_cut_short_store_is_kept_aside_and_a_new_one_keeps_cookies(self):
        for name, damage in (("16 KiB of garbage", garbage), ("cut short at 8 KiB", truncated)):
            with self.subTest(damage=name):
                shutil.rmtree(self.data, ignore_errors=True)
                self.run_client(MANY)
                store = os.path.join(self.data, "cookies.sqlite")
                damage(store)
                with open(store, "rb") as f:
                    damaged = f.read()

                seen, stderr = self.run_client(["kept=1; max-age=3600; path=/"])
                self.assertIn("kept=1", seen)
                self.assertEqual(stderr.count(NOTE), 1, stderr[-4000:])
                self.assertEqual(self.run_client([])[0], ["kept=1"])

                kept = glob.glob(os.path.join(self.data, "cookies.sqlite.damaged-*"))
                self.assertEqual(len(kept), 1, os.listdir(self.data))
                with open(kept[0], "rb") as f:
                    self.assertEqual(f.read(), damaged)
                self.assertTrue(os.path.isfile(store))


if __name__ == "__main__":
    unittest.main()
