"""The Windows installer under Wine: per user by default and per machine on request, an upgrade that
keeps the mode and the folder, the uninstall entry Apps & features shows, the WebView2 runtime's
bootstrapper fetched, checked and run where no runtime is installed, a start of the installed program,
and an uninstall that leaves the user's data folder unless asked to remove it.

Installers of other versions are built by the test from the same script, with the arguments the build
gives makensis (installer/makensis.json in the build folder)."""
import glob
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import wine

IDENTIFIER = "com.velmora.zorv"
SITE = "https://www.velmora.com"
PROGRAM_FILES = ["WebView2Loader.dll", "uninstall.exe", "velmora.exe"]
UNINSTALL_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{IDENTIFIER}"
ROOTS = {"user": "HKCU", "machine": "HKLM"}
# What the reader of a shortcut's ID says where the shell link's property store cannot give one back.
WINE_KEEPS_NO_LINK_PROPERTIES = "IPropertyStore::GetValue: 0x80004001"
# Under Wine the SDK's loader finds no WebView2 runtime; the system's reason follows.
NOT_STARTED = "error while running application: the Microsoft Edge WebView2 Runtime is not installed ("
# The installer's documented exit codes (installer/velmora.nsi).
EXIT_NEWER_INSTALLED = 5
EXIT_ALREADY_RUNNING = 6
EXIT_CLIENT_RUNNING = 7
EXIT_NOT_WRITTEN = 4
EXIT_NO_RUNTIME = 8
# Where Windows' EdgeUpdate keeps the WebView2 runtime's version, and the version the stand-in
# bootstrapper (tests/win32/stand_in_bootstrapper.cpp) writes there.
RUNTIME_KEY = "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_VERSION = "131.0.2903.70"
# The name the test's bootstrapper certificate carries, which the test's installers expect.
PUBLISHER = "Velmora Test Publisher"
# Folders the tests install to besides the defaults: one plain, one with Chinese characters and spaces.
CUSTOM_FOLDER = "C:\\Apps\\Velmora"
CHINESE_FOLDER = "C:\\Apps\\维尔莫拉 客户端"


def run(command, environment=None, timeout=300):
    """Runs a command to its end, its output read from files, not pipes: a Windows program it starts
    (the installer starts the client again) keeps what it inherited open long after."""
    with tempfile.TemporaryFile("w+", errors="replace") as out, tempfile.TemporaryFile("w+", errors="replace") as err:
        done = subprocess.run(command, env=environment or env(), stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, done.returncode, out.read(), err.read())


def env():
    e = wine.env()
    # Wine reads its command line and file names in the locale's encoding.
    e["LANG"] = e["LC_ALL"] = "C.UTF-8"
    return e


def windows_path(path):
    return run(["winepath", "-w", path]).stdout.strip()


def unix_path(windows_path):
    """The file of a Windows path in the prefix: C: is drive_c, as wineboot makes every prefix."""
    drive, rest = windows_path.split(":", 1)
    assert drive.upper() == "C", windows_path
    return os.path.join(wine.PREFIX, "drive_c", *[part for part in rest.split("\\") if part])


def expand(variable):
    return run(["wine", "cmd", "/c", "echo", f"%{variable}%"]).stdout.strip()


def registry_values(root):
    """{name: value} of the program's uninstall entry under `root` (HKCU or HKLM, the 64-bit view),
    or None when there is none. DWORDs come back as ints. Read through reg export, whose file is
    UTF-16, where reg query writes the console's code page and loses Chinese characters."""
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "entry.reg")
        done = run(["wine", "reg", "export", f"{root}\\{UNINSTALL_KEY}", windows_path(exported), "/y", "/reg:64"])
        if done.returncode != 0:
            return None
        with open(exported, encoding="utf-16") as f:
            lines = f.read().splitlines()
    values = {}
    for line in lines:
        if not line.startswith('"'):
            continue
        name, value = line.split("=", 1)
        if value.startswith("dword:"):
            values[json.loads(name)] = int(value[len("dword:"):], 16)
        else:
            values[json.loads(name)] = json.loads(value)
    return values


def verify(path, certificate):
    """(whether osslsigncode finds the file's Authenticode signature valid and made by a certificate
    that chains to `certificate`, the signer's common name)."""
    done = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", certificate], capture_output=True,
                          text=True)
    signer = re.search(r"Signer #0:\s*\n\s*Subject: .*?CN=([^/\n]+)", done.stdout)
    return (done.returncode == 0 and "Signature verification: ok" in done.stdout, signer and signer.group(1))


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


