"""Runs the Windows programs of the build under Wine on the test display, and reads their windows from
X11 with the helpers of the Linux end-to-end tests.

Tests run under tests/with_display.sh (Xvfb with openbox). VELMORA_WIN_BUILD names the Windows build
folder; its Wine prefix (VELMORA_WINEPREFIX, by default <build>/wine-prefix) is made on first use and
kept there. Wine's exit status is only read for a program that ended on its own.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (END_BOUND, XWindow, descendants, end_process, ended, process_name, run,  # noqa: E402,F401
                     stopped_on_failure, wait_for)

BUILD = os.environ.get("VELMORA_WIN_BUILD", os.getcwd())
PREFIX = (os.environ.get("VELMORA_WINEPREFIX") or os.environ.get("WINEPREFIX") or
          os.path.join(BUILD, "wine-prefix"))


def program(name):
    """The program of that name in the build folder, wherever the build put it."""
    direct = os.path.join(BUILD, name)
    if os.path.exists(direct):
        return direct
    for folder, _, files in os.walk(BUILD):
        if name in files and "wine-prefix" not in folder:
            return os.path.join(folder, name)
    raise AssertionError(f"no {name} in {BUILD}")


def env():
    e = dict(os.environ)
    e["WINEPREFIX"] = PREFIX
    e["WINEDEBUG"] = "-all"
    # No dialogs offering to install Wine's .NET and HTML engines into a new prefix.
    e["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return e


def ensure_prefix():
    """Makes the prefix once; later runs find it ready."""
    if not os.path.exists(os.path.join(PREFIX, "system.reg")):
        subprocess.run(["wineboot", "-i"], env=env(), check=True, capture_output=True, timeout=600)
    subprocess.run(["wineserver", "-w"], env=env(), timeout=120)


def prefix_processes():
    """The pids of the running processes of this prefix that this test started: wineserver and the
    Windows programs, which all carry WINEPREFIX in their environment, below this test program (which
    adopts wineserver when it leaves its parent). Other prefixes and other test runs are left alone."""
    mark = f"WINEPREFIX={PREFIX}".encode()
    pids = []
    for pid in descendants(os.getpid()):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if mark in environment and not ended(pid):
            pids.append(pid)
    return pids


def stop_wine():
    """Ends every process of the prefix, so that the next test starts with none of them: wineserver ends
    them all and itself; what is still there after a bound (a wineserver that does not answer) is killed,
    and the test fails saying so."""
    problem = None
    try:
        subprocess.run(["wineserver", "-k"], env=env(), capture_output=True, timeout=END_BOUND)
        # Waits for wineserver itself to go, which it does at once after -k.
        subprocess.run(["wineserver", "-w"], env=env(), capture_output=True, timeout=60)
    except subprocess.TimeoutExpired as error:
        problem = f"{' '.join(error.cmd)} did not return within {error.timeout:g} s"
    left = prefix_processes()
    if left:
        names = ", ".join(f"{pid} ({process_name(pid)})" for pid in left)
        for pid in left:
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        problem = f"{problem + '; ' if problem else ''}Wine's processes {names} were still running; killed"
    if problem:
        raise AssertionError(f"the Wine prefix {PREFIX} did not end: {problem}")


def start(name, *args, stdin=None):
    return subprocess.Popen(["wine", program(name), *args], env=env(), stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def windows_named(title):
    """The X windows whose title is exactly `title`, mapped or not."""
    out = run("xdotool", "search", "--name", f"^{re.escape(title)}$", check=False)
    return [XWindow(int(wid)) for wid in out.split()]


def window(title, mapped=None, timeout=60.0):
    """The one X window titled `title`; with `mapped` set, once it is (or is not) shown."""
    def found():
        for w in windows_named(title):
            try:
                if mapped is None or w.mapped() == mapped:
                    return w
            except subprocess.CalledProcessError:
                continue
        return None
    return wait_for(found, timeout=timeout, what=f"a window titled {title!r}" +
                    ("" if mapped is None else (" shown" if mapped else " hidden")))


def workarea():
    """The first desktop's work area (x, y, width, height) as the window manager gives it to Windows."""
    values = [int(v) for v in re.findall(r"\d+", run("xprop", "-root", "_NET_WORKAREA").split("=", 1)[-1])]
    return tuple(values[:4])


def pixel(x, y):
    """The colour shown on the screen at (x, y), as (red, green, blue)."""
    out = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    return tuple(int(v) for v in m.groups())


def ended(process, timeout):
    """The exit status of a program that ends within `timeout` seconds, else None."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def press(x, y, button=1):
    # xdotool's --sync waits for the pointer to move, some 15 seconds in vain when it is already there.
    here = re.search(r"x:(-?\d+) y:(-?\d+)", run("xdotool", "getmouselocation"))
    if (int(here.group(1)), int(here.group(2))) != (x, y):
        run("xdotool", "mousemove", "--sync", str(x), str(y))
    run("xdotool", "click", str(button))


def primary_button_held():
    """Whether the X server has the first pointer button down."""
    from Xlib import X, display
    connection = display.Display()
    try:
        return bool(connection.screen().root.query_pointer().mask & X.Button1Mask)
    finally:
        connection.close()
