"""Browser keys and mouse buttons in the main window: reload, find in page, print, zoom, back and forward.

The client is velmora_e2e on the loopback site. Keys and buttons reach the display through xdotool (XTEST),
as a user's do. Each load of the site's page takes commands on a channel of its own, so that a command sent
after a navigation reaches the page now shown and never one the window has left. The find bar's match count
is read through the accessibility bus, as a screen reader reads it.
"""
import time
import unittest

from harness import Client, faults, run, wait_for
from loopback_site import BIN, Site

# The keys and buttons the tests send, and what each does; printed with the results.
KEY_TABLE = (
    ("ctrl+r, F5", "reload"),
    ("ctrl+shift+r, shift+F5", "reload without the cache"),
    ("ctrl+f", "open the find bar"),
    ("Return, F3 (find bar)", "next match"),
    ("shift+Return, shift+F3 (find bar)", "previous match"),
    ("Escape (find bar)", "close the find bar"),
    ("ctrl+p", "print dialog"),
    ("ctrl+equal, ctrl+plus, ctrl+KP_Add, ctrl+wheel up", "zoom in"),
    ("ctrl+minus, ctrl+KP_Subtract, ctrl+wheel down", "zoom out"),
    ("ctrl+0", "zoom 100 %"),
    ("alt+Left, mouse button 8", "back"),
    ("alt+Right, mouse button 9", "forward"),
    ("F12, ctrl+shift+i, ctrl+shift+c", "nothing: developer tools are off"),
)

# Each load, and each return to the page from the back-forward cache, reports the channel it listens on,
# then runs what the test sends there. It records the keys it
# saw (as "ctrl+shift+r"), the buttons of its mousedown events and its print events, and keeps (calls
# preventDefault on) the keys listed in window.kept.
PAGE_SCRIPT = """
(() => {
  window.seen = { keys: [], buttons: [], print: [] };
  window.kept = [];
  const name = (e) => [e.ctrlKey && 'ctrl', e.shiftKey && 'shift', e.altKey && 'alt', e.key].filter(Boolean).join('+');
  addEventListener('keydown', (e) => {
    seen.keys.push(name(e));
    if (kept.includes(name(e))) e.preventDefault();
  }, true);
  addEventListener('mousedown', (e) => seen.buttons.push(e.button), true);
  addEventListener('beforeprint', () => seen.print.push('beforeprint'));
  addEventListener('afterprint', () => seen.print.push('afterprint'));
  const listen = async () => {
    const channel = Math.random().toString(36).slice(2);
    await report({ ready: channel, href: location.href });
    while (true) {
      let code;
      try {
        code = await nextCommand(channel);
      } catch (error) {
        break;  // the page was left while it waited
      }
      if (code === null) break;
      let result;
      try {
        const value = await (0, eval)(code);
        result = { ok: value === undefined ? null : value };
      } catch (error) {
        result = { error: String(error && error.message || error) };
      }
      await report(result);
    }
  };
  // A page the window comes back to from its back-forward cache listens anew.
  addEventListener('pageshow', (e) => { if (e.persisted) listen(); });
  listen();
})();
"""

# A link over the top left of the page, where the pointer goes for the mouse's back and forward buttons, and
# three matches of "goal" below it.
BODY = """
<a id="link" href="/?followed=1"
   style="position: fixed; left: 0; top: 0; width: 400px; height: 300px; background: #ccd;">a link</a>
<p id="text" style="margin-top: 340px; font-size: 20px;">goal one, goal two, goal three</p>
"""

# What GTK's print dialog writes where no system bus runs: the test display's lack, not the client's fault.
NO_SYSTEM_BUS = "Couldn't connect to D-Bus system bus"

# Where in the paragraph the current match (the page's selection) starts.
MATCH_AT = "(() => { const s = getSelection(); return s.toString().toLowerCase() === 'goal' ? s.anchorOffset : null; })()"
MATCH_OFFSETS = [0, 10, 20]


