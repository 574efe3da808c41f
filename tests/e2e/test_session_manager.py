"""The end of the desktop session, told by a session manager on the private session bus that speaks the
protocol of org.gnome.SessionManager: the client registers, answers the manager's question, ends in order
when told to, keeping what the site stored, and hears no one but the manager."""
import os
import time
import unittest

from gi.repository import Gio, GLib

from harness import WEBKIT_PROCESS, Client, child_processes, ended, wait_for
from loopback_site import BIN, Site
# The page that writes what the test sends into localStorage, and how long after its write the end comes.
from test_signals import AFTER_WRITE, SCRIPT

MANAGER_NAME = "org.gnome.SessionManager"
MANAGER_PATH = "/org/gnome/SessionManager"
CLIENT_PATH = "/org/gnome/SessionManager/Client"
CLIENT_INTERFACE = "org.gnome.SessionManager.ClientPrivate"
MANAGER_XML = """<node>
<interface name="org.gnome.SessionManager">
  <method name="RegisterClient">
    <arg name="app_id" type="s" direction="in"/><arg name="client_startup_id" type="s" direction="in"/>
    <arg name="client_id" type="o" direction="out"/>
  </method>
  <method name="UnregisterClient"><arg name="client_id" type="o" direction="in"/></method>
</interface>
<interface name="org.gnome.SessionManager.ClientPrivate">
  <method name="EndSessionResponse">
    <arg name="is_ok" type="b" direction="in"/><arg name="reason" type="s" direction="in"/>
  </method>
</interface>
</node>"""

# The identifier the client registers under.
APP_ID = "com.velmora.zorv"


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def connect():
    """A connection of its own to the private session bus."""
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(os.environ["DBUS_SESSION_BUS_ADDRESS"], flags, None, None)


class SessionManager:
    """A session manager as far as its clients see it: registration, and the signals of the session's end."""

    def __init__(self):
        self.conn = connect()
        self.calls = []  # (method, arguments, sender) in arrival order
        self.paths = {}  # the object path of each registered client, by its unique name
        self.node = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML)
        self.conn.register_object(MANAGER_PATH, self.node.interfaces[0], self._on_call, None, None)
        reply = self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", GLib.Variant("(su)", (MANAGER_NAME, 4)), None,
                                    Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        assert reply == 1, "the test session manager could not own its name"

    def _on_call(self, conn, sender, path, interface, method, params, invocation):
        self.calls.append((method, params.unpack(), sender))
        if method != "RegisterClient":
            return invocation.return_value(None)
        # Other programs of the desktop register too (the accessibility bus's launcher does).
        path = self.paths[sender] = f"{CLIENT_PATH}{len(self.paths) + 1}"
        self.conn.register_object(path, self.node.interfaces[1], self._on_call, None, None)
        invocation.return_value(GLib.Variant("(o)", (path,)))

    def wait_for_registration(self, app_id):
        """The unique name the client with `app_id` registered from."""
        def arrived():
            pump()
            return next((sender for method, args, sender in self.calls
                         if method == "RegisterClient" and args[0] == app_id), None)
        return wait_for(arrived, what=f"the registration of {app_id}")

    def wait_for_call(self, method, sender, count=1):
        def arrived():
            pump()
            return len(self.of(method, sender)) >= count
        wait_for(arrived, what=f"{method} from the client")
        return self.of(method, sender)[count - 1]

    def of(self, method, sender):
        return [args for name, args, by in self.calls if name == method and by == sender]

    def tell(self, sender, signal, args=None, conn=None):
        """Sends `signal` to the client registered from `sender`, from the manager or from `conn`."""
        (conn or self.conn).emit_signal(None, self.paths[sender], CLIENT_INTERFACE, signal, args)
        (conn or self.conn).flush_sync(None)

    def close(self):
        if not self.conn.is_closed():
            self.conn.close_sync(None)


class SessionEndTest(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.site.script = SCRIPT
        self.addCleanup(self.site.close)
        self.manager = SessionManager()
        self.addCleanup(self.manager.close)

    def start(self):
        client = Client(BIN)
        self.addCleanup(client.stop)
        return client, client.window("Velmora")

    def test_the_session_end_takes_the_orderly_path_and_keeps_the_last_storage_write(self):
        client, main = self.start()
        me = self.manager.wait_for_registration(APP_ID)

        # The manager's question is answered yes, and the client goes on.
        self.manager.tell(me, "QueryEndSession", GLib.Variant("(u)", (0,)))
        self.assertEqual(self.manager.wait_for_call("EndSessionResponse", me), (True, ""))
        self.manager.tell(me, "CancelEndSession")
        # Another peer on the bus sends the manager's signals: the client does not hear them. The
        # manager's next question, answered after them, shows that they have been read.
        impostor = connect()
        self.addCleanup(impostor.close_sync, None)
        self.manager.tell(me, "EndSession", GLib.Variant("(u)", (0,)), conn=impostor)
        self.manager.tell(me, "Stop", conn=impostor)
        self.manager.tell(me, "QueryEndSession", GLib.Variant("(u)", (0,)))
        self.manager.wait_for_call("EndSessionResponse", me, count=2)
        self.manager.tell(me, "CancelEndSession")
        time.sleep(0.5)
        pump()
        self.assertTrue(client.running(), "a peer other than the manager ended the client")
        self.assertEqual(len(self.manager.of("EndSessionResponse", me)), 2)

        value = f"signed-in-{time.monotonic_ns()}"
        self.site.send({"write": value})
        self.assertEqual(self.site.next_report(), value)
        wait_for(main.mapped, what="main shown by the hand-off")
        helpers = child_processes(client.pid(), WEBKIT_PROCESS)
        self.assertGreaterEqual(len(helpers), 2, "expected the network process and a web process")
        time.sleep(AFTER_WRITE)
        self.manager.tell(me, "EndSession", GLib.Variant("(u)", (0,)))

        def ended_client():
            pump()
            return not client.running()
        wait_for(ended_client, 30, what="the client ended by the session's end")
        self.assertEqual(client.wait(), 0)
        self.manager.wait_for_call("UnregisterClient", me)
        self.assertEqual(self.manager.of("EndSessionResponse", me), [(True, "")] * 3,
                         "the end is answered once the client has ended")
        self.assertEqual(self.manager.of("UnregisterClient", me), [(self.manager.paths[me],)])
        wait_for(lambda: all(ended(p) for p in helpers), what="the client's WebKit processes ended")

        again, _ = self.start()
        self.site.send({"write": None})
        self.assertEqual(self.site.next_report(), value)
        again.stop()


if __name__ == "__main__":
    unittest.main()
