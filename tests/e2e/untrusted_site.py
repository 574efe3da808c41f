"""A site whose certificate nothing trusts, for the client built as velmora_e2e_tls.

That client's main window loads https://localhost:PORT/?channel=desktop. The site answers on that port
with a self-signed certificate made for the run. It records when each connection was opened, and every
request that arrived over a connection the client went on with after the handshake.
"""
import os
import socket
import ssl
import subprocess
import tempfile
import threading
import time

PORT = int(os.environ.get("VELMORA_E2E_TLS_PORT", "47216"))
BIN = os.environ.get("VELMORA_E2E_TLS_BIN", "velmora_e2e_tls")
# Connections opened closer together than this belong to one attempt to load the page.
ATTEMPT_GAP_SECONDS = 0.5
HANDSHAKE_TIMEOUT_SECONDS = 5


class UntrustedSite:
    def __init__(self, port=PORT):
        self._folder = tempfile.TemporaryDirectory()
        certificate = os.path.join(self._folder.name, "certificate.pem")
        key = os.path.join(self._folder.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                        "-keyout", key, "-out", certificate], check=True, capture_output=True)
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(certificate, key)
        self._lock = threading.Lock()
        self._opened = []
        self._requests = []
        self._listener = socket.create_server(("127.0.0.1", port))
        self._listener.settimeout(0.2)
        self._closed = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while not self._closed.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self._opened.append(time.monotonic())
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        connection.settimeout(HANDSHAKE_TIMEOUT_SECONDS)
        try:
            with self._context.wrap_socket(connection, server_side=True) as secured:
                request = secured.recv(4096)
                if request:
                    with self._lock:
                        self._requests.append(request.split(b"\r\n", 1)[0].decode(errors="replace"))
                    secured.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n")
        except (ssl.SSLError, OSError):
            pass
        finally:
            connection.close()

    def attempts(self):
        """How many times the client tried to reach the site: its connections, grouped by time."""
        with self._lock:
            opened = list(self._opened)
        return sum(1 for i, at in enumerate(opened) if i == 0 or at - opened[i - 1] > ATTEMPT_GAP_SECONDS)

    def timeline(self):
        """For a failure message: when each connection was opened, in seconds after the first."""
        with self._lock:
            opened = list(self._opened)
        return ", ".join(f"{at - opened[0]:.2f} s" for at in opened) or "no connection"

    def requests(self):
        """The first line of every request that reached the site."""
        with self._lock:
            return list(self._requests)

    def close(self):
        self._closed.set()
        self._listener.close()
        self._thread.join()
        self._folder.cleanup()
