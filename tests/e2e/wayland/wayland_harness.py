"""Pieces the Wayland session tests share (they run inside wayland_session.py's session)."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from harness import ClientTestCase, python_with_gi, wait_until  # noqa: E402

MINI_RECORD = "__onNativeMiniWindowChanged"


class Helper:
    """A long-lived helper process that answers each command line with one line."""

    def __init__(self, *args, env=None):
        self.process = subprocess.Popen(list(args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env=env)
        line = self.process.stdout.readline().strip()
        if line != "ready":
            self.stop()
            raise RuntimeError("%s did not start: %r" % (args[-1], line))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("%s failed: %r" % (command, answer))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        for stream in (self.process.stdin, self.process.stdout):
            if stream:
                stream.close()


class WaylandTestCase(ClientTestCase):

    def start_client(self, settings=None, **kwargs):
        client = super().start_client(settings, **kwargs)
        self.addCleanup(self.check_clean_exit, client)
        return client

    def check_clean_exit(self, client):
        """The client quits cleanly on SIGTERM, without a sanitizer report."""
        client.stop()
        log = client.log_text()
        self.assertNotIn("AddressSanitizer", log)
        self.assertNotIn("runtime error", log)
        self.assertEqual(client.process.returncode, 0, log[-2000:])

    def start_watching(self, settings=None):
        """Starts a client; returns it and a mark: snapshots after it belong to this test."""
        mark = len(self.snapshots())
        client = self.start_client(settings)
        wait_until(lambda: len(self.snapshots()) > mark, timeout=60, what="a first snapshot")
        return client, len(self.snapshots())

    def wait_for_mode(self, after, is_mini, pinned):
        """The page learns the window mode after the given record."""
        return wait_until(
            lambda: any(record.get("args") == [is_mini, pinned]
                        for record in self.server.records(MINI_RECORD)[after:]),
            timeout=60, what="the page to learn isMini=%s pinned=%s" % (is_mini, pinned))

    def helper(self, *args, env=None):
        helper = Helper(*args, env=env)
        self.addCleanup(helper.stop)
        return helper

    def focus_native_window(self, program="native"):
        """A native Wayland window (application id `program`) takes the focus; XWayland sees
        none of the input it gets."""
        env = dict(os.environ, GDK_BACKEND="wayland")
        env.pop("DISPLAY", None)
        process = subprocess.Popen([python_with_gi(), os.path.join(HERE, "native_window.py"), program],
                                   env=env, stdout=subprocess.PIPE, text=True)

        def stop():
            if process.poll() is None:
                process.terminate()
                process.wait(timeout=5)
            process.stdout.close()
        self.addCleanup(stop)
        self.assertEqual(process.stdout.readline().strip(), "ready")
