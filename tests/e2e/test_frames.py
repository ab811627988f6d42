"""Only the campus's top document drives the client: frames of other sites, of another port, of
no origin at all, and the campus's own frames posting through their own windows change nothing,
while the campus page itself still posts; and no script reads the clipboard without the member."""

import os
import stat
import subprocess
import time
import unittest

from harness import CampusServer, Client, other_windows, python_with_gi, run, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
FRAMES_SITE = os.path.join(HERE, "frames_site")
AUTOSTART_NAME = "app.tilewick.Tilewick.desktop"
FRAME_NAMES = {"other-host", "other-port", "srcdoc", "sandboxed", "data"}
# Keys the client writes by itself as the window manager places the window.
WINDOW_FRAME_KEYS = {"Tilewick.FullWindowFrame", "Tilewick.MiniWindowFrame"}
# The first desktop entry the client launches for the accessibility settings.
ACCESSIBILITY_ENTRY = "gnome-universal-access-panel.desktop"

# Holds the CLIPBOARD selection with a text until it is ended, as an application that copied.
CLIPBOARD_OWNER = r"""
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
print("owned", flush=True)
Gtk.main()
"""
CLIPBOARD_READER = r"""
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "", end="")
"""


class Clipboard:
    """The desktop's CLIPBOARD, owned by a small helper process of the test."""

    def __init__(self, testcase, text):
        self.owner = subprocess.Popen([python_with_gi(), "-c", CLIPBOARD_OWNER, text],
                                      stdout=subprocess.PIPE, text=True)
        testcase.addCleanup(self.stop)
        if self.owner.stdout.readline().strip() != "owned":
            raise RuntimeError("could not take the clipboard")

    @staticmethod
    def text():
        return subprocess.run([python_with_gi(), "-c", CLIPBOARD_READER], capture_output=True,
                              text=True, timeout=10, check=True).stdout

    def stop(self):
        if self.owner.poll() is None:
            self.owner.terminate()
            self.owner.wait(timeout=5)
        self.owner.stdout.close()


