"""The client ends cleanly while pages keep it busy.

The client is velmora_e2e, or the executable VELMORA_E2E_BIN names, such as an AddressSanitizer build:
nothing may be reported on its standard error while it quits.
"""
import unittest

from gi.repository import GLib

from harness import Client, faults, wait_for
from loopback_site import BIN, Site
from test_tray import Item, Watcher

# Requests of three modules, none awaited, in bursts until the page goes: window commands wait for the
# main thread from the task pool, the others answer from the pool.
FLOOD = """
(async () => {
  await window.__APPSHELL__.invoke('close_splashscreen');
  const w = window.__APPSHELL__.window.appWindow;
  const burst = () => {
    for (let i = 0; i < 200; i++) {
      w.title().catch(() => {});
      w.innerSize().catch(() => {});
      window.__APPSHELL__.app.getVersion().catch(() => {});
      window.__APPSHELL__.event.emit('flood', { i }).catch(() => {});
    }
  };
  burst();
  report('flooding');
  setInterval(burst, 10);
})();
"""


class ShutdownTest(unittest.TestCase):
    def test_quit_during_a_flood_of_module_requests_ends_with_zero_and_reports_nothing(self):
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                watcher = Watcher()
                site = Site()
                site.script = FLOOD
                client = Client(BIN)
                try:
                    item = Item(*watcher.wait_for_item())
                    self.assertEqual(site.next_report(60), "flooding")
                    # Looked up once the page runs: a slow sanitizer build shows a short-lived window
                    # of the same title while GTK starts.
                    main = client.window("Velmora")
                    wait_for(main.mapped, what="main shown by the hand-off")
                    try:
                        item.click("quit")
                    except GLib.Error:
                        pass  # the process may end before the menu's answer has left it
                    self.assertEqual(client.wait(60), 0)
                    stderr = client.stop()
                    self.assertEqual(faults(stderr), [], stderr[-4000:])
                finally:
                    client.stop()
                    site.close()
                    watcher.close()


if __name__ == "__main__":
    unittest.main()