def find_bar(pid):
    """The find bar's match count as the accessibility bus gives it, or None while no find bar shows."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    app = next((a for a in apps if a is not None and a.get_process_id() == pid), None)
    if app is None:
        return None
    # The bar sits in the window beside the web view; the page's own content is not searched.
    todo = [app]
    while todo:
        node = todo.pop()
        if node.get_name() == "Find in page":
            if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                return None
            labels = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            return next((l.get_name() for l in labels if l.get_role() == Atspi.Role.LABEL), None)
        if node.get_role() in (Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME):
            continue
        todo.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
    return None


def is_bypass(headers):
    """Whether a request asked past every cache, as a reload without the cache does."""
    return "no-cache" in headers.get("cache-control", "") or "no-cache" in headers.get("pragma", "")


class MainOnSite(unittest.TestCase):
    """The client with main shown and focused on the site's page; helpers to drive it."""

    def setUp(self):
        self.site = Site()
        self.addCleanup(self.site.close)
        self.site.script = PAGE_SCRIPT
        self.site.body = BODY
        self.client = Client(BIN)
        self.addCleanup(self.client.stop)
        self.next_load(60)
        self.assertEqual(self.call("__APPSHELL__.invoke('close_splashscreen')"), {"ok": None})
        self.main = self.client.window("Velmora")
        wait_for(self.main.mapped, what="main mapped")
        run("xdotool", "windowactivate", "--sync", str(self.main.wid), check=False)
        wait_for(lambda: self.call("document.hasFocus()") == {"ok": True}, what="main focused")

    def next_load(self, timeout=20):
        """Waits for the next load of the site's page; its address."""
        while True:
            report = self.site.next_report(timeout)
            if isinstance(report, dict) and "ready" in report:
                self.channel = report["ready"]
                return report["href"]

    def go(self, path):
        """Loads another page of the site in main; its address. The answer to the command may come before
        the load's report or not at all, and is passed over."""
        self.site.send(f"setTimeout(() => location.assign('{path}'), 0), null", channel=self.channel)
        return self.next_load()

    def call(self, code):
        self.site.send(code, channel=self.channel)
        return self.site.next_report(30)

    def ok(self, code):
        result = self.call(code)
        self.assertIn("ok", result, f"{code}: {result}")
        return result["ok"]

    def key(self, *keys):
        run("xdotool", "key", "--delay", "50", *keys)

    def page_loads(self):
        return [headers for path, headers in self.site.headers if path.split("?")[0] == "/"]

    def assert_nothing_happens(self, keys, seen):
        """Sends the keys; the page sees them as `seen` and no load starts."""
        loads = len(self.page_loads())
        self.key(*keys)
        wait_for(lambda: self.ok("seen.keys").count(seen) > 0, what=f"the page seeing {seen}")
        # A reload would start at once; a second gives it time to show.
        time.sleep(1)
        self.assertEqual(len(self.page_loads()), loads, f"{keys} loaded the page")

    def print_dialogs(self):
        return [w for w in self.client.windows() if w.title() not in ("Velmora", "loading") and w.mapped()]

    def describe_dialogs(self):
        return [(w.title(), w.window_type(), w.geometry()) for w in self.print_dialogs()]



