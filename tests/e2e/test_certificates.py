"""An https campus whose certificate nobody trusts: the member is told so, with the reason and the
host, and the client never turns to its plain http fallback instead."""

import functools
import http.server
import json
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from harness import BUILD_DIR, CampusServer, Client, python_with_gi, run, wait_until
from test_accessibility import TREE, accessible_client, nodes

# A build whose default server is https and whose fallback is plain http (tests/CMakeLists.txt).
CERTIFICATE_CLIENT = os.path.join(BUILD_DIR, "tests", "tilewick-certificate-test")
DEFAULT_PORT = 27816
FALLBACK_PORT = 27817

UNTRUSTED_TEXT = "的安全证书无效：证书不是由受信任的机构签发的。连接不安全，已停止载入。"

# Prints the X PRIMARY selection: what the member last selected.
READ_PRIMARY = """
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).wait_for_text() or "", end="")
"""


def make_self_signed_certificate(folder):
    """A certificate for 127.0.0.1 that signs itself, as a server set up without a CA would."""
    certificate = os.path.join(folder, "certificate.pem")
    key = os.path.join(folder, "key.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
        "-keyout", key, "-out", certificate)
    return certificate, key


class _TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, context):
        self.context = context
        self.connections = 0
        self.requests = []
        self.lock = threading.Lock()
        super().__init__(address, _PageHandler)

    def get_request(self):
        connection, address = self.socket.accept()
        connection.settimeout(10)
        with self.lock:
            self.connections += 1
        # The handshake runs in the request's own thread, so a client that gives up on it
        # cannot stall the server.
        return self.context.wrap_socket(connection, server_side=True,
                                        do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # a client that refuses the certificate ends the handshake: expected here


class _PageHandler(http.server.BaseHTTPRequestHandler):

    def setup(self):
        self.request.do_handshake()
        super().setup()

    def do_GET(self):
        with self.server.lock:
            self.server.requests.append(self.path)
        body = b"<!doctype html><title>campus</title><p>campus</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class UntrustedHttpsCampus:
    """A page over https on 127.0.0.1 with a self-signed certificate. It counts the connections
    that reached it and the page requests that got past the handshake."""

    def __init__(self, port=0):
        self.folder = tempfile.mkdtemp(prefix="tilewick-tls-")
        certificate, key = make_self_signed_certificate(self.folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        # A fixed port may still be held for a moment by the previous test's server.
        for attempt in range(10):
            try:
                self.server = _TlsServer(("127.0.0.1", port), context)
                break
            except OSError:
                if attempt == 9:
                    shutil.rmtree(self.folder, ignore_errors=True)
                    raise
                time.sleep(0.5)
        self.port = self.server.server_address[1]
        self.url = "https://127.0.0.1:%d" % self.port
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def connections(self):
        with self.server.lock:
            return self.server.connections

    def requests(self):
        with self.server.lock:
            return list(self.server.requests)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)
        shutil.rmtree(self.folder, ignore_errors=True)


@functools.cache
def gtk_python():
    return python_with_gi()


def primary_selection(script=READ_PRIMARY):
    return subprocess.run([gtk_python(), "-c", script], capture_output=True, text=True,
                          timeout=10).stdout


def error_cover_message(window, address):
    """The error cover's message once it names `address`, read as a member would copy it: the
    message is selectable, and reaching it with the keyboard selects it into PRIMARY. Shift+Tab
    walks the window's focus ring until it gets there."""
    seen = [""]

    def read():
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "shift+Tab")
        time.sleep(0.3)
        seen.append(primary_selection())
        return seen[-1] if seen[-1].endswith("\n当前地址：" + address) else None
    try:
        return wait_until(read, timeout=30, interval=0.2, what="the error cover's message")
    except AssertionError:
        raise AssertionError("no error cover naming %s; selected last: %r"
                             % (address, seen[-1])) from None


def error_cover_message_read_aloud(client, address):
    """The error cover's message once it is on screen naming `address`, as a screen reader
    reads it: it does not depend on what the member selected before."""
    shown = []

    def read():
        text = subprocess.run([python_with_gi(), TREE, "dump", str(client.process.pid)],
                              capture_output=True, text=True, timeout=60).stdout
        tree = json.loads(text or "null")
        shown[:] = [node["name"] for node in nodes(tree) if "showing" in node["states"]
                    and node["role"] == "label"] if tree else []
        return next((name for name in shown if name.endswith("\n当前地址：" + address)), None)
    try:
        return wait_until(read, timeout=30, what="the error cover's message, read aloud")
    except AssertionError:
        raise AssertionError("no error cover naming %s; the labels on screen: %r"
                             % (address, shown)) from None


class CertificateTest(unittest.TestCase):

    def start_https_campus(self, port=0):
        campus = UntrustedHttpsCampus(port)
        self.addCleanup(campus.stop)
        return campus

    def start_client(self, settings, executable=None):
        client = Client(settings=settings, **({"executable": executable} if executable else {}))
        self.addCleanup(client.cleanup)
        return client.start()

    def test_a_saved_https_server_with_an_untrusted_certificate_shows_why(self):
        campus = self.start_https_campus()
        client = self.start_client({"Tilewick.ServerURL": campus.url})
        window = client.window_id()
        wait_until(campus.connections, what="the client to reach the https server")
        message = error_cover_message(window, campus.url + "?room=main")
        self.assertTrue(message.startswith("服务器 127.0.0.1 " + UNTRUSTED_TEXT), message)
        self.assertEqual(campus.requests(), [], "no page request over the refused connection")
        self.assertTrue(client.alive(), client.log_text())

    def test_the_https_default_server_never_falls_back_to_plain_http(self):
        campus = self.start_https_campus(DEFAULT_PORT)
        fallback = CampusServer(port=FALLBACK_PORT)
        self.addCleanup(fallback.stop)
        client = accessible_client({}, executable=CERTIFICATE_CLIENT)
        self.addCleanup(client.cleanup)
        client.start()
        window = client.window_id()
        wait_until(campus.connections, what="the client to reach the https default server")
        address = campus.url + "?room=main"
        message = error_cover_message(window, address)
        self.assertTrue(message.startswith("服务器 127.0.0.1 " + UNTRUSTED_TEXT), message)

        # The member's retry asks the https server again, and again not the fallback. The
        # cover hides while the retry loads, so the message on screen after it is the new one.
        reached = campus.connections()
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "Tab", "Return")  # from the message to the retry button
        wait_until(lambda: campus.connections() > reached,
                   what="the retry to reach the https server again")
        self.assertIn(UNTRUSTED_TEXT, error_cover_message_read_aloud(client, address))
        self.assertEqual(fallback.requests(), [], "the http fallback was never asked")
        self.assertEqual(campus.requests(), [])
        self.assertTrue(client.alive(), client.log_text())


if __name__ == "__main__":
    unittest.main()
