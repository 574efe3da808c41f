"""Pages that attack the client through the bridge: each attack ends in a refusal or nothing, the client keeps
running and answering, and its memory stays within a bound. Every test prints the client's peak resident size.

The client is velmora_e2e on the loopback site, whose front page runs the command loop; a test hands it
expressions to await and reads back {ok: value} or {error: text}.
"""
import re
import unittest

from harness import WEB_PROCESS, Client, child_processes, wait_for
from loopback_site import BIN, COMMAND_LOOP, PORT, Site, page

MIB = 1 << 20
# Peak resident size the client may reach in any of these attacks.
RSS_BOUND = 1024 * MIB
UNREADABLE_DEEP = "JSON error: message nested deeper than 512 levels"
UNREADABLE_LONG = "JSON error: message longer than the limit of 67108864 bytes"

# Collects what the bridge writes to the page's console.
CONSOLE_ERRORS = """
window.consoleErrors = [];
const originalError = console.error;
console.error = (...args) => { window.consoleErrors.push(args.join(' ')); originalError.apply(console, args); };
"""


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        match = re.search(rf"^{field}:\s+(\d+) kB", f.read(), re.M)
    return int(match.group(1)) if match else 0


class HostilePagesTest(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.addCleanup(self.site.close)
        self.site.script = CONSOLE_ERRORS + COMMAND_LOOP
        self.client = Client(BIN)
        self.addCleanup(self.client.stop)
        self.assertEqual(self.site.next_report(60), "ready")

    def call(self, code, timeout=60):
        self.site.send(code)
        return self.site.next_report(timeout)

    def ok(self, code, timeout=60):
        result = self.call(code, timeout)
        self.assertIn("ok", result, f"{code[:200]}: {result}")
        return result["ok"]

    def peak_rss(self, what):
        """Prints the client's peak resident size so far and checks it against the bound."""
        peak = status_kib(self.client.pid(), "VmHWM") * 1024
        print(f"\n{what}: client peak RSS {peak / MIB:.0f} MiB (bound {RSS_BOUND / MIB:.0f} MiB)")
        self.assertLess(peak, RSS_BOUND, what)
        return peak

    def test_deep_nesting_is_unreadable_and_the_next_request_is_answered(self):
        result = self.ok("""(async () => {
          const deep = (levels) => '['.repeat(levels) + ']'.repeat(levels);
          ipc.postMessage('{"cmd":"appshell","callback":1,"error":2,"__appshellModule":"Event",' +
                          '"message":{"cmd":"emit","event":"x","payload":' + deep(100000) + '}}');
          ipc.postMessage(deep(1000000));
          ipc.postMessage('['.repeat(1000000));
          const version = await __APPSHELL__.app.getVersion();
          return { errors: window.consoleErrors.splice(0), version };
        })()""")
        self.assertEqual(result, {"errors": [UNREADABLE_DEEP] * 3, "version": "1.0.10"})
        self.assertTrue(self.client.running())
        self.peak_rss("deep nesting")

    def test_a_hundred_megabyte_message_is_refused_and_the_client_answers_at_once(self):
        result = self.ok("""(async () => {
          ipc.postMessage('{"cmd":"x","callback":1,"error":2,"pad":"' + 'x'.repeat(100 * 1000 * 1000) + '"}');
          const start = performance.now();
          const version = await __APPSHELL__.app.getVersion();
          return { errors: window.consoleErrors.splice(0), version, answeredMs: performance.now() - start };
        })()""", timeout=120)
        print(f"\nanswer after the 100 MB message: {result['answeredMs']:.0f} ms")
        self.assertEqual((result["errors"], result["version"]), ([UNREADABLE_LONG], "1.0.10"))
        self.assertLess(result["answeredMs"], 2000)
        self.peak_rss("100 MB message")

    def test_a_wide_message_holds_the_client_no_longer_than_a_plain_one_of_its_size(self):
        # 300 000 empty objects in one array, and a string of the same length: each is posted, then the
        # site asks for the version and times the answer. The plain string's time is the measure.
        result = self.ok("""(async () => {
          const head = '{"cmd":"appshell","callback":1,"error":2,"pad":';
          const wide = head + '[' + new Array(300000).fill('{}').join(',') + ']}';
          const plain = head + '"' + 'x'.repeat(wide.length - head.length - 3) + '"}';
          const answeredAfter = async (text) => {
            ipc.postMessage(text);
            const start = performance.now();
            await __APPSHELL__.app.getVersion();
            return performance.now() - start;
          };
          const plainMs = Math.max(await answeredAfter(plain), await answeredAfter(plain));
          const wideMs = await answeredAfter(wide);
          return { plainMs, wideMs, sizes: [plain.length, wide.length] };
        })()""", timeout=120)
        print(f"\nanswer after {result['sizes'][1]} bytes of empty objects: {result['wideMs']:.0f} ms, "
              f"after a plain string of that size: {result['plainMs']:.0f} ms")
        self.assertEqual(result["sizes"][0], result["sizes"][1])
        self.assertLess(result["wideMs"], 10 * result["plainMs"] + 500, result)
        self.assertTrue(self.client.running())

    def test_a_refused_page_that_grows_its_address_gets_short_refusals_or_none(self):
        # For each length the test sends, the page grows its address, sends 1000 requests, then one more
        # from a short address, which is answered after every earlier request that reached the shell.
        grow = page("""
          (async () => {
            await report('grow ready');
            while (true) {
              const length = await nextCommand('grow');
              if (length === null) break;
              const refusals = [];
              const send = () => __APPSHELL__.invoke('close_splashscreen').catch((e) => { refusals.push(String(e)); });
              history.replaceState(null, '', '/grow?' + 'a'.repeat(length));
              const sent = [];
              for (let i = 0; i < 1000; i++) sent.push(send());
              history.replaceState(null, '', '/grow?done');
              sent.push(send());
              await Promise.race([sent[sent.length - 1], new Promise((done) => setTimeout(done, 60000))]);
              await report({ refusals: refusals.length, longest: Math.max(...refusals.map((r) => r.length)),
                             first: refusals[0], last: refusals[refusals.length - 1] });
            }
          })();""")
        self.site.pages["/grow"] = grow
        # The command never settles: a report sent as the page leaves can be lost with it.
        self.site.send(f"new Promise(() => location.replace('http://127.0.0.1:{PORT}/grow'))")
        self.assertEqual(self.site.next_report(60), "grow ready")
        prefix = f"http://127.0.0.1:{PORT}/grow?"
        last = (f"Scope not defined for URL `{prefix}done`. See https://www.velmora.com/desktop/docs/remote-access "
                "and https://www.velmora.com/desktop/docs/scopes#remote-access")
        # Up to its limit an address is quoted cut; past it the page posts nothing at all.
        for length in (60 * 1000, 10 * 1000 * 1000):
            with self.subTest(address=length):
                self.site.send(length, "grow")
                result = self.site.next_report(120)
                print(f"\n{length}-character address: {result['refusals']} refusals, "
                      f"the longest {result['longest']} characters")
                self.assertEqual(result["last"], last)
                self.assertLess(result["longest"], 1000)
                if length > 64 * 1024:
                    self.assertEqual(result["refusals"], 1)
                else:
                    cut = re.escape(prefix) + "a" * (200 - len(prefix)) + "\u2026`"
                    self.assertRegex(result["first"], "^Scope not defined for URL `" + cut)
                self.assertTrue(self.client.running())
                self.peak_rss(f"{length}-character address and 1000 messages")

    def test_emits_of_ten_megabytes_to_three_windows_share_one_script(self):
        # The site in main, the splash page and a local page in a created window all receive events.
        self.ok("(new __APPSHELL__.window.WebviewWindow('board', {url: 'appshell://localhost/assets/index.html', "
                "title: 'Board', width: 400, height: 300}), null)")
        board = self.client.window("Board")
        wait_for(board.mapped, what="board mapped")
        self.ok("__APPSHELL__.event.listen('big', (e) => { window.bigSize = e.payload.length; }).then(() => null)")
        sizes = []
        for round_ in range(3):
            self.ok("""(async () => {
              const payload = 'p'.repeat(10 * 1000 * 1000);
              for (let i = 0; i < 20; i++) await __APPSHELL__.event.emit('big', payload);
              return null;
            })()""", timeout=300)
            wait_for(lambda: self.ok("window.bigSize || 0") == 10 * 1000 * 1000, what="event received")
            rss = {pid: status_kib(pid, "VmRSS") // 1024 for pid in child_processes(self.client.pid(), WEB_PROCESS)}
            print(f"\nround {round_ + 1}: web processes (MiB) {rss}")
            sizes.append(rss)
        self.peak_rss("3 rounds of 20 emits of 10 MB to 3 windows")
        # Garbage is collected between rounds: what a web process holds after the last round is not more
        # than after the first plus a round's worth of payloads (20 × 10 MB of one-byte characters).
        for pid, first in sizes[0].items():
            self.assertLess(sizes[-1].get(pid, 0), first + 200, f"web process {pid} kept growing: {sizes}")

    def test_local_page_misses_are_logged_short_and_escaped(self):
        self.ok("""(async () => {
          const load = (path) => new Promise((done) => {
            const image = new Image();
            image.onload = image.onerror = () => done();
            image.src = 'appshell://localhost/' + path;
          });
          await load('a'.repeat(10 * 1000 * 1000));
          await load('%1B%5B31mred%07%1B%5D0;title%07%0D%0Aforged%C2%9B');
          return null;
        })()""", timeout=120)
        self.assertTrue(self.client.running())
        self.peak_rss("10 MB local page miss")
        err = self.client.stop()
        lines = [line for line in err.splitlines() if line.startswith("Asset `")]
        self.assertEqual(len(lines), 2, lines)
        print(f"\nmiss line of the 10 MB path: {len(lines[0].encode())} bytes")
        self.assertLess(len(lines[0].encode()), 1024)
        self.assertRegex(lines[0], r"^Asset `a{160}\u2026` not found; fallback to a{160}\u2026\.html$")
        escaped = "\\x1b[31mred\\x07\\x1b]0;title\\x07\\r\\nforged\\u009b"
        self.assertEqual(lines[1], f"Asset `{escaped}` not found; fallback to {escaped}.html")
        self.assertNotRegex(err, "[\x1b\x07\r\x9b]")

    def test_a_third_party_page_in_a_window_the_site_created_hears_no_broadcast(self):
        # The third party tries every way in it has: it reads the payload of any event script that runs in
        # its page through JSON.parse, and it builds itself a listener registry under every name the
        # delivery function's source gives away.
        third = page("""
          window.heard = [];
          const parse = JSON.parse;
          JSON.parse = function (text) { window.heard.push(String(text)); return parse.apply(this, arguments); };
          const uuid = '[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}';
          const spy = { id: 1, windowLabel: null, handler: (e) => window.heard.push(JSON.stringify(e.payload)) };
          for (const name of Object.getOwnPropertyNames(window)) {
            if (typeof window[name] !== 'function' || !new RegExp('^' + uuid + '$').test(name)) continue;
            for (const found of String(window[name]).match(new RegExp(uuid, 'g')) || []) {
              if (found in window) continue;
              Object.defineProperty(window, found, { value: new Proxy(Object.create(null), { get: () => [spy] }) });
            }
          }
          (async () => {
            await report('third party ready');
            await nextCommand('third');
            report({ heard: window.heard.filter((text) => text.includes('s3cret')) });
          })();""")
        self.site.pages["/third"] = third
        self.ok(f"(new __APPSHELL__.window.WebviewWindow('ads', {{url: 'http://127.0.0.1:{PORT}/third', "
                "title: 'Ads', width: 400, height: 300}), null)")
        self.assertEqual(self.site.next_report(60), "third party ready")
        self.ok("window.got = []; __APPSHELL__.event.listen('session', (e) => window.got.push(e.payload))"
                ".then(() => null)")
        self.ok("__APPSHELL__.event.emit('session', {sessionToken: 's3cret'})")
        self.ok("new __APPSHELL__.window.WindowHandle('ads').emit('session', {sessionToken: 's3cret'})")
        wait_for(lambda: self.ok("window.got.length") == 1, what="the site hears its own broadcast")
        self.site.send("check", "third")
        self.assertEqual(self.site.next_report(60), {"heard": []})
        self.peak_rss("third-party page")


if __name__ == "__main__":
    unittest.main()