class BrowserKeysTest(MainOnSite):
    @classmethod
    def setUpClass(cls):
        width = max(len(keys) for keys, _ in KEY_TABLE)
        print("\nbrowser keys:\n" + "\n".join(f"  {keys:<{width}}  {action}" for keys, action in KEY_TABLE), flush=True)

    def test_reload_keys_load_the_page_again_with_and_without_the_cache(self):
        for keys, bypass in (("ctrl+r", False), ("F5", False), ("ctrl+shift+r", True), ("shift+F5", True)):
            with self.subTest(keys=keys):
                loads = len(self.page_loads())
                self.key(keys)
                self.next_load()
                headers = self.page_loads()[loads]
                print(f"\n{keys}: cache-control {headers.get('cache-control')!r}, pragma {headers.get('pragma')!r}",
                      flush=True)
                self.assertEqual(is_bypass(headers), bypass, headers)

    def test_find_bar_counts_matches_and_steps_through_them(self):
        self.assertIsNone(find_bar(self.client.pid()))
        self.key("ctrl+f")
        wait_for(lambda: find_bar(self.client.pid()) is not None, what="the find bar")
        run("xdotool", "type", "--delay", "50", "goal")
        wait_for(lambda: find_bar(self.client.pid()) == "3", what="3 matches counted")
        wait_for(lambda: self.ok(MATCH_AT) == MATCH_OFFSETS[0], what="the first match selected")
        for keys, match in (("Return", 1), ("F3", 2), ("shift+F3", 1), ("shift+Return", 0), ("shift+Return", 2)):
            with self.subTest(keys=keys):
                self.key(keys)
                wait_for(lambda: self.ok(MATCH_AT) == MATCH_OFFSETS[match], what=f"match {match} after {keys}")
        run("xdotool", "type", "--delay", "50", "x")
        wait_for(lambda: find_bar(self.client.pid()) == "0", what="no match for goalx")
        self.key("Escape")
        wait_for(lambda: find_bar(self.client.pid()) is None, what="the find bar closed")
        # The keyboard is the page's again.
        self.key("k")
        wait_for(lambda: "k" in self.ok("seen.keys"), what="the page hearing keys again")

    def zoom(self):
        return self.ok("[innerWidth, devicePixelRatio, visualViewport.scale]")

    def test_zoom_keys_and_wheel_zoom_the_page_and_keep_it_across_navigations(self):
        width, ratio, scale = self.zoom()
        print(f"\nat 100 %: innerWidth {width}, devicePixelRatio {ratio}, visualViewport.scale {scale}", flush=True)
        steps = (
            (("ctrl+equal",), 1.1), (("ctrl+plus",), 1.25), (("ctrl+KP_Add",), 1.5), (("ctrl+minus",), 1.25),
            (("ctrl+KP_Subtract",), 1.1), (("ctrl+0",), 1.0),
        )
        for keys, level in steps:
            with self.subTest(keys=keys):
                self.key(*keys)
                wait_for(lambda: abs(width / self.zoom()[0] - level) < 0.02, what=f"zoom {level} after {keys}")
                print(f"{keys[0]}: {self.zoom()}", flush=True)
        run("xdotool", "mousemove", "--window", str(self.main.wid), "700", "500")
        for button, level in (("4", 1.1), ("5", 1.0)):
            with self.subTest(wheel=button):
                run("xdotool", "keydown", "ctrl", "click", button, "keyup", "ctrl")
                wait_for(lambda: abs(width / self.zoom()[0] - level) < 0.02, what=f"zoom {level} by the wheel")
        self.key("ctrl+equal", "ctrl+equal")
        wait_for(lambda: abs(width / self.zoom()[0] - 1.25) < 0.02, what="zoom 1.25")
        self.assertIn("page=2", self.go("/?page=2"))
        self.assertAlmostEqual(width / self.zoom()[0], 1.25, delta=0.02)

    def test_back_and_forward_keys_and_buttons_move_through_history_and_never_click(self):
        run("xdotool", "mousemove", "--window", str(self.main.wid), "100", "100")
        # With nothing to go back to, the back button does nothing at all: no click on the link under it.
        run("xdotool", "click", "8")
        time.sleep(1)
        self.assertEqual(self.ok("seen.buttons"), [])
        first = self.ok("location.href")
        second = self.go("/?page=2")
        for how, action, address in ((("key", "alt+Left"), "back", first), (("key", "alt+Right"), "forward", second),
                                     (("click", "8"), "back", first), (("click", "9"), "forward", second)):
            with self.subTest(how=how):
                run("xdotool", "mousemove", "--window", str(self.main.wid), "100", "100")
                run("xdotool", *how)
                self.assertEqual(self.next_load(), address, f"{how} went {action}")
        self.assertEqual(self.ok("seen.buttons"), [])
        self.assertFalse(any("followed" in path for path in self.site.requests), self.site.requests)

    def test_a_page_keeps_the_keys_it_handles(self):
        self.ok("kept.push('ctrl+f', 'F5'), null")
        self.assert_nothing_happens(("F5",), "F5")
        self.key("ctrl+f")
        wait_for(lambda: "ctrl+f" in self.ok("seen.keys"), what="the page seeing ctrl+f")
        time.sleep(1)
        self.assertIsNone(find_bar(self.client.pid()))
        # What the page does not keep still acts.
        self.key("ctrl+r")
        self.next_load()

    def test_developer_tools_stay_off(self):
        for keys, seen in (("F12", "F12"), ("ctrl+shift+i", "ctrl+shift+I"), ("ctrl+shift+c", "ctrl+shift+C")):
            with self.subTest(keys=keys):
                self.assert_nothing_happens((keys,), seen)
                self.assertEqual([w.title() for w in self.client.windows()], ["Velmora"])

    def test_print_key_and_page_print_open_one_dialog_and_the_page_hears_its_print_events(self):
        for how in ("key", "page"):
            with self.subTest(how=how):
                if how == "key":
                    self.key("ctrl+p")
                else:
                    self.assertIsNone(self.ok("window.print()"))
                dialog = wait_for(lambda: self.print_dialogs(), what="the print dialog")[0]
                # The bridge answers while the dialog is open.
                self.assertEqual(self.ok("__APPSHELL__.app.getVersion()"), "1.0.10")
                self.assertEqual(self.ok("window.print(), __APPSHELL__.window.appWindow.print()"), None)
                self.key("ctrl+p")
                time.sleep(1)
                self.assertEqual(len(self.print_dialogs()), 1, self.describe_dialogs())
                dialog.close()
                wait_for(lambda: not self.print_dialogs(), what="the print dialog gone")
        self.assertEqual(self.ok("seen.print.slice(0, 2)"), ["beforeprint", "afterprint"])