def record_launches(client, entry):
    """Installs a desktop entry under the client's data folder that notes each launch."""
    applications = os.path.join(client.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    marker = os.path.join(client.home, "launched-" + entry)
    script = os.path.join(client.home, "record-launch.sh")
    with open(script, "w") as file:
        file.write('#!/bin/sh\necho launched >> "%s"\n' % marker)
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    with open(os.path.join(applications, entry), "w") as file:
        file.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s\n" % script)
    return lambda: os.path.exists(marker)


def window_state(window):
    return run("xprop", "-id", window, "_NET_WM_STATE").strip()


class FramesTest(unittest.TestCase):

    def setUp(self):
        self.campus = self.serve()
        # Another host (another loopback address), and the campus's host on another port.
        self.other_host = self.serve("127.0.0.2")
        self.other_port = self.serve()

    def serve(self, host=None):
        server = CampusServer(root=FRAMES_SITE, options=["--host", host] if host else [])
        self.addCleanup(server.stop)
        return server

    def start_client(self, path):
        self.settings = {"Tilewick.ServerURL": self.campus.url + path}
        client = Client(settings=self.settings)
        self.addCleanup(client.cleanup)
        return client

    def records(self, name):
        return [record["args"] for record in self.campus.records(name)]

    def wait_for_record(self, name, predicate=lambda args: True, timeout=30):
        found = wait_until(lambda: next(([args] for args in self.records(name) if predicate(args)), None),
                           timeout=timeout, what="the page to record " + name)
        return found[0]

    def press(self, client, window, x_fraction, y_offset):
        """The member's click at a point of the page."""
        run("xdotool", "windowactivate", "--sync", window)
        x, y, width, _ = client.geometry(window)
        run("xdotool", "mousemove", "--sync", str(x + int(width * x_fraction)), str(y + y_offset),
            "click", "1")

    def test_frames_that_are_not_the_campus_change_nothing_while_the_campus_still_posts(self):
        path = "/frames/%s/%s" % (self.other_host.url.split("//")[1],
                                  self.other_port.url.split("//")[1])
        client = self.start_client(path)
        launched_accessibility = record_launches(client, ACCESSIBILITY_ENTRY)
        clipboard = Clipboard(self, "the member's own text")
        client.start()
        window = client.window_id()
        self.wait_for_record("loaded")
        time.sleep(1.5)  # the loading cover fades out, the window manager has placed the window
        geometry = client.outer_geometry(window)
        state = window_state(window)
        settings = client.read_settings()

        self.press(client, window, 0.5, 170)  # the frames try
        reports = self.wait_for_record("frames-tried")[0]
        self.assertEqual(set(reports), FRAME_NAMES)
        for name in FRAME_NAMES - {"srcdoc"}:
            for route in ("parentHandler", "parentEvent", "topEvent", "parentBridge"):
                self.assertNotIn("done", reports[name][route], "%s reached its parent (%s)" % (name, route))
        time.sleep(2)  # anything that got through would have been acted on by now

        self.assertFalse(os.path.exists(os.path.join(client.env["XDG_CONFIG_HOME"], "autostart",
                                                     AUTOSTART_NAME)), "no autostart entry")
        after = client.read_settings()
        for key in WINDOW_FRAME_KEYS:
            after.pop(key, None)
            settings.pop(key, None)
        self.assertEqual(after, settings, "the settings are as they were")
        self.assertEqual(Clipboard.text(), "the member's own text")
        self.assertEqual(other_windows(client, window), [], "no save dialog")
        self.assertFalse(launched_accessibility(), "the accessibility settings stay closed")
        self.assertEqual(client.outer_geometry(window), geometry, "the window is still full")
        self.assertEqual(window_state(window), state, "not kept above, not maximised")
        campus_loads = [r for r in self.campus.requests() if r["path"].startswith("/frames/")]
        self.assertEqual(len(campus_loads), 1, "no second load of the campus")
        for server in (self.other_host, self.other_port):
            self.assertEqual({r["path"] for r in server.requests()}, {"/frame.html", "/attacker.js"},
                             "the client never went to a frame's server")
        self.assertTrue(client.alive())

        # The campus page itself, through the bridge and directly.
        self.press(client, window, 0.5, 170)
        self.wait_for_record("campus-posted")
        prefs = self.wait_for_record(
            "__onNativePrefs", lambda args: args[0]["roomID"] == "FromCampus" and args[0]["miniOpacity"] == 0.7)
        self.assertIs(prefs[0]["launchAtLogin"], False)
        settings = client.read_settings()
        self.assertEqual(settings.get("Tilewick.RoomID"), "FromCampus")
        self.assertEqual(settings.get("Tilewick.MiniOpacity"), "0.7")

    def test_only_the_member_pastes(self):
        client = self.start_client("/paste")
        Clipboard(self, "secret on the clipboard")
        client.start()
        window = client.window_id()
        at_start = self.wait_for_record("read-at-start")[0]
        time.sleep(1.5)  # the loading cover fades out

        # A press on a button of the page is a gesture, yet not a paste of the member's.
        self.press(client, window, 0.5, 170)
        on_press = self.wait_for_record("read-on-press")[0]
        for attempt in (at_start, on_press):
            self.assertEqual(attempt["value"], "", attempt)
            self.assertEqual(attempt["pasteEvents"], [], attempt)
            self.assertNotIn("secret", attempt["readText"], attempt)
            self.assertNotEqual(attempt["command"], True, attempt)
        self.assertEqual(other_windows(client, window), [], "nothing asks the member to paste")

        # The member's own paste into the page's text area.
        _, _, _, height = client.geometry(window)
        self.press(client, window, 0.5, height - 150)
        run("xdotool", "key", "ctrl+v")
        typed = self.wait_for_record("typed")
        self.assertEqual(typed[0], "secret on the clipboard")
        self.assertEqual(typed[1], ["secret on the clipboard"])


if __name__ == "__main__":
    unittest.main()
