"""The Windows installer under Wine: a silent install into Program Files with a Start menu entry and an
uninstaller, a start of the installed program, and a silent uninstall that leaves nothing behind but the
user's data folder."""
import glob
import os
import subprocess
import time
import unittest

import wine

IDENTIFIER = "com.velmora.zorv"
# What the reader of a shortcut's ID says where the shell link's property store cannot give one back.
WINE_KEEPS_NO_LINK_PROPERTIES = "IPropertyStore::GetValue: 0x80004001"
# Under Wine the SDK's loader finds no WebView2 runtime; the system's reason follows.
NOT_STARTED = "error while running application: the Microsoft Edge WebView2 Runtime is not installed ("


def unix_path(windows_path):
    return subprocess.run(["winepath", "-u", windows_path], env=wine.env(), capture_output=True, text=True,
                          check=True).stdout.strip()


def expand(variable):
    out = subprocess.run(["wine", "cmd", "/c", "echo", f"%{variable}%"], env=wine.env(), capture_output=True,
                         text=True, check=True).stdout
    return out.strip()


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine.ensure_prefix()

    def setUp(self):
        self.addCleanup(wine.stop_wine)

    def run_wine(self, *args, timeout=300, debug=None):
        env = wine.env()
        if debug:
            env["WINEDEBUG"] = debug
        done = subprocess.run(["wine", *args], env=env, capture_output=True, text=True, timeout=timeout)
        # The installer's children (the uninstaller copies itself to a temporary folder) end with the
        # prefix's processes.
        subprocess.run(["wineserver", "-w"], env=wine.env(), timeout=120)
        return done

    def test_silent_install_start_and_uninstall_leave_only_the_data_folder(self):
        started = time.monotonic()
        setups = glob.glob(os.path.join(wine.BUILD, "velmora-*-setup.exe"))
        self.assertEqual(len(setups), 1, setups)
        program_files = unix_path(expand("ProgramW6432"))
        start_menu = unix_path(expand("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs")
        data = unix_path(expand("LOCALAPPDATA") + "\\" + IDENTIFIER)
        installed = os.path.join(program_files, "Velmora")

        # Wine's notes on its shell's stubs say which of them the installer called.
        setup = self.run_wine(setups[0], "/S", debug="-all,fixme+shell")
        self.assertEqual(setup.returncode, 0, setup.stderr)
        self.assertEqual(sorted(os.listdir(installed)), ["WebView2Loader.dll", "uninstall.exe", "velmora.exe"])
        self.assertTrue(os.path.exists(os.path.join(start_menu, "Velmora.lnk")))
        # The shortcut carries the Application User Model ID the program sets for itself, read back
        # through the link's property store. Wine 8's shell link keeps no properties: SetValue and Commit
        # are stubs that answer S_OK and GetValue answers E_NOTIMPL. There the installer is seen to have
        # set a property and committed it, and no more.
        shortcut = expand("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Velmora.lnk"
        app_id = self.run_wine(wine.program("shortcut_app_id.exe"), shortcut)
        if WINE_KEEPS_NO_LINK_PROPERTIES in app_id.stderr:
            self.assertIn("propertystore_SetValue", setup.stderr)
            self.assertIn("propertystore_Commit", setup.stderr)
        else:
            self.assertEqual((app_id.returncode, app_id.stdout.strip()), (0, IDENTIFIER), app_id.stderr)

        # The installed program starts from Program Files, makes the user's data folder and, without its
        # WebView2 runtime under Wine, stops with its one line.
        product = self.run_wine(os.path.join(installed, "velmora.exe"))
        self.assertEqual(product.returncode, 101)
        self.assertTrue(product.stderr.strip().splitlines()[-1].startswith(NOT_STARTED), product.stderr)
        self.assertTrue(os.path.isdir(data))
        marker = os.path.join(data, "kept.txt")
        with open(marker, "w") as f:
            f.write("the user's own data\n")

        self.assertEqual(self.run_wine(os.path.join(installed, "uninstall.exe"), "/S").returncode, 0)
        wine.wait_for(lambda: not os.path.exists(installed), timeout=60, what="the program's folder removed")
        self.assertFalse(os.path.exists(os.path.join(start_menu, "Velmora.lnk")))
        key = subprocess.run(["wine", "reg", "query",
                              f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{IDENTIFIER}"],
                             env=wine.env(), capture_output=True, text=True)
        self.assertNotEqual(key.returncode, 0, key.stdout)
        self.assertTrue(os.path.exists(marker))
        print(f"installer checks under Wine: {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    unittest.main()
