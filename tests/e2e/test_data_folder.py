"""A data folder that cannot keep the signed-in session, or a disk nearly full, is said once on standard error."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Client, wait_for

IDENTIFIER = "com.velmora.zorv"
UNWRITABLE_NOTE = "the signed-in session will not be kept"
LOW_SPACE_NOTE = "stored data (the signed-in session) may be lost"


class DataFolderTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="velmora-home-")
        os.chmod(self.home, 0o755)
        self.addCleanup(shutil.rmtree, self.home, True)

    def run_until_splash(self, env, prefix=()):
        """Starts the client (no site answers: it stays at its splash), then ends it; returns its standard
        error."""
        client = Client(env=env, prefix=prefix)
        self.addCleanup(client.stop)
        client.window("loading", timeout=60)
        self.assertTrue(client.running())
        return client.stop()

    def test_a_data_folder_that_cannot_be_written_is_said_once_and_the_client_runs_on(self):
        a_file = os.path.join(self.home, "file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        data_is_a_file = os.path.join(self.home, "data")
        os.makedirs(data_is_a_file)
        with open(os.path.join(data_is_a_file, IDENTIFIER), "w") as f:
            f.write("not a folder")
        cases = [
            ("XDG_DATA_HOME is a file", {"XDG_DATA_HOME": a_file}, ()),
            ("the data folder is a file", {"XDG_DATA_HOME": data_is_a_file}, ()),
        ]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            # An unprivileged user whose home and data folders belong to root, as after `sudo` made them.
            root_owned = os.path.join(self.home, "root-owned")
            os.makedirs(os.path.join(root_owned, "data"), mode=0o755)
            os.makedirs(os.path.join(root_owned, "cache"), mode=0o777)
            cases.append(("a folder of root's, as nobody",
                          {"HOME": root_owned, "XDG_DATA_HOME": os.path.join(root_owned, "data"),
                           "XDG_CACHE_HOME": os.path.join(root_owned, "cache"), "XDG_RUNTIME_DIR": None,
                           "DBUS_SESSION_BUS_ADDRESS": None},
                          ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--")))
        for name, env, prefix in cases:
            with self.subTest(case=name):
                stderr = self.run_until_splash(env, prefix)
                self.assertEqual(stderr.count(UNWRITABLE_NOTE), 1, stderr[-4000:])

    def test_a_writable_data_folder_is_not_mentioned(self):
        stderr = self.run_until_splash({"XDG_DATA_HOME": self.home})
        self.assertNotIn(UNWRITABLE_NOTE, stderr)
        self.assertNotIn(LOW_SPACE_NOTE, stderr)
        left = [n for n in os.listdir(os.path.join(self.home, IDENTIFIER)) if n.startswith(".velmora-write-check")]
        self.assertEqual(left, [])

    def test_a_nearly_full_data_disk_is_said_once(self):
        mount_point = os.path.join(self.home, "small")
        os.makedirs(mount_point)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", mount_point],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a 2 MiB tmpfs here (needs root): {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "--lazy", mount_point], check=False)
        stderr = self.run_until_splash({"XDG_DATA_HOME": mount_point})
        self.assertEqual(stderr.count(LOW_SPACE_NOTE), 1, stderr[-4000:])
        self.assertNotIn(UNWRITABLE_NOTE, stderr)


if __name__ == "__main__":
    unittest.main()
