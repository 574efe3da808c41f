"""No launch waits for ever on a session bus or a display that accepts connections and never answers."""
import os
import shutil
import socket
import tempfile
import threading
import time
import unittest

from harness import Client

BUS_NOTE = "the session bus does not answer"
DISPLAY_ERROR = "does not answer"
# The client waits 5 s for the bus and 10 s for the display; the rest is a slow machine's start-up.
BOUND = 40.0


class SilentListener:
    """A unix socket that accepts every connection and never sends a byte."""

    def __init__(self, path):
        self.path = path
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.accepted = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.accepted.append(connection)

    def close(self):
        self.server.close()
        for connection in self.accepted:
            connection.close()
        os.unlink(self.path)


def dbus_daemons():
    """The pids of the processes that run or start a session bus."""
    pids = set()
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() in ("dbus-daemon", "dbus-launch"):
                    pids.add(int(entry))
        except (OSError, ValueError):
            continue
    return pids


class LaunchBoundsTest(unittest.TestCase):
    def test_a_silent_session_bus_gives_the_splash_without_single_instance_and_says_so_once(self):
        folder = tempfile.mkdtemp(prefix="velmora-bus-")
        listener = SilentListener(os.path.join(folder, "bus"))
        self.addCleanup(os.rmdir, folder)
        self.addCleanup(listener.close)
        started = time.monotonic()
        client = Client(env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={listener.path}"})
        self.addCleanup(client.stop)
        client.window("loading", timeout=BOUND)
        self.assertLess(time.monotonic() - started, BOUND)
        self.assertTrue(listener.accepted, "the client never tried the bus")
        self.assertEqual(client.stop().count(BUS_NOTE), 1)

    def test_a_silent_display_ends_the_client_with_101_and_says_why(self):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        number = next(n for n in range(473, 600) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        listener = SilentListener(f"/tmp/.X11-unix/X{number}")
        self.addCleanup(listener.close)
        started = time.monotonic()
        client = Client(env={"DISPLAY": f":{number}"})
        self.addCleanup(client.stop)
        self.assertEqual(client.wait(BOUND), 101)
        self.assertLess(time.monotonic() - started, BOUND)
        self.assertTrue(listener.accepted, "the client never tried the display")
        stderr = client.stop()
        self.assertIn(f":{number} {DISPLAY_ERROR}", stderr)

    def test_without_a_session_bus_none_is_started(self):
        runtime = tempfile.mkdtemp(prefix="velmora-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        before = dbus_daemons()
        client = Client(env={"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": runtime})
        self.addCleanup(client.stop)
        client.window("loading", timeout=BOUND)
        client.stop()
        self.assertEqual(dbus_daemons() - before, set())


if __name__ == "__main__":
    unittest.main()