class BrowserKeyFloodTest(MainOnSite):
    """A page that prints in a loop, or zooms on every frame, and a user who floods keys, never stall the
    bridge nor open more than one print dialog."""

    def test_print_loop_key_flood_and_zoom_every_frame(self):
        self.ok("window.frames_zoomed = 0; (function step() { document.body.style.zoom = 1 + (frames_zoomed++ % 10) / 10;"
                " requestAnimationFrame(step); })(), null")
        started = time.monotonic()
        # Keys as fast as xdotool sends them, while the page zooms itself on every frame.
        run("xdotool", "key", "--delay", "1", *(["ctrl+equal", "ctrl+minus", "Escape", "ctrl+0"] * 50), "k")
        # The bridge answers while the keys are still being taken.
        asked = time.monotonic()
        self.assertEqual(self.ok("__APPSHELL__.app.getVersion()"), "1.0.10")
        answered_in = time.monotonic() - asked
        # The flood is over when the page has the last key, which is its own.
        wait_for(lambda: self.ok("seen.keys.at(-1)") == "k", timeout=120,
                 what=f"the last key of the flood (seen {self.ok('seen.keys.slice(-8)')})")
        flooded = time.monotonic() - started
        self.assertEqual(self.ok("for (let i = 0; i < 100000; i++) document.body.dispatchEvent("
                                 "new KeyboardEvent('keydown', {key: 'F5', bubbles: true})); "
                                 "__APPSHELL__.app.getVersion()"), "1.0.10")
        dialogs = []
        self.assertEqual(self.ok("for (let i = 0; i < 500; i++) window.print(); __APPSHELL__.app.getVersion()"),
                         "1.0.10")
        wait_for(self.print_dialogs, what="the print dialog")
        dialogs.append(len(self.print_dialogs()))
        self.assertEqual(self.ok("for (let i = 0; i < 500; i++) window.print(); __APPSHELL__.app.getVersion()"),
                         "1.0.10")
        time.sleep(1)
        dialogs.append(len(self.print_dialogs()))
        print(f"\nkey flood, print loop and zoom on every frame: answered in {answered_in:.1f} s during the flood, "
              f"201 keys taken in {flooded:.1f} s, all done after {time.monotonic() - started:.1f} s, "
              f"{self.ok('frames_zoomed')} frames zoomed, print dialogs seen {dialogs}", flush=True)
        self.assertEqual(dialogs, [1, 1])
        self.assertGreater(self.ok("frames_zoomed"), 0)
        for dialog in self.print_dialogs():
            dialog.close()
        wait_for(lambda: not self.print_dialogs(), what="the print dialog gone")
        self.assertEqual(self.ok("__APPSHELL__.app.getVersion()"), "1.0.10")
        stderr = self.client.stop()
        # GTK's print dialog looks for printers on the system bus, which the test machine does not run.
        found = [line for line in faults(stderr) if NO_SYSTEM_BUS not in line]
        self.assertEqual(found, [], stderr[-4000:])


if __name__ == "__main__":
    unittest.main()
