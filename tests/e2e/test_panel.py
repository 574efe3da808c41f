"""The tray icon in a real panel: Debian's xfce4-panel with its status tray plugin, which hosts
StatusNotifierItems, configured through its own files in a temporary folder. The test reads the host's
list of items, finds the badge's pixels in the panel and clicks them as a user does."""
import contextlib
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from gi.repository import Gio, GLib

from harness import (END_BOUND, Client, badge_red, end_process, run, screen_pixels, stopped_on_failure,
                     tray_icon_name, wait_for)

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
WATCHER = "org.kde.StatusNotifierWatcher"
SCHEMAS = "/usr/share/glib-2.0/schemas"
BUILD_DIR = os.environ.get("VELMORA_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

# One panel along the top of the screen holding only the status tray plugin.
PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="40"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="icon-size" type="int" value="32"/>
    </property>
  </property>
</channel>
"""


# A bus call that has no answer within this many milliseconds fails the test, naming the call.
CALL_BOUND_MS = 5000


def session_call(name, path, interface, method, signature=None, args=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    params = GLib.Variant(signature, args) if signature else None
    try:
        return bus.call_sync(name, path, interface, method, params, None, Gio.DBusCallFlags.NONE, CALL_BOUND_MS,
                             None).unpack()
    except GLib.Error as error:
        raise AssertionError(f"{interface}.{method} of {name} on the session bus failed: {error.message}") from None


def has_owner(name):
    return session_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                        "(s)", (name,))[0]


def registered_items():
    return session_call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get", "(ss)",
                        (WATCHER, "RegisteredStatusNotifierItems"))[0]


class Panel:
    """xfce4-panel and its settings daemon, each in a process group of its own (the panel's with its
    plug-in processes)."""

    def __init__(self, env):
        self.env = env
        self.procs = []
        with stopped_on_failure(self):
            for name, command in (("xfconfd", [XFCONFD]), ("xfce4-panel", ["xfce4-panel"])):
                self.procs.append((name, subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                                          stderr=subprocess.DEVNULL, start_new_session=True)))
            wait_for(lambda: has_owner(WATCHER), what="the panel's StatusNotifierWatcher")
            self.window = wait_for(self.find_window, what="the panel on screen")

    def find_window(self):
        for wid in run("xdotool", "search", "--onlyvisible", "--class", "xfce4-panel", check=False).split():
            info = run("xwininfo", "-id", wid)
            fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
            if int(fields["Width"]) > 100:
                return {key: int(fields[name]) for key, name in (("x", "Absolute upper-left X"),
                        ("y", "Absolute upper-left Y"), ("width", "Width"), ("height", "Height"))}
        return None

    def badge(self):
        """The centre of the badge's red pixels in the panel and their count, or None."""
        g = self.window
        pixels = screen_pixels(g["x"], g["y"], g["width"], g["height"])
        red = [(i % g["width"], i // g["width"]) for i, p in enumerate(pixels) if badge_red(p)]
        if len(red) < 100:
            return None
        return (g["x"] + sum(x for x, _ in red) // len(red), g["y"] + sum(y for _, y in red) // len(red),
                len(red))

    def quit(self):
        """Asks the panel to quit over its own D-Bus interface. xfce4-panel 4.18 quits on SIGTERM from a
        signal handler that calls gtk_main_quit(), which takes the main context's lock: a SIGTERM that lands
        while the panel's main loop holds that lock (the panel at work, as when an item has just left it)
        deadlocks the panel in its own handler for good. Asked over the bus, it quits from its main loop."""
        subprocess.run(["xfce4-panel", "--quit"], env=self.env, check=True, capture_output=True, timeout=END_BOUND)

    def stop(self):
        problems = [end_process(proc, name, group=True, ask=self.quit if name == "xfce4-panel" else None)
                    for name, proc in reversed(self.procs)]
        problems = [p for p in problems if p]
        if problems:
            raise AssertionError("; ".join(problems))
        wait_for(lambda: not has_owner(WATCHER), what="the panel gone from the bus")


def system_icons():
    """The program's icons in the system's hicolor theme, which every desktop here reads."""
    return [path for share in ("/usr/local/share", "/usr/share")
            for path in glob.glob(f"{share}/icons/hicolor/*/apps/com.velmora.zorv.*")]


class PanelTest(unittest.TestCase):
    def temp_dir(self):
        path = tempfile.mkdtemp(prefix="velmora-panel-")
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        return path

    def desktop(self, themed):
        """Environment of a desktop whose panel reads its settings from a temporary folder; with
        `themed`, the program's icons are installed in that desktop's hicolor theme."""
        config = self.temp_dir()
        channels = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels)
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_XML)
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        if themed:
            prefix = self.temp_dir()
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True)
            share = os.path.join(prefix, "share")
            shutil.copy("/usr/share/icons/hicolor/index.theme", os.path.join(share, "icons", "hicolor"))
            env.update(XDG_DATA_DIRS=f"{share}:/usr/share", GSETTINGS_SCHEMA_DIR=SCHEMAS)
        return env

    def test_panel_lists_the_item_shows_its_badge_and_a_click_shows_main(self):
        for themed in (False, True):
            with self.subTest(themed_icon=themed), contextlib.ExitStack() as started:
                if not themed and system_icons():
                    self.skipTest(f"no desktop here lacks the program's icon: the system's theme has {system_icons()[0]} "
                                  "(the package is installed)")
                env = self.desktop(themed)
                panel = Panel(env)
                started.callback(panel.stop)
                client = Client(env=env)
                started.callback(client.stop)
                main = client.window("Velmora")
                # Themed, the host draws the icon it finds by name; otherwise the item's pixels.
                self.assertEqual(tray_icon_name(client.pid()), "com.velmora.zorv" if themed else "")
                item = f"org.kde.StatusNotifierItem-{client.pid()}-1"
                wait_for(lambda: any(entry.startswith(item) for entry in registered_items()),
                         what="our item in the host's list")
                x, y, _ = wait_for(panel.badge, what="the badge drawn in the panel")
                self.assertFalse(main.mapped())
                run("xdotool", "mousemove", str(x), str(y), "click", "1")
                wait_for(main.mapped, what="main shown by a click in the panel")
                run("xdotool", "mousemove", str(x), str(y), "click", "1")
                wait_for(lambda: not main.mapped(), what="main hidden by a second click")


if __name__ == "__main__":
    unittest.main()
