"""The client in a KDE Plasma Wayland session (KWin with XWayland on a virtual output, started by
wayland_session.py): presence from the compositor with input through KWin's fake input, the
screen lock from KWin's screen saver service, and the mini window in its corner through
XWayland, with and without a panel that reserves the bottom of the screen."""

import os
import re
import subprocess
import unittest

from wayland_harness import MINI_RECORD, WaylandTestCase, python_with_gi, wait_until
from harness import BUILD_DIR, run

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_INPUT = os.path.join(BUILD_DIR, "tests", "tilewick-kwin-fake-input")
PANEL_HEIGHT = 44
# KWin 5.27 sets _NET_WORKAREA only once something has reserved a part of the screen.
WHOLE_SCREEN = (None, (0, 0, 1920, 1080))


def work_area():
    """The work area KWin hands XWayland clients, (x, y, width, height), or None unset."""
    text = run("xprop", "-root", "_NET_WORKAREA", check=False)
    numbers = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])]
    return tuple(numbers[:4]) if numbers else None


class KdeWaylandTest(WaylandTestCase):

    def test_compositor_input_resets_the_idle_time_and_motion_is_never_typing(self):
        self.check_compositor_input(self.helper(FAKE_INPUT))

    def test_focused_xwayland_editor_is_development(self):
        self.check_focused_xwayland_editor()


class MiniCornerTest(WaylandTestCase):
    """Ten times from the full window into the mini window and back, with and without a panel
    that shrinks the work area. KWin keeps a window that was inside the work area inside it, so
    the steps of the way into the corner are clamped by the window's size at each step."""

    def show_panel(self):
        # After the test, once the panel is gone, the screen is whole again.
        self.addCleanup(wait_until, lambda: work_area() in WHOLE_SCREEN, what="the panel gone")
        env = dict(os.environ, GDK_BACKEND="wayland")
        env.pop("DISPLAY", None)
        self.helper(python_with_gi(), os.path.join(HERE, "panel.py"), str(PANEL_HEIGHT), env=env)
        # KWin exports the area the panel leaves to XWayland's EWMH work area.
        wait_until(lambda: work_area() == (0, 0, 1920, 1080 - PANEL_HEIGHT),
                   what="the panel's strip off the work area seen through XWayland")

    def check_switches(self, work_area):
        mark = len(self.server.records(MINI_RECORD))
        client = self.start_client()
        window = client.window_id(timeout=60)
        self.wait_for_mode(mark, False, False)
        self.check_mini_corner_switches(client, window, work_area)

    def test_without_a_panel_the_corner_is_the_screens(self):
        self.assertIn(work_area(), WHOLE_SCREEN)
        self.check_switches((0, 0, 1920, 1080))

    def test_above_a_bottom_panel(self):
        self.show_panel()
        self.check_switches((0, 0, 1920, 1080 - PANEL_HEIGHT))


class ScreenLockTest(WaylandTestCase):
    """Runs last (load_tests): without a greeter that can start here, nothing unlocks KWin's
    lock, and a locked KWin gives all input to the lock screen."""

    def test_lock_from_the_screen_saver_service(self):
        _, mark = self.start_watching()
        self.assertFalse(self.snapshots()[mark - 1]["screenLocked"])
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
                        "--object-path", "/org/freedesktop/ScreenSaver", "--method",
                        "org.freedesktop.ScreenSaver.Lock"], check=True, capture_output=True)
        self.wait_for_snapshot(mark, lambda s: s["screenLocked"], "the lock", timeout=10)


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case in (KdeWaylandTest, MiniCornerTest, ScreenLockTest):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
