"""The client on the whole GNOME desktop (GNOME Shell 43 or 48, headless, on mutter with XWayland,
started by wayland_session.py): the dash's Quit, the mini window's opacity as the compositor
draws it, and the idle time at start."""

import ast
import json
import os
import subprocess
import unittest

from wayland_harness import MINI_RECORD, WaylandTestCase, wait_until
from harness import press_keys

APP = "app.tilewick.Tilewick.desktop"


def try_shell_eval(code):
    """Runs JavaScript in the shell; whether it ran, and its result or why not. It runs once
    the session's test extension has been enabled, a moment after the shell is on the bus."""
    answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                             "--object-path", "/org/gnome/Shell", "--method",
                             "org.gnome.Shell.Eval", code],
                            capture_output=True, text=True, timeout=30)
    text = answer.stdout.strip()
    if answer.returncode != 0 or not text:
        return False, answer.stderr.strip()
    success, result = ast.literal_eval(text.replace("(true,", "(True,").replace("(false,", "(False,"))
    return success, result


def shell_eval(code):
    """Runs JavaScript in the shell; its result."""
    success, result = try_shell_eval(code)
    if not success:
        raise AssertionError("the shell could not run %r: %s" % (code, result))
    return json.loads(result) if result else None


def compositor_idle_seconds():
    text = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
                           "--object-path", "/org/gnome/Mutter/IdleMonitor/Core", "--method",
                           "org.gnome.Mutter.IdleMonitor.GetIdletime"],
                          capture_output=True, text=True, timeout=30).stdout
    return int(text.strip("()\n, ").split()[-1]) / 1000


# The opacity the compositor draws the client's window with, 0 to 255.
DRAWN_OPACITY = ("global.get_window_actors().filter(a => a.meta_window.get_wm_class() == "
                 "'Tilewick').map(a => Math.min(a.opacity, ...a.get_children().map(c => c.opacity)))"
                 ".join()")


class GnomeShellTest(WaylandTestCase):

    def setUp(self):
        wait_until(lambda: try_shell_eval("true")[0], timeout=60,
                   what="the shell to take test scripts")
        # The shell shows its overview once it has started, where no window is on view or has
        # the focus; a member's first click leaves it.
        wait_until(lambda: shell_eval("Main.overview.hide(); !Main.overview.visible"),
                   what="the overview left")

    def test_the_dashs_quit_ends_the_client(self):
        client = self.start_client()
        client.window_id(timeout=60)
        state = ("Shell.AppSystem.get_default().lookup_app('%s').get_state()" % APP)
        wait_until(lambda: shell_eval(state) == 2, timeout=30,
                   what="the shell to know the client as a running application")
        # What the dash's "Quit" does: the application's own quit action, where it has one.
        shell_eval("Shell.AppSystem.get_default().lookup_app('%s').request_quit()" % APP)
        wait_until(lambda: not client.alive(), timeout=20, what="the client to end")
        self.assertEqual(client.process.returncode, 0)

    def test_the_mini_window_is_drawn_translucent_from_the_switch_on(self):
        mark = len(self.server.records(MINI_RECORD))
        client = self.start_client({"Tilewick.MiniOpacity": "0.7"})
        window = client.window_id(timeout=60)
        self.wait_for_mode(mark, False, False)
        self.assertEqual(shell_eval(DRAWN_OPACITY), "255")
        self.switch_mode(window, "alt+shift+m", True)
        wait_until(lambda: shell_eval(DRAWN_OPACITY) in ("178", "179"), timeout=10,
                   what="the compositor to draw the mini window at 70 %")
        self.switch_mode(window, "alt+shift+f", False)
        wait_until(lambda: shell_eval(DRAWN_OPACITY) == "255", timeout=10,
                   what="the full window opaque again")

    def test_idle_at_start_is_the_compositors(self):
        wait_until(lambda: compositor_idle_seconds() >= 8, timeout=60,
                   what="the desktop idle for a while")
        _, mark = self.start_watching()
        first = self.snapshots()[mark - 1]
        self.assertGreaterEqual(first["idleSec"], 8, first)

    def test_the_shell_extension_names_the_native_window_in_front(self):
        """With the client's extension enabled, the native Wayland window in front is named and
        classified: an editor whose application id is `code` is development."""
        _, mark = self.start_watching()
        self.focus_native_window("code")
        self.wait_for_snapshot(mark, lambda s: s["appName"] == "code" and s["appCategory"] == "dev",
                               "the native editor in front")

if __name__ == "__main__":
    unittest.main()
