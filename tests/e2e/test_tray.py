"""The tray icon over the private session bus: a test watcher records the item, and the test clicks it.

The item and its menu are read and driven over D-Bus exactly as a panel would; the effects are read
from X11 (the main window's map state and _NET_ACTIVE_WINDOW) and from the process's exit status.
"""
import os
import unittest

from gi.repository import Gio, GLib

from harness import WEB_PROCESS, Client, active_window, child_processes, close_until, ended, run, wait_for
from loopback_site import BIN as E2E_BIN, Site

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
ID_PROPERTY = "x-velmora-id"
WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>"""


def pump():
    """Runs whatever the default main context has ready: the test watcher's incoming calls."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(name, path, interface, method, signature=None, args=None):
    params = GLib.Variant(signature, args) if signature else None
    return bus().call_sync(name, path, interface, method, params, None, Gio.DBusCallFlags.NONE, -1, None).unpack()


def name_owner_pid(name):
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", "(s)", (name,))[0]


def has_owner(name):
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "(s)",
                (name,))[0]


class Watcher:
    """A StatusNotifierWatcher on a connection of its own, so that closing it makes the name vanish."""

    def __init__(self):
        address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.conn = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.registered = []  # (sender, service) in arrival order
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.conn.register_object(WATCHER_PATH, interface, self._on_call, self._on_get, None)
        reply = self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", GLib.Variant("(su)", (WATCHER_NAME, 4)), None,
                                    Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        assert reply == 1, "the test watcher could not own its name"

    def _on_call(self, conn, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            self.registered.append((sender, params.unpack()[0]))
        invocation.return_value(None)

    def _on_get(self, conn, sender, path, interface, prop):
        values = {"RegisteredStatusNotifierItems": GLib.Variant("as", [s for _, s in self.registered]),
                  "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                  "ProtocolVersion": GLib.Variant("i", 0)}
        return values[prop]

    def wait_for_item(self, count=1):
        """The (bus name, object path) of the item registered `count`-th, as hosts resolve it."""
        def arrived():
            pump()
            return len(self.registered) >= count
        wait_for(arrived, what="item registration")
        sender, service = self.registered[count - 1]
        return (sender, service) if service.startswith("/") else (service, ITEM_PATH)

    def close(self):
        if not self.conn.is_closed():
            self.conn.close_sync(None)


class Item:
    """The client's tray item and its menu, driven as a panel does."""

    def __init__(self, name, path):
        self.name, self.path = name, path
        self.menu_path = self.prop("Menu")

    def prop(self, prop):
        return call(self.name, self.path, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                    (ITEM_INTERFACE, prop))[0]

    def method(self, method, signature="(ii)", args=(0, 0)):
        return call(self.name, self.path, ITEM_INTERFACE, method, signature, args)

    def layout(self):
        return call(self.name, self.menu_path, MENU_INTERFACE, "GetLayout", "(iias)", (0, -1, []))[1]

    def menu_ids(self):
        """The native id of each menu entry by its string id."""
        return {props[ID_PROPERTY]: native for native, props, _ in self.layout()[2] if ID_PROPERTY in props}

    def event(self, native_id, event_id="clicked"):
        return call(self.name, self.menu_path, MENU_INTERFACE, "Event", "(isvu)",
                    (native_id, event_id, GLib.Variant("i", 0), 0))

    def click(self, string_id):
        self.event(self.menu_ids()[string_id])

    def fence(self):
        """Returns once the client has handled every call sent before it: calls are handled in order."""
        self.prop("Id")


class TrayTest(unittest.TestCase):
    def start(self, watcher=True, binary=None, splash=True):
        """Starts the client; with `splash`, waits for its splash window. A site that hands off as soon as
        its page runs can close the splash before a busy machine lets the test see it."""
        self.watcher = Watcher() if watcher else None
        if self.watcher:
            self.addCleanup(self.watcher.close)
        self.client = Client(binary) if binary else Client()
        self.addCleanup(self.client.stop)
        self.splash = self.client.window("loading") if splash else None
        self.main = self.client.window("Velmora")
        if self.watcher:
            self.item = Item(*self.watcher.wait_for_item())

    def wait_main(self, mapped):
        wait_for(lambda: self.main.mapped() == mapped, what=f"main mapped={mapped}")

    def close_splash(self):
        wait_for(self.splash.mapped, what="splash mapped")
        self.splash.close()
        wait_for(lambda: not any(w.title() == "loading" for w in self.client.windows()), what="splash gone")

    def test_item_and_menu_as_configured(self):
        self.start()
        name, path = self.watcher.wait_for_item()
        self.assertEqual((name, path), (f"org.kde.StatusNotifierItem-{self.client.pid()}-1", ITEM_PATH))
        self.assertEqual(name_owner_pid(name), self.client.pid())
        item = self.item
        self.assertEqual(item.prop("Id"), "com.velmora.zorv")
        self.assertEqual(item.prop("Title"), "Velmora")
        self.assertEqual(item.prop("Status"), "Active")
        self.assertIs(item.prop("ItemIsMenu"), False)
        pixmaps = item.prop("IconPixmap")
        self.assertEqual([(w, h, len(data)) for w, h, data in pixmaps], [(32, 32, 4096)])
        data = pixmaps[0][2]
        # ARGB in network order: alpha comes first. The badge is round, so its corner is transparent and
        # its centre opaque.
        centre = (16 * 32 + 16) * 4
        self.assertEqual(data[0], 0)
        self.assertEqual(data[centre], 255)

        root = item.layout()
        entries = []
        for _, props, children in root[2]:
            self.assertEqual(children, [])
            self.assertTrue(props.get("enabled", True))
            self.assertTrue(props.get("visible", True))
            self.assertNotIn("toggle-type", props)
            self.assertNotIn("shortcut", props)
            if props.get("type") == "separator":
                entries.append("separator")
            else:
                entries.append((props[ID_PROPERTY], props["label"]))
        self.assertEqual(entries, [("hide", "隐藏"), ("show", "显示"), "separator", ("quit", "退出")])

    def test_activate_toggles_main_and_focuses_it_when_shown(self):
        self.start()
        self.assertFalse(self.main.mapped())
        self.item.method("Activate")
        self.wait_main(True)
        wait_for(lambda: active_window() == self.main.wid, what="main focused")
        self.item.method("Activate")
        self.wait_main(False)
        self.assertTrue(self.splash.mapped())
        self.assertTrue(self.client.running())

    def test_menu_show_and_hide_are_idempotent(self):
        self.start()
        for clicks, mapped in [(["show"], True), (["show", "show"], True), (["hide"], False),
                               (["hide", "hide"], False), (["hide", "show"], True), (["show", "hide"], False)]:
            with self.subTest(clicks=clicks):
                for string_id in clicks:
                    self.item.click(string_id)
                self.item.fence()
                self.wait_main(mapped)
        self.assertTrue(self.client.running())

    def test_right_middle_and_wheel_leave_main_as_it_is(self):
        self.start()
        for shown in (False, True):
            if shown:
                self.item.click("show")
                self.wait_main(True)
            for method, signature, args in [("ContextMenu", "(ii)", (5, 5)), ("SecondaryActivate", "(ii)", (5, 5)),
                                            ("Scroll", "(is)", (120, "vertical"))]:
                with self.subTest(method=method, shown=shown):
                    self.item.method(method, signature, args)
                    self.item.fence()
                    self.assertEqual(self.main.mapped(), shown)
        self.assertTrue(self.client.running())

    def test_quit_with_splash_gone_ends_with_zero_and_icon_goes(self):
        self.start()
        name = self.item.name
        self.item.click("show")
        self.wait_main(True)
        self.close_splash()
        self.assertTrue(self.client.running())
        self.quit()
        wait_for(lambda: not has_owner(name), what="tray item gone from the bus")

    def quit(self):
        try:
            self.item.click("quit")
        except GLib.Error:
            pass  # the process may end before the menu's answer has left it
        self.assertEqual(self.client.wait(20), 0)

    def test_quit_with_splash_up_and_the_site_unreachable_ends_with_zero(self):
        # This client's site is not reachable from the test machine: the splash stays up.
        self.start()
        wait_for(self.splash.mapped, what="splash mapped")
        self.quit()

    def test_with_main_gone_only_quit_acts(self):
        self.start()
        close_until(self.main, lambda: not self.client.has_window("Velmora"), what="main gone", direct=True)
        self.item.method("Activate")
        self.item.click("show")
        self.item.fence()
        self.assertTrue(self.client.running())
        self.assertTrue(self.splash.mapped())
        self.quit()

    def start_on_a_site_that_keeps_main_open(self, then=""):
        """Starts the client on a site whose page keeps main open on a close request and hands off, then
        runs the script `then`; returns once main is shown."""
        site = Site()
        self.addCleanup(site.close)
        site.script = f"""(async () => {{
          await window.__APPSHELL__.window.getCurrent().listen('appshell://close-requested', () => {{}});
          await window.__APPSHELL__.invoke('close_splashscreen');
          await report('listening');
          {then}
        }})();"""
        self.start(binary=E2E_BIN, splash=False)
        self.assertEqual(site.next_report(), "listening")
        wait_for(self.main.mapped, what="main shown by the hand-off")

    def test_quit_ends_with_zero_while_the_site_keeps_main_open_on_close(self):
        self.start_on_a_site_that_keeps_main_open()
        self.main.close()
        self.item.fence()
        self.assertTrue(self.main.mapped())
        self.quit()

    def test_quit_ends_with_zero_while_the_site_hangs_and_its_web_process_follows(self):
        # The page never gives its thread back.
        self.start_on_a_site_that_keeps_main_open(then="for (;;) {}")
        pages = child_processes(self.client.pid(), WEB_PROCESS)
        self.quit()
        # WebKit ends a web process whose client is gone, a hung one after a grace period of its own.
        wait_for(lambda: all(ended(p) for p in pages), timeout=30, what="the hung page's web process ended")

    def test_left_click_and_show_restore_a_minimized_main_and_focus_it(self):
        self.start()
        self.item.method("Activate")
        for action in ("left click", "show"):
            with self.subTest(action=action):
                # Minimized as a user does it, once main is settled on screen with the focus.
                wait_for(lambda: active_window() == self.main.wid, what="main focused")
                run("xdotool", "windowminimize", str(self.main.wid))
                wait_for(lambda: "_NET_WM_STATE_HIDDEN" in self.main.states() and not self.main.mapped(),
                         what="main minimized")
                if action == "left click":
                    self.item.method("Activate")
                else:
                    self.item.click("show")
                wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.main.states() and self.main.mapped(),
                         what="main restored")
                wait_for(lambda: active_window() == self.main.wid, what="main focused")
        # Shown and not minimized, a left click still hides it.
        self.item.method("Activate")
        self.wait_main(False)

    def test_watcher_appearing_after_start_receives_the_item(self):
        self.start(watcher=False)
        item_name = f"org.kde.StatusNotifierItem-{self.client.pid()}-1"
        wait_for(lambda: has_owner(item_name), what="item on the bus")
        watcher = Watcher()
        self.addCleanup(watcher.close)
        self.assertEqual(watcher.wait_for_item(), (item_name, ITEM_PATH))

    def test_watcher_restart_receives_the_item_again_and_clicks_still_work(self):
        self.start()
        first = self.watcher.wait_for_item()
        self.watcher.close()
        wait_for(lambda: not has_owner(WATCHER_NAME), what="watcher gone")
        again = Watcher()
        self.addCleanup(again.close)
        self.assertEqual(again.wait_for_item(), first)
        self.item.method("Activate")
        self.wait_main(True)

    def test_bad_menu_events_change_nothing(self):
        self.start()
        ids = self.item.menu_ids()
        separator = next(native for native, props, _ in self.item.layout()[2] if props.get("type") == "separator")
        unknown = max(ids.values()) + 1000
        for shown in (False, True):
            if shown:
                self.item.click("show")
                self.wait_main(True)
            for native, event_id in [(unknown, "clicked"), (-1, "clicked"), (0, "clicked"), (separator, "clicked"),
                                     (ids["hide" if shown else "show"], "hovered"),
                                     (ids["quit"], "opened"), (ids["quit"], "closed")]:
                with self.subTest(native=native, event=event_id, shown=shown):
                    try:
                        self.item.event(native, event_id)
                    except GLib.Error:
                        pass  # the menu may refuse an id it does not have; that is an answer too
                    self.item.fence()
                    self.assertEqual(self.main.mapped(), shown)
                    self.assertTrue(self.client.running())

    def test_activate_storm_ends_in_the_state_the_last_call_asked_for(self):
        self.start()
        for count, mapped in [(301, True), (200, True), (1, False)]:
            with self.subTest(count=count):
                for _ in range(count):
                    self.item.method("Activate")
                self.item.fence()
                self.wait_main(mapped)
                self.assertTrue(self.client.running())
        self.assertEqual(len(self.client.windows()), 2)


if __name__ == "__main__":
    unittest.main()
