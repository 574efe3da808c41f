"""The client as the desktop sees it: one identity in WM_CLASS and the desktop entry, its themed tray
icon once installed, and a note, not a failure, for each part of a desktop that is missing."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Client, XWindow, close_until, run, tray_icon_name, wait_for

IDENTIFIER = "com.velmora.zorv"
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BUILD_DIR = os.environ.get("VELMORA_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
SCHEMAS = "/usr/share/glib-2.0/schemas"


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


class DesktopTest(unittest.TestCase):
    def temp_dir(self):
        path = tempfile.mkdtemp(prefix="velmora-desktop-")
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        return path

    def start(self, env=None):
        client = Client(env=env)
        self.addCleanup(client.stop)
        splash = client.window("loading")
        wait_for(splash.mapped, what="splash mapped")
        return client

    def installed_share(self):
        """XDG data folder holding what `cmake --install` puts under share/, beside the hicolor theme's
        index that every desktop has."""
        prefix = self.temp_dir()
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True)
        share = os.path.join(prefix, "share")
        shutil.copy("/usr/share/icons/hicolor/index.theme", os.path.join(share, "icons", "hicolor"))
        return share

    def test_window_class_program_and_desktop_entry_agree(self):
        client = self.start()
        entry = desktop_entry(os.path.join(SOURCE_DIR, "config", f"{IDENTIFIER}.desktop"))
        self.assertEqual(entry["StartupWMClass"], IDENTIFIER)
        self.assertEqual(entry["Icon"], IDENTIFIER)
        for title in ("loading", "Velmora"):
            with self.subTest(window=title):
                self.assertEqual(client.window(title).wm_class(), (IDENTIFIER, IDENTIFIER))
        # GDK's hidden group leader, which some task bars read, carries the class too.
        windows = run("xdotool", "search", "--all", "--pid", str(client.pid()), "--name", ".*").split()
        self.assertEqual({XWindow(w).wm_class() for w in windows}, {(IDENTIFIER, IDENTIFIER)})
        self.assertTrue(any(XWindow(w).is_client_leader() for w in windows))

    def test_tray_names_its_themed_icon_only_when_the_theme_has_it(self):
        empty = self.temp_dir()
        for share, expected in ((self.installed_share(), IDENTIFIER), (empty, "")):
            with self.subTest(icon_installed=bool(expected)):
                client = self.start({"XDG_DATA_DIRS": share, "GSETTINGS_SCHEMA_DIR": SCHEMAS})
                self.assertEqual(tray_icon_name(client.pid()), expected)
                noted = f"{IDENTIFIER} is not in the icon theme"
                self.assertEqual(client.stop().count(noted), 0 if expected else 1)

    def test_each_missing_part_of_the_desktop_is_noted_once_and_the_client_runs(self):
        fonts = self.temp_dir()
        with open(os.path.join(fonts, "fonts.conf"), "w") as f:
            f.write(f"<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                    f"<cachedir>{fonts}/cache</cachedir></fontconfig>\n")
        # The icon theme matters only to a host, so the test asks for the icon as a host does, twice.
        cases = [
            ("session bus", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}, False,
             "the tray icon cannot reach the session bus"),
            ("tray host", {}, False, "no StatusNotifierWatcher on the session bus; no XEmbed system tray on the "
             "display either: the tray icon appears when either starts"),
            ("icon theme", {"XDG_DATA_DIRS": self.temp_dir(), "GSETTINGS_SCHEMA_DIR": SCHEMAS}, True,
             "is not in the icon theme"),
            ("CJK font", {"FONTCONFIG_FILE": os.path.join(fonts, "fonts.conf")}, False,
             "no font with Chinese characters is installed"),
        ]
        for missing, env, ask_icon, note in cases:
            with self.subTest(missing=missing):
                client = self.start(env)
                if ask_icon:
                    self.assertEqual([tray_icon_name(client.pid()) for _ in range(2)], ["", ""])
                self.assertTrue(client.running())
                errors = client.stop()
                self.assertEqual(errors.count(note), 1, errors)

    def test_client_outlives_its_session_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: bus.poll() is None and bus.kill())
        client = self.start({"DBUS_SESSION_BUS_ADDRESS": bus.stdout.readline().strip()})
        main = client.window("Velmora")
        bus.terminate()
        bus.wait(10)
        # Still alive and working: closing the splash leaves it running, closing main ends it with 0
        # rather than by the signal a connection that ends its process raises.
        close_until(client.window("loading"), lambda: not client.has_window("loading"), what="splash gone")
        self.assertTrue(client.running())
        close_until(main, lambda: not client.running(), what="the client ended by closing main", direct=True)
        self.assertEqual(client.wait(), 0)
        self.assertEqual(client.stop().count("the session bus has gone"), 1)


if __name__ == "__main__":
    unittest.main()
