"""Pieces the Wayland session tests share (they run inside wayland_session.py's session)."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from harness import MINI_RECORD, ClientTestCase, python_with_gi, run, wait_until  # noqa: E402
KEY_A = 30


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

    def check_compositor_input(self, input_):
        """Input that only the compositor sees (`input_` speaks remote_input.py's commands into
        a focused native window) resets the idle time, and is never taken for typing."""
        _, mark = self.start_watching()
        self.focus_native_window()
        first = self.snapshots()[mark - 1]
        self.assertFalse(first["trustedCounter"], "keys of other clients cannot be counted")

        # Without input the idle time grows.
        self.wait_for_snapshot(mark, lambda s: s["idleSec"] >= 3, "the idle time to grow")

        # Pointer motion alone: the user is back at once, but not typing.
        moved_from = len(self.snapshots())
        for step in range(5):
            input_.send("move %d 3" % (10 + step))
            time.sleep(0.2)
        # Reset to 0, then counting again from 1 when the compositor finds a second without input.
        self.wait_for_snapshot(moved_from, lambda s: s["idleSec"] <= 1 and s["mouseActive"],
                               "the motion to reset the idle time")
        self.wait_for_snapshot(moved_from, lambda s: s["idleSec"] >= 2, "the idle time to grow")
        moved = self.snapshots()[moved_from:]
        self.assertFalse(any(s["typing"] for s in moved))
        self.assertEqual(sum(s["deltaKeys"] for s in moved), 0)
        self.assertEqual(max(s["kpm"] for s in moved), 0)
        self.assertNotIn("typing", {s["state"] for s in moved})

        # Keys into the native window reset the idle time too, but no client of a Wayland
        # session sees them one by one: they are never claimed as typing.
        keyed_from = len(self.snapshots())
        input_.send("key %d" % KEY_A)
        self.wait_for_snapshot(keyed_from, lambda s: s["idleSec"] <= 1, "a key to reset the idle time")
        self.wait_for_snapshot(keyed_from, lambda s: s["idleSec"] >= 2, "the idle time to grow")
        keyed = self.snapshots()[keyed_from:]
        self.assertFalse(any(s["typing"] for s in keyed))
        self.assertEqual(sum(s["deltaKeys"] for s in keyed), 0)

    def check_focused_xwayland_editor(self, native_known=False):
        """An XWayland window of class `code` in front is development. A native Wayland window
        in front is unknown to XWayland: without a compositor that tells (`native_known`), no
        name and no category; with one, named by its application id."""
        _, mark = self.start_watching()
        editor = subprocess.Popen(["xmessage", "-name", "tilewick-test-editor", "editor"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(editor.wait, 5)
        self.addCleanup(editor.terminate)
        window = wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--classname",
                                        "^tilewick-test-editor$", check=False).split(),
                            what="the editor window")[0]
        run("xdotool", "set_window", "--class", "code", window)
        run("xdotool", "windowactivate", window)
        self.wait_for_snapshot(mark, lambda s: s["appCategory"] == "dev" and s["appName"] == "code",
                               "the editor in front")
        after = len(self.snapshots())
        self.focus_native_window()
        name = "native" if native_known else ""
        self.wait_for_snapshot(after, lambda s: s["appName"] == name and s["appCategory"] == "other",
                               "the native window in front: %r" % name)
