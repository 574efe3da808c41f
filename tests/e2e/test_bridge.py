"""The page bridge seen from the loopback site in the real client's main window.

The site's pages call the shell through window.__APPSHELL__ and report what they got; the effects on the
windows are read from X11. Pointer input goes through the X server with xdotool.
"""
import re
import unittest

from harness import Client, run, wait_for
import loopback_site
from loopback_site import BIN, Site, page

HAND_OFF = "window.__APPSHELL__.invoke('close_splashscreen')"

# Reports the requests the core script sends for page input and keeps them from the shell: the page's
# end of the channel dispatches each text as an event on the document, where the shell's relay listens;
# a capturing listener on the window sees it first and can stop it there.
CAPTURE = """
let capturing = false;
window.addEventListener('__appshell_ipc__', (event) => {
  if (!capturing || event.detail.startsWith('__WEBVIEW_')) return;
  event.stopImmediatePropagation();
  const message = JSON.parse(event.detail);
  delete message.callback;
  delete message.error;
  report(message);
}, true);
"""


class BridgeTest(unittest.TestCase):
    def setUp(self):
        self.site = self.client = None
        self.addCleanup(self.stop)

    def start(self, script, body="", pages=None):
        """Serves a fresh site whose front page runs `script`, and starts the client on it."""
        self.stop()
        self.site = Site()
        self.site.script = script
        self.site.body = body
        self.site.pages.update(pages or {})
        self.client = Client(BIN)
        # Not the splash: a site that hands off as soon as its page runs can close it before a busy
        # machine lets the test see it.
        self.main = self.client.window("Velmora")

    def stop(self):
        """Ends the client and the site, so that the next start() can serve the port again."""
        if self.client:
            self.client.stop()
            self.client = None
        if self.site:
            self.site.close()
            self.site = None

    def gone(self, title):
        return not any(w.title() == title for w in self.client.windows())

    def hand_off(self):
        """Waits for the page's hand-off call, checks its answer and the windows it leaves."""
        self.assertEqual(self.site.next_report(), {"ok": None})
        wait_for(lambda: self.gone("loading"), what="splash gone")
        wait_for(self.main.mapped, what="main mapped")

    def test_close_splashscreen_hands_off_to_main_and_answers_null_each_time(self):
        self.start(f"""
          (async () => {{
            await report(await settle({HAND_OFF}));
            await nextCommand();
            await report(await settle({HAND_OFF}));
          }})();""")
        self.hand_off()
        self.assertEqual(self.main.size_hints().get("minimum"), (1400, 600))
        self.site.send("again")
        self.assertEqual(self.site.next_report(), {"ok": None})
        self.assertTrue(self.main.mapped())
        self.assertTrue(self.client.running())

    def test_site_on_an_unlisted_host_is_refused_with_its_url(self):
        # The same site through 127.0.0.1, a host the remote access list does not name.
        refused = page("""
          (async () => {
            report({ href: location.href,
                     command: await settle(window.__APPSHELL__.invoke('close_splashscreen')),
                     module: await settle(window.__APPSHELL__.app.getVersion()) });
          })();""")
        self.start("location.replace('http://127.0.0.1:' + location.port + '/refused?channel=desktop');",
                   pages={"/refused": refused})
        result = self.site.next_report()
        url = result["href"]
        self.assertEqual(url, f"http://127.0.0.1:{loopback_site.PORT}/refused?channel=desktop")
        for kind in ("command", "module"):
            self.assertRegex(result[kind].get("error", ""),
                             rf"^Scope not defined for URL `{re.escape(url)}`\. See \S+ and \S+$", kind)
        self.assertTrue(self.client.window("loading").mapped())
        self.assertFalse(self.main.mapped())

    def test_site_hands_off_from_addresses_the_engine_keeps_as_written(self):
        # Characters WHATWG addresses keep that RFC 3986 does not allow, an invalid escape, tracking
        # parameters and a second "#", reached by a history entry and by a navigation.
        odd = "q={a}|b^`[c]%zz&utm_source=newsletter&fbclid=IwAR3x#frag#second"
        moves = {
            "history": f"history.replaceState(null, '', '/match/7|{{live}}^`[x]/%zz?{odd}');",
            "location": f"if (!location.search.includes('moved')) location.replace('/?channel=desktop&moved=1&{odd}');",
        }
        for how, move in moves.items():
            with self.subTest(how):
                self.start(f"""
                  {move}
                  if (location.search.includes('q={{a}}')) {{
                    (async () => {{
                      await report(location.href);
                      await report(await settle({HAND_OFF}));
                    }})();
                  }}""")
                self.assertIn("q={a}|b^`[c]%zz", self.site.next_report())
                self.hand_off()

    def test_cross_origin_frame_gets_no_answer(self):
        # The frame sends a command the shell would refuse at once. Had its text reached the shell, the
        # answer would run in the top page, find no callback there and write the missing-callback warning;
        # the top page's own call, sent after the frame's, is answered after it.
        frame = page("""
          let posted = null;
          document.addEventListener('__appshell_ipc__', (event) => { posted = posted || event.detail; });
          const settled = (outcome) => () => parent.postMessage({ settled: outcome }, '*');
          window.__APPSHELL__.invoke('nope').then(settled('resolved'), settled('rejected'));
          parent.postMessage({ posted: JSON.parse(posted) }, '*');""")
        self.start("""
          const warnings = [];
          const warn = console.warn;
          console.warn = function (...args) { warnings.push(args.join(' ')); return warn.apply(console, args); };
          const frameOutcomes = [];
          window.addEventListener('message', async (event) => {
            if (!event.data.posted) return frameOutcomes.push(event.data.settled);
            const own = await settle(window.__APPSHELL__.invoke('nope'));
            report({ posted: event.data.posted.cmd, own, warnings, frameOutcomes });
          });
          const frame = document.createElement('iframe');
          frame.src = 'http://127.0.0.1:' + location.port + '/frame';
          document.body.appendChild(frame);""", pages={"/frame": frame})
        self.assertEqual(self.site.next_report(),
                         {"posted": "nope", "own": {"error": "command nope not found"}, "warnings": [],
                          "frameOutcomes": []})

    def test_close_request_is_cancelled_only_by_a_listener_under_the_windows_own_label(self):
        listeners = {
            "main": "window.__APPSHELL__.window.getCurrent().listen",
            None: "window.__APPSHELL__.event.listen",
        }
        for label, listen in listeners.items():
            with self.subTest(label=label):
                self.start(f"""
                  (async () => {{
                    await report(await settle({HAND_OFF}));
                    await {listen}('appshell://close-requested', (event) => report(event));
                    report('listening');
                  }})();""")
                self.hand_off()
                self.assertEqual(self.site.next_report(), "listening")
                self.main.close()
                if label == "main":
                    event = self.site.next_report()
                    self.assertEqual((event["event"], event["windowLabel"], event["payload"]),
                                     ("appshell://close-requested", "main", None))
                    self.assertIsInstance(event["id"], int)
                    self.assertTrue(self.main.mapped())
                    self.assertTrue(self.client.running())
                else:
                    self.assertEqual(self.client.wait(20), 0)

    def test_page_input_sends_shell_and_window_requests(self):
        body = """
          <a id="link" href="https://example.com/match?id=7" target="_blank"
             style="position:absolute;left:100px;top:100px;width:300px;height:60px"><span id="inside">match</span></a>
          <div id="drag" data-appshell-drag-region
               style="position:absolute;left:500px;top:100px;width:300px;height:60px">
            <span id="handle" style="display:inline-block;width:60px;height:30px">grip</span></div>"""
        self.start(CAPTURE + f"""
          (async () => {{
            await report(await settle({HAND_OFF}));
            const boxes = {{}};
            for (const id of ['inside', 'drag', 'handle']) {{
              const box = document.getElementById(id).getBoundingClientRect();
              boxes[id] = [box.left, box.top, box.width, box.height];
            }}
            capturing = true;
            report(boxes);
          }})();""", body)
        self.hand_off()
        boxes = self.site.next_report()
        origin = self.main.geometry()

        def click(element, repeat=1, corner=False):
            left, top, width, height = boxes[element]
            x, y = (left + 2, top + 2) if corner else (left + width - 10, top + height / 2)
            run("xdotool", "mousemove", "--sync", str(int(origin["x"] + x)), str(int(origin["y"] + y)),
                "click", "--repeat", str(repeat), "--delay", "80", "1")

        def request(module, message):
            return {"cmd": "appshell", "__appshellModule": module, "message": message}

        def manage(kind):
            return request("Window", {"cmd": "manage", "data": {"cmd": {"type": kind}}})

        cases = [
            ("a click inside a _blank link opens its address", "inside", 1,
             [request("Shell", {"cmd": "open", "path": "https://example.com/match?id=7"})]),
            # A child of a drag region is not a drag region: the press on it sends nothing, so the next
            # request is the link's.
            ("a press on the drag region's child, then a link click", ("handle", "inside"), 1,
             [request("Shell", {"cmd": "open", "path": "https://example.com/match?id=7"})]),
            ("a double click on the drag region", "drag", 2, [manage("startDragging"), manage("__toggleMaximize")]),
        ]
        for name, elements, repeat, expected in cases:
            with self.subTest(name):
                for element in (elements if isinstance(elements, tuple) else (elements,)):
                    click(element, repeat, corner=element == "handle")
                self.assertEqual([self.site.next_report() for _ in expected], expected)


if __name__ == "__main__":
    unittest.main()