class Certificates:
    """A root of the test's own, a code-signing certificate under it for the publisher and one for
    someone else, and one for the publisher that no trusted root vouches for, made with openssl."""

    def __init__(self, folder):
        self.folder = folder
        extensions = os.path.join(folder, "leaf.cnf")
        with open(extensions, "w") as out:
            out.write("[leaf]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
        self.root = self.make_root("root", "Velmora test bootstrapper root")
        stranger = self.make_root("stranger", "A root nobody trusts")
        self.publisher = self.make_leaf("publisher", PUBLISHER, self.root, extensions)
        self.someone_else = self.make_leaf("someone-else", "Someone Else", self.root, extensions)
        self.unvouched = self.make_leaf("unvouched", PUBLISHER, stranger, extensions)
        self.root_der = os.path.join(folder, "root.der")
        openssl("x509", "-in", self.root[0], "-outform", "der", "-out", self.root_der)
        with open(self.root_der, "rb") as f:
            self.root_thumbprint = hashlib.sha1(f.read()).hexdigest().upper()

    def make_root(self, name, subject):
        certificate, key = (os.path.join(self.folder, f"{name}.{kind}") for kind in ("pem", "key"))
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate, "-days", "30",
                "-subj", f"/CN={subject}", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        return certificate, key

    def make_leaf(self, name, subject, issuer, extensions):
        certificate, key, request = (os.path.join(self.folder, f"{name}.{kind}") for kind in ("pem", "key", "csr"))
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
                "-subj", f"/CN={subject}/O={subject}")
        openssl("x509", "-req", "-in", request, "-CA", issuer[0], "-CAkey", issuer[1], "-CAcreateserial",
                "-out", certificate, "-days", "30", "-extfile", extensions, "-extensions", "leaf")
        return certificate, key

    def sign(self, program, signer, out):
        subprocess.run(["osslsigncode", "sign", "-certs", signer[0], "-key", signer[1], "-h", "sha256",
                        "-in", program, "-out", out], check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()


class BootstrapperServer:
    """A loopback web server that serves one body at every address: whole, cut off halfway through the
    length it announces, or not at all (404). Counts the requests it answers."""

    def __init__(self):
        self.body = b""
        self.mode = "whole"
        self.requests = 0
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests += 1
                if owner.mode == "missing":
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(owner.body)))
                self.end_headers()
                self.wfile.write(owner.body if owner.mode == "whole" else owner.body[:len(owner.body) // 2])
                self.close_connection = True

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}/MicrosoftEdgeWebview2Setup.exe"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def serve(self, body, mode="whole"):
        self.body, self.mode, self.requests = body or b"", mode, 0

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def file_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def double_events(record, kind=None):
    """The events the runtime's double recorded, of one kind or all."""
    try:
        with open(record, encoding="utf-8") as lines:
            events = [json.loads(line) for line in lines if line.endswith("\n")]
    except FileNotFoundError:
        return []
    return [e for e in events if kind is None or e["event"] == kind]


class Folders:
    """The Windows folders the installer uses, read from the prefix once."""
    def __init__(self):
        local = expand("LOCALAPPDATA")
        self.user = local + "\\Programs\\Velmora"
        self.machine = expand("ProgramW6432") + "\\Velmora"
        self.data = unix_path(local + "\\" + IDENTIFIER)
        self.log = unix_path(expand("TEMP") + "\\Velmora-setup.log")
        self.menus = {"user": unix_path(expand("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs"),
                      "machine": unix_path(expand("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs")}


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine.ensure_prefix()
        # One wineserver for the whole class, kept in the foreground here until the class ends it, which
        # starts every program faster than a server of its own.
        cls.server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=env(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(wine.BUILD, "installer", "makensis.json")) as f:
            cls.makensis = json.load(f)
        cls.setups = {}
        cls.work = tempfile.mkdtemp(prefix="velmora-installers-")
        built = glob.glob(os.path.join(wine.BUILD, f"velmora-{cls.makensis['version']}-setup.exe"))
        assert len(built) == 1, built
        cls.setups[(cls.makensis["version"], None, ())] = built[0]
        cls.folders = Folders()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        wine.stop_wine()
        cls.server.wait(timeout=60)

    @classmethod
    def setup_of(cls, version, loader=None, defines=()):
        """The installer of `version`: the build's own, or one made from the same script. Another
        version's velmora.exe carries its version in bytes past its end, which Windows does not load,
        so that one version's files are told from another's by their hashes. With `loader`, that file
        is installed as WebView2Loader.dll. `defines` ((name, value) pairs) replace the build's values
        of those makensis symbols."""
        key = (version, loader, tuple(defines))
        if key not in cls.setups:
            arguments = list(cls.makensis["arguments"])
            if version != cls.makensis["version"]:
                program = os.path.join(cls.work, f"velmora-{version}.exe")
                source = next(a for a in arguments if a.startswith("-DPROGRAM=")).split("=", 1)[1]
                shutil.copy(source, program)
                with open(program, "ab") as out:
                    out.write(f"\0velmora {version}\0".encode())
                arguments = [a for a in arguments if not a.startswith("-DPROGRAM=")] + [f"-DPROGRAM={program}"]
            if loader:
                arguments = [a for a in arguments if not a.startswith("-DLOADER=")] + [f"-DLOADER={loader}"]
            for name, value in defines:
                arguments = [a for a in arguments if not a.startswith(f"-D{name}=")] + [f"-D{name}={value}"]
            out = os.path.join(cls.work, f"velmora-{version}-{len(cls.setups)}-setup.exe")
            subprocess.run([cls.makensis["makensis"], *arguments, f"-DVERSION={version}", f"-DOUTFILE={out}",
                            cls.makensis["script"]], check=True, capture_output=True)
            cls.setups[key] = out
        return cls.setups[key]

    def setUp(self):
        self.clean()
        self.addCleanup(self.clean)

    def clean(self):
        """No install, uninstall entry, data folder or log left from an earlier case."""
        keys = [f"reg delete {root}\\{UNINSTALL_KEY} /f /reg:64" for root in ROOTS.values()]
        run(["wine", "cmd", "/c", " & ".join(keys)])
        for folder in (self.folders.user, self.folders.machine, "C:\\Apps"):
            shutil.rmtree(unix_path(folder), ignore_errors=True)
        for menu in self.folders.menus.values():
            link = os.path.join(menu, "Velmora.lnk")
            if os.path.isdir(link):
                shutil.rmtree(link)
            elif os.path.lexists(link):
                os.remove(link)
        shutil.rmtree(self.folders.data, ignore_errors=True)
        if os.path.exists(self.folders.log):
            os.remove(self.folders.log)
        # The WebView2 runtime counts as installed unless a test says otherwise.
        self.set_runtime(RUNTIME_VERSION)

    def set_runtime(self, version):
        """Writes the runtime's version where EdgeUpdate keeps it for this user, or removes it (None)."""
        if version is None:
            command = f"reg delete {RUNTIME_KEY} /f /reg:64"
        else:
            command = f"reg add {RUNTIME_KEY} /v pv /t REG_SZ /d {version} /f /reg:64"
        run(["wine", "cmd", "/c", command])

    def runtime_version(self):
        done = run(["wine", "reg", "query", RUNTIME_KEY, "/v", "pv", "/reg:64"])
        found = re.search(r"pv\s+REG_SZ\s+(\S+)", done.stdout)
        return found and found.group(1)

    def run_wine(self, *args, timeout=300, debug=None):
        e = env()
        if debug:
            e["WINEDEBUG"] = debug
        return run(["wine", *args], e, timeout)

    def run_line(self, program, *switches, debug=None):
        """Runs the Windows program `program` with `switches` on an unquoted command line, as typed at a
        command prompt: makensis's /D= is read only so."""
        line = " ".join([f'"{program}"', *switches])
        return self.run_wine(wine.program("command_line.exe"), line, debug=debug)

    def install(self, *switches, version=None, debug=None, loader=None, environment=None, defines=()):
        setup = windows_path(self.setup_of(version or self.makensis["version"], loader, defines))
        line = " ".join([f'"{setup}"', "/S", *switches])
        e = env()
        e.update(environment or {})
        if debug:
            e["WINEDEBUG"] = debug
        return run(["wine", wine.program("command_line.exe"), line], e)

    def outcome(self, done):
        """What to show of a run of the installer or uninstaller that failed: its log, and what its
        launcher and Wine printed (a launcher that could not start it says so there, with the error)."""
        printed = "\n".join(done.stderr.splitlines()[-40:])
        return f"exit {done.returncode}; log:\n{self.log()}\nprinted:\n{printed}"

    def log(self):
        if not os.path.exists(self.folders.log):
            return ""
        with open(self.folders.log, encoding="utf-16") as f:
            return f.read()

    def uninstall(self, mode, *switches):
        """Runs the uninstall entry's QuietUninstallString, as a deployment tool does: it returns once the
        program's files, its shortcut and its entry are gone. Only the uninstaller's own file, which
        Windows does not let a running program delete, goes a moment later, with the folder."""
        entry = registry_values(ROOTS[mode])
        folder = entry["InstallLocation"]
        # _?= is last on the line, as /D= is: other switches go before it.
        quiet, _, kept_in = entry["QuietUninstallString"].partition(" _?=")
        line = " ".join([quiet, *switches] + ([f"_?={kept_in}"] if kept_in else []))
        done = self.run_wine(wine.program("command_line.exe"), line)
        self.assertEqual(done.returncode, 0, self.outcome(done))
        place = unix_path(folder)
        self.assertEqual(os.listdir(place) if os.path.exists(place) else [], [] if not os.path.exists(place)
                         else [name for name in os.listdir(place) if name == "uninstall.exe"])
        self.assertIsNone(registry_values(ROOTS[mode]))
        wine.wait_for(lambda: not os.path.exists(place), timeout=60, what="the uninstaller's own file removed")

    def assert_installed(self, mode, folder, version):
        """The program's files in `folder`, its uninstall entry under the mode's root and nowhere else,
        the Start menu entry of the mode's users, naming what Apps & features shows."""
        place = unix_path(folder)
        self.assertEqual(sorted(os.listdir(place)), PROGRAM_FILES)
        other = "machine" if mode == "user" else "user"
        self.assertIsNone(registry_values(ROOTS[other]))
        self.assertFalse(os.path.exists(os.path.join(self.folders.menus[other], "Velmora.lnk")))
        self.assertTrue(os.path.isfile(os.path.join(self.folders.menus[mode], "Velmora.lnk")))
        values = registry_values(ROOTS[mode])
        size_kb = sum(os.path.getsize(os.path.join(place, name)) for name in PROGRAM_FILES) // 1024
        self.assertLessEqual(abs(values.pop("EstimatedSize") - size_kb), len(PROGRAM_FILES), size_kb)
        self.assertEqual(values, {
            "DisplayName": "Velmora", "DisplayVersion": version, "Publisher": "Velmora",
            "DisplayIcon": folder + "\\velmora.exe", "InstallLocation": folder, "URLInfoAbout": SITE,
            "HelpLink": SITE, "UninstallString": f'"{folder}\\uninstall.exe"',
            "QuietUninstallString": f'"{folder}\\uninstall.exe" /S _?={folder}', "NoModify": 1, "NoRepair": 1})

    def assert_nothing_installed(self):
        for root in ROOTS.values():
            self.assertIsNone(registry_values(root), root)
        for menu in self.folders.menus.values():
            self.assertFalse(os.path.exists(os.path.join(menu, "Velmora.lnk")), menu)

    def test_per_user_by_default_and_per_machine_on_request(self):
        f = self.folders
        cases = [
            ((), "user", f.user),
            (("/CURRENTUSER",), "user", f.user),
            (("/ALLUSERS",), "machine", f.machine),
            ((f"/D={CUSTOM_FOLDER}",), "user", CUSTOM_FOLDER),
            (("/ALLUSERS", f"/D={CHINESE_FOLDER}"), "machine", CHINESE_FOLDER),
        ]
        for switches, mode, folder in cases:
            with self.subTest(switches=switches):
                self.clean()
                setup = self.install(*switches)
                self.assertEqual(setup.returncode, 0, self.outcome(setup))
                self.assert_installed(mode, folder, self.makensis["version"])
                self.uninstall(mode)
                self.assert_nothing_installed()

    def test_upgrade_keeps_the_mode_and_the_folder(self):
        f = self.folders
        cases = [
            ((), "user", f.user),
            ((f"/D={CUSTOM_FOLDER}",), "user", CUSTOM_FOLDER),
            ((f"/D={CHINESE_FOLDER}",), "user", CHINESE_FOLDER),
            (("/ALLUSERS",), "machine", f.machine),
            (("/ALLUSERS", f"/D={CUSTOM_FOLDER}"), "machine", CUSTOM_FOLDER),
        ]
        for switches, mode, folder in cases:
            with self.subTest(switches=switches):
                self.clean()
                self.assertEqual(self.install(*switches, version="1.0.9").returncode, 0, self.log())
                upgrade = self.install()
                self.assertEqual(upgrade.returncode, 0, self.outcome(upgrade))
                self.assert_installed(mode, folder, self.makensis["version"])
                # One copy: nothing went to the defaults of either mode beside the chosen folder.
                for default in (f.user, f.machine):
                    if default != folder:
                        self.assertFalse(os.path.exists(unix_path(default)), default)
                self.uninstall(mode)
                self.assert_nothing_installed()

    def hashes(self, folder):
        """{name: SHA-256} of the program's folder. Each version's installer writes an uninstaller of
        its own version, so the hashes tell one version's install from another's."""
        place = unix_path(folder)
        return {name: file_hash(os.path.join(place, name)) for name in sorted(os.listdir(place))}

    def test_versions_in_order_an_older_one_refused_the_same_one_repaired(self):
        newest = self.makensis["version"]
        folder = self.folders.user
        # installed, then run, its exit code, the version on disk after it
        cases = [
            ("1.0.9", newest, 0, newest),
            ("1.0.11", newest, EXIT_NEWER_INSTALLED, "1.0.11"),
            (newest, "1.0.9", EXIT_NEWER_INSTALLED, newest),
            (newest, newest, 0, newest),
        ]
        for installed, run, code, after in cases:
            with self.subTest(installed=installed, run=run):
                self.clean()
                self.assertEqual(self.install(version=installed).returncode, 0, self.log())
                before = self.hashes(folder)
                if installed == run:
                    # A repair puts back what is missing.
                    os.remove(os.path.join(unix_path(folder), "WebView2Loader.dll"))
                setup = self.install(version=run)
                self.assertEqual(setup.returncode, code, self.log())
                self.assert_installed("user", folder, after)
                if after == installed:
                    self.assertEqual(self.hashes(folder), before)
                else:
                    self.assertNotEqual(self.hashes(folder)["uninstall.exe"], before["uninstall.exe"])
                if code == EXIT_NEWER_INSTALLED:
                    self.assertIn(f"Velmora {installed} is installed, which is newer than {run}", self.log())

    def test_a_second_installer_while_one_runs_ends_at_once(self):
        first = subprocess.Popen(["wine", self.setup_of(self.makensis["version"])], env=env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(first.kill)
        wine.window("Velmora Setup", mapped=True)
        second = self.install()
        self.assertEqual(second.returncode, EXIT_ALREADY_RUNNING, self.log())
        self.assertIn("Another Velmora installer is running", self.log())
        self.assert_nothing_installed()
        self.assertFalse(os.path.exists(unix_path(self.folders.user)))

    def start_client(self, folder, record):
        """The installed velmora.exe, started as the Start menu starts it, with the runtime's double as
        its loader recording into `record`; returns once both its web views are made."""
        environment = {"VELMORA_WEBVIEW2_DOUBLE_LOG": windows_path(record),
                       "VELMORA_WEBVIEW2_DOUBLE_COMMANDS": windows_path(record + ".commands")}
        open(record + ".commands", "w").close()
        client = subprocess.Popen(["wine", unix_path(folder + "\\velmora.exe")], env=dict(env(), **environment),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: client.poll() is None and client.kill())
        wine.wait_for(lambda: len(double_events(record, "controller")) >= 2, timeout=60, what="both web views made")
        return client, environment

    def test_a_running_client_is_closed_in_order_replaced_and_started_again(self):
        double = os.environ["VELMORA_WEBVIEW2_DOUBLE"]
        newest = self.makensis["version"]
        folder = self.folders.user
        for installed in ("1.0.9", newest):
            with self.subTest(installed=installed):
                self.clean()
                record = os.path.join(self.work, f"double-{installed}.log")
                self.assertEqual(self.install(version=installed, loader=double).returncode, 0, self.log())
                before = self.hashes(folder)
                client, environment = self.start_client(folder, record)
                setup = self.install(loader=double, environment=environment)
                self.assertEqual(setup.returncode, 0, self.outcome(setup))
                # The client ended in order: both web views closed by the program, every object released.
                self.assertEqual(client.wait(timeout=60), 0)
                self.assertEqual(len(double_events(record, "close")), 2, double_events(record))
                self.assertEqual([e["leaked"] for e in double_events(record, "verdict")], [[]])
                # Every file is the new version's.
                self.assert_installed("user", folder, newest)
                self.assertEqual(self.hashes(folder)["WebView2Loader.dll"], file_hash(double))
                self.assertEqual(self.hashes(folder)["velmora.exe"], file_hash(wine.program("velmora.exe")))
                if installed != newest:
                    self.assertNotEqual(self.hashes(folder), before)
                # Started again: a second environment, of the new client, made after the closes.
                wine.wait_for(lambda: len(double_events(record, "controller")) >= 4, timeout=60,
                              what="the client started again")
                # Uninstalled while that one runs: it is ended the same way, and the files are gone on return.
                self.uninstall("user")
                self.assertEqual(len(double_events(record, "close")), 4, double_events(record))
                self.assertEqual([e["leaked"] for e in double_events(record, "verdict")], [[], []])

    def test_a_client_that_cannot_be_closed_fails_the_run_and_leaves_the_install_whole(self):
        folder = self.folders.user
        self.assertEqual(self.install(version="1.0.9").returncode, 0, self.log())
        before = self.hashes(folder)
        for file in ("velmora.exe", "WebView2Loader.dll"):
            with self.subTest(file=file):
                holder = subprocess.Popen(["wine", wine.program("hold_file.exe"), folder + "\\" + file], env=env(),
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                self.addCleanup(lambda: holder.poll() is None and holder.kill())
                self.assertEqual(holder.stdout.readline().strip(), "held")
                for run in (lambda: self.install(), lambda: self.run_line(
                        folder + "\\uninstall.exe", "/S", f"_?={folder}")):
                    done = run()
                    self.assertEqual(done.returncode, EXIT_CLIENT_RUNNING, self.log())
                    self.assertEqual(self.hashes(folder), before)
                    self.assertEqual(registry_values("HKCU")["DisplayVersion"], "1.0.9")
                self.assertIn(f"{file} is in use", self.log())
                holder.stdin.close()
                self.assertEqual(holder.wait(timeout=60), 0)

    def test_every_shipped_file_is_signed_and_a_changed_byte_breaks_the_signature(self):
        certificate = self.makensis["certificate"]
        self.assertTrue(certificate, "the build signs with no certificate")
        self.assertEqual(self.install().returncode, 0, self.log())
        folder = unix_path(self.folders.user)
        ours = {"setup": self.setup_of(self.makensis["version"]),
                "velmora.exe": os.path.join(folder, "velmora.exe"),
                # The uninstaller the installer wrote, as it lies in the program's folder.
                "uninstall.exe": os.path.join(folder, "uninstall.exe"),
                # The helper the installer carries and runs for the WebView2 runtime, as the build made it.
                "velmora-runtime-setup.exe": wine.program("velmora-runtime-setup.exe")}
        for name, path in ours.items():
            with self.subTest(name):
                self.assertEqual(verify(path, certificate), (True, "Velmora test signing, not for release"))
                changed = os.path.join(self.work, "changed-" + os.path.basename(path))
                data = bytearray(open(path, "rb").read())
                # A byte of the program's code, well inside what the signature covers.
                data[len(data) // 3] ^= 0x01
                with open(changed, "wb") as out:
                    out.write(data)
                self.assertFalse(verify(changed, certificate)[0])
        # The SDK's loader keeps Microsoft's signature, its digest intact; Microsoft's root is not among
        # Debian's certificates, so its chain is not followed here.
        loader = os.path.join(folder, "WebView2Loader.dll")
        out = subprocess.run(["osslsigncode", "verify", "-in", loader], capture_output=True, text=True).stdout
        current = re.search(r"Current message digest\s*:\s*(\w+)", out).group(1)
        calculated = re.search(r"Calculated message digest\s*:\s*(\w+)", out).group(1)
        self.assertEqual(current, calculated)
        self.assertIn("O=Microsoft Corporation/CN=Microsoft Corporation", out)

    def language(self, name):
        """The environment of a Windows display language. Wine takes it from the locale, which glibc reads
        from LOCPATH when the system has not made it: each is made from Debian's locale sources into the
        test's own folder."""
        locales = os.path.join(self.work, "locales")
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(locales, f"{name}.UTF-8")],
                       check=True, capture_output=True)
        return {"LOCPATH": locales, "LANG": f"{name}.UTF-8", "LC_ALL": f"{name}.UTF-8"}

    def test_pages_and_messages_in_the_users_display_language(self):
        # locale, the installer window's title, what the log says of the install
        cases = [("zh_CN", "Velmora 安装", "已安装到"), ("en_US", "Velmora Setup", "Installed in"),
                 ("de_DE", "Velmora Setup", "Installed in")]
        for name, title, installed in cases:
            with self.subTest(name):
                self.clean()
                language = self.language(name)
                self.assertEqual(self.install(environment=language).returncode, 0, self.log())
                self.assertIn(installed, self.log())
                shown = subprocess.Popen(["wine", self.setup_of(self.makensis["version"])], env=dict(env(), **language),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    wine.window(title, mapped=True)
                finally:
                    shown.kill()
                    shown.wait(timeout=60)

    def test_bad_input_ends_with_a_message_and_a_non_zero_code_leaving_the_old_install_whole(self):
        folder = self.folders.user
        place = unix_path(folder)

        def folder_is_a_file():
            os.makedirs(unix_path("C:\\Apps"), exist_ok=True)
            with open(unix_path(CUSTOM_FOLDER), "w") as out:
                out.write("a file where the folder should be\n")
            return self.install(f"/D={CUSTOM_FOLDER}")

        def tampered_installer():
            tampered = os.path.join(self.work, "tampered-setup.exe")
            data = bytearray(open(self.setup_of(self.makensis["version"]), "rb").read())
            # A byte of the compressed payload, which the installer's own check covers.
            data[len(data) * 2 // 3] ^= 0x01
            with open(tampered, "wb") as out:
                out.write(data)
            return self.run_line(windows_path(tampered), "/S")

        # what goes wrong, the exit code it ends with (None: any but 0), the line the log has
        cases = [(folder_is_a_file, EXIT_NOT_WRITTEN, f"the folder {CUSTOM_FOLDER} cannot be made"),
                 (tampered_installer, None, None)]
        for wrong, code, line in cases:
            with self.subTest(wrong.__name__):
                self.clean()
                self.assertEqual(self.install(version="1.0.9").returncode, 0, self.log())
                before = self.hashes(folder)
                done = wrong()
                if code is None:
                    self.assertNotEqual(done.returncode, 0, self.log())
                else:
                    self.assertEqual(done.returncode, code, self.log())
                if line:
                    self.assertIn(line, self.log())
                self.assertEqual(self.hashes(folder), before)
                self.assertEqual(registry_values("HKCU")["DisplayVersion"], "1.0.9")
                self.assertTrue(os.path.isfile(os.path.join(place, "velmora.exe")))

    def bootstrapper_setup(self):
        """A loopback server for the bootstrapper, an installer that fetches it from there and expects the
        test publisher's signature, the test's root trusted for as long as the test runs, and the
        stand-in bootstrapper signed each way the cases need: {case: body}."""
        folder = os.path.join(self.work, "bootstrapper")
        os.makedirs(folder, exist_ok=True)
        certificates = Certificates(folder)
        trusted = self.run_wine(wine.program("root_certificate.exe"), windows_path(certificates.root_der))
        self.assertEqual(trusted.returncode, 0, trusted.stderr)
        self.addCleanup(run, ["wine", "reg", "delete", "HKCU\\Software\\Microsoft\\SystemCertificates\\Root"
                              f"\\Certificates\\{certificates.root_thumbprint}", "/f"])
        stand_in = wine.program("stand_in_bootstrapper.exe")
        bodies = {"publisher": certificates.sign(stand_in, certificates.publisher, os.path.join(folder, "good.exe")),
                  "someone else": certificates.sign(stand_in, certificates.someone_else, os.path.join(folder, "other.exe")),
                  "an unvouched publisher": certificates.sign(stand_in, certificates.unvouched,
                                                              os.path.join(folder, "unvouched.exe"))}
        with open(stand_in, "rb") as f:
            bodies["nobody"] = f.read()
        changed = bytearray(bodies["publisher"])
        # A byte of the program's code, well inside what the signature covers.
        changed[len(changed) // 3] ^= 0x01
        bodies["a changed byte"] = bytes(changed)
        server = BootstrapperServer()
        self.addCleanup(server.close)
        defines = (("BOOTSTRAPPER_URL", server.address), ("BOOTSTRAPPER_SIGNER", PUBLISHER))
        return server, bodies, defines

    def test_a_missing_runtime_comes_only_from_a_bootstrapper_its_publisher_signed(self):
        server, bodies, defines = self.bootstrapper_setup()
        record = os.path.join(self.work, "bootstrapper-runs.txt")
        record_env = {"VELMORA_BOOTSTRAPPER_RECORD": windows_path(record)}

        def runs():
            if not os.path.exists(record):
                return []
            with open(record, encoding="utf-16-le") as f:
                return f.read().splitlines()

        # what is served, how, what the stand-in is told, the exit code, what the log says
        cases = [
            ("publisher", "whole", {}, 0, f"Installed the Microsoft Edge WebView2 Runtime {RUNTIME_VERSION}."),
            ("someone else", "whole", {}, EXIT_NO_RUNTIME, f"signed by Someone Else, not by {PUBLISHER}"),
            ("nobody", "whole", {}, EXIT_NO_RUNTIME, "WinVerifyTrust: No Signature found in file. (0x800B0100)"),
            ("a changed byte", "whole", {}, EXIT_NO_RUNTIME, "WinVerifyTrust: (0x80096010)"),
            ("an unvouched publisher", "whole", {}, EXIT_NO_RUNTIME, "CertVerifyCertificateChainPolicy: (0x800B010A)"),
            ("publisher", "cut", {}, EXIT_NO_RUNTIME, "of %d bytes" % (len(bodies["publisher"]))),
            ("publisher", "missing", {}, EXIT_NO_RUNTIME, "the server answered with status 404"),
            ("publisher", "whole", {"VELMORA_BOOTSTRAPPER_EXIT": "1603"}, EXIT_NO_RUNTIME,
             "the bootstrapper ended with code 1603"),
        ]
        for signed_by, mode, told, code, line in cases:
            with self.subTest(signed_by=signed_by, served=mode, told=told):
                self.clean()
                self.set_runtime(None)
                server.serve(bodies[signed_by], mode)
                if os.path.exists(record):
                    os.remove(record)
                done = self.install(defines=defines, environment=dict(record_env, **told))
                self.assertEqual(done.returncode, code, self.log())
                self.assertIn(line, self.log())
                self.assertEqual(server.requests, 1)
                ran = signed_by == "publisher" and mode == "whole"
                # The bootstrapper ran, once and silently, only where its signature held.
                self.assertEqual(len(runs()), 1 if ran else 0, runs())
                if ran:
                    self.assertTrue(runs()[0].endswith('MicrosoftEdgeWebview2Setup.exe" /silent /install'), runs())
                if code == 0:
                    self.assertEqual(self.runtime_version(), RUNTIME_VERSION)
                    self.assert_installed("user", self.folders.user, self.makensis["version"])
                else:
                    self.assertIsNone(self.runtime_version())
                    self.assert_nothing_installed()
                    self.assertFalse(os.path.exists(unix_path(self.folders.user)))
                    self.assertIn("could not be installed", self.log())

        with self.subTest("the failure in the user's language"):
            self.clean()
            self.set_runtime(None)
            server.serve(bodies["someone else"])
            done = self.install(defines=defines, environment=self.language("zh_CN"))
            self.assertEqual(done.returncode, EXIT_NO_RUNTIME, self.log())
            self.assertIn("Velmora 需要 Microsoft Edge WebView2 Runtime，但它没有安装，也无法安装", self.log())

        with self.subTest("a runtime already installed"):
            self.clean()
            server.serve(bodies["publisher"])
            self.assertEqual(self.install(defines=defines).returncode, 0, self.log())
            self.assertEqual(server.requests, 0)
            self.assertIn(f"The Microsoft Edge WebView2 Runtime {RUNTIME_VERSION} is installed.", self.log())

        with self.subTest("an upgrade without the runtime keeps the old install whole"):
            self.clean()
            self.assertEqual(self.install(version="1.0.9").returncode, 0, self.log())
            before = self.hashes(self.folders.user)
            self.set_runtime(None)
            server.serve(bodies["someone else"])
            self.assertEqual(self.install(defines=defines).returncode, EXIT_NO_RUNTIME, self.log())
            self.assertEqual(self.hashes(self.folders.user), before)
            self.assertEqual(registry_values("HKCU")["DisplayVersion"], "1.0.9")

    def test_uninstall_keeps_the_users_data_unless_asked(self):
        for switches, kept in (((), True), (("/REMOVEDATA",), False)):
            with self.subTest(switches=switches):
                self.clean()
                self.assertEqual(self.install().returncode, 0, self.log())
                os.makedirs(self.folders.data, exist_ok=True)
                marker = os.path.join(self.folders.data, "kept.txt")
                with open(marker, "w") as out:
                    out.write("the user's own data\n")
                self.uninstall("user", *switches)
                self.assert_nothing_installed()
                self.assertEqual(os.path.exists(marker), kept)
                self.assertEqual(os.path.exists(self.folders.data), kept)

    def test_a_shortcut_that_cannot_be_written_is_a_warning_not_a_failure(self):
        # A folder of the shortcut's name is in the Start menu's way.
        os.makedirs(os.path.join(self.folders.menus["user"], "Velmora.lnk"))
        setup = self.install()
        self.assertEqual(setup.returncode, 0, self.outcome(setup))
        self.assertEqual(sorted(os.listdir(unix_path(self.folders.user))), PROGRAM_FILES)
        self.assertIn("Warning: the Start menu shortcut", self.log())
        self.assertIsNotNone(registry_values("HKCU"))

    def test_installed_program_starts_and_its_shortcut_names_its_id(self):
        started = time.monotonic()
        # Wine's notes on its shell's stubs say which of them the installer called.
        setup = self.install(debug="-all,fixme+shell")
        self.assertEqual(setup.returncode, 0, self.outcome(setup))
        self.assertNotIn("Warning", self.log())
        # The shortcut carries the Application User Model ID the program sets for itself, read back
        # through the link's property store. Wine 8's shell link keeps no properties: SetValue and Commit
        # are stubs that answer S_OK and GetValue answers E_NOTIMPL. There the installer is seen to have
        # set a property and committed it, and no more.
        shortcut = expand("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Velmora.lnk"
        app_id = self.run_wine(wine.program("shortcut_app_id.exe"), shortcut)
        if WINE_KEEPS_NO_LINK_PROPERTIES in app_id.stderr:
            self.assertIn("propertystore_SetValue", setup.stderr)
            self.assertIn("propertystore_Commit", setup.stderr)
        else:
            self.assertEqual((app_id.returncode, app_id.stdout.strip()), (0, IDENTIFIER), app_id.stderr)

        # The installed program starts from its folder, makes the user's data folder and, without its
        # WebView2 runtime under Wine (the version the test wrote for the installer taken away), stops
        # with its one line.
        self.set_runtime(None)
        product = self.run_wine(unix_path(self.folders.user + "\\velmora.exe"))
        self.assertEqual(product.returncode, 101)
        self.assertTrue(product.stderr.strip().splitlines()[-1].startswith(NOT_STARTED), product.stderr)
        self.assertTrue(os.path.isdir(self.folders.data))
        print(f"installer checks under Wine: {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    unittest.main()
