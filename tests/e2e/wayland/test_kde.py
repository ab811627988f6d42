"""The client in a KDE Plasma Wayland session (KWin with XWayland on a virtual output, started by
wayland_session.py): presence from the compositor with input through KWin's fake input, the
screen lock from KWin's screen saver service, and the mini window in its corner through
XWayland, with and without a panel that reserves the bottom of the screen."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

from wayland_harness import MINI_RECORD, WaylandTestCase, python_with_gi, wait_until
from harness import BUILD_DIR, CampusServer, Client, run
from session import start_dbus, stop_processes
from wayland_session import start_kwin, wait_for_bus_name

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_INPUT = os.path.join(BUILD_DIR, "tests", "tilewick-kwin-fake-input")
STRIPES_SITE = os.path.join(os.path.dirname(HERE), "stripes_site")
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
        self.check_focused_xwayland_editor(native_known=True)

    def test_focused_native_window_is_named_and_classified_through_kwin(self):
        """KWin's script tells the native Wayland window in front: an editor whose application
        id is `code` is development."""
        _, mark = self.start_watching()
        self.focus_native_window("code")
        self.wait_for_snapshot(mark, lambda s: s["appName"] == "code" and s["appCategory"] == "dev",
                               "the native editor in front")


def kwin_windows():
    """Each window KWin manages, as its scripting sees it."""
    output = subprocess.run([python_with_gi(), os.path.join(HERE, "kwin_windows.py")],
                            capture_output=True, text=True, timeout=30).stdout
    return [json.loads(line) for line in output.splitlines() if line.startswith("{")]


class NativeMiniWindowTest(WaylandTestCase):
    """A native Wayland mini window (here chosen with GDK_BACKEND; on a scaled output the client
    chooses it itself): KWin's scripting keeps it above, on every desktop and in its corner, so
    the page hears it pinned."""

    def test_kept_above_in_its_corner_through_kwins_scripting(self):
        mark = len(self.server.records(MINI_RECORD))
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.LastMiniMode": "true",
                                  "Tilewick.LastMiniPinned": "true"})
        client.env["GDK_BACKEND"] = "wayland"
        self.addCleanup(client.cleanup)
        self.addCleanup(self.check_clean_exit, client)
        client.start()
        self.wait_for_mode(mark, True, True)

        expected = {"keepAbove": True, "onAllDesktops": True, "x": 1920 - 18 - 344,
                    "y": 1080 - 18 - 242, "width": 344, "height": 242}
        seen = []

        def placed():
            seen[:] = kwin_windows()
            panel = next((w for w in seen if w["pid"] == client.process.pid
                          and w["caption"] == "Tilewick"), None)
            return panel and all(panel[key] == value for key, value in expected.items())
        try:
            wait_until(placed, timeout=40, what="the native panel placed by KWin")
        except AssertionError:
            raise AssertionError("expected the client's (%d) window %s, KWin has %s"
                                 % (client.process.pid, expected, seen)) from None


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


class ScaledKWin(WaylandTestCase):
    """A second KWin, on its own bus, whose output draws each logical pixel on 2 x 2 device
    pixels. The campus page draws vertical stripes one device pixel wide, black and white in
    turn, and the composed window is read back at device resolution."""

    x11_scales_itself = False

    @classmethod
    def setUpClass(cls):
        cls.server = CampusServer(root=STRIPES_SITE)
        cls.runtime = tempfile.mkdtemp(prefix="kwin-scaled-", dir=os.environ["XDG_RUNTIME_DIR"])
        cls.processes = []
        env = dict(os.environ)
        try:
            bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_dbus(env)
            cls.processes.append(bus)
            cls.processes.append(start_kwin(env, cls.runtime, scale=2,
                                            socket="tilewick-kwin-scaled",
                                            x11_scales_itself=cls.x11_scales_itself))
            wait_for_bus_name(env, "org.kde.KWin")
            # XWayland's screen: 1920 x 1080 where KWin stretches X11 windows, the output's
            # 3840 x 2160 device pixels where X11 applications scale themselves.
            info = subprocess.run(["xdpyinfo"], env=env, capture_output=True, text=True,
                                  check=True).stdout
            cls.x11_screen = tuple(int(n) for n in re.search(r"dimensions:\s+(\d+)x(\d+)",
                                                             info).groups())
            # KWin 6 composes with OpenGL only on a GPU's render node, and its screenshot
            # effect needs OpenGL; without one (this machine) the composed pixels stay unread.
            supported = subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                 "/Effects", "--method", "org.kde.kwin.Effects.isEffectSupported", "screenshot"],
                env=env, capture_output=True, text=True).stdout
            cls.screenshots = "false" not in supported
        except BaseException:
            cls.tearDownClass()
            raise
        # The client, xdotool and the bus checks of this class all go to the scaled session.
        cls.session = mock.patch.dict(os.environ, {
            name: env[name] for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DISPLAY")})
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "session"):
            cls.session.stop()
        stop_processes(cls.processes, timeout=10)
        shutil.rmtree(cls.runtime, ignore_errors=True)
        cls.server.stop()

    def show_stripes(self):
        """Starts the client; returns it and the device pixel ratio the page drew at."""
        mark = len(self.server.records("stripes"))
        client = self.start_client()
        record = wait_until(lambda: self.server.records("stripes")[mark:], timeout=60,
                            what="the page to draw its stripes")[-1]
        return client, record["args"][0]

    def window_rows(self, client):
        """Rows across the middle of the client's composed window, one byte (blue) a pixel:
        the page is black and white only, so one channel tells the grey."""
        raw_path = os.path.join(client.home, "window.raw")
        shot = json.loads(run(python_with_gi(), os.path.join(HERE, "kwin_screenshot.py"), raw_path))
        self.assertEqual(shot["scale"], 2)
        with open(raw_path, "rb") as file:
            raw = file.read()
        width, height, stride = shot["width"], shot["height"], shot["stride"]
        return [raw[y * stride + width // 4 * 4:y * stride + 3 * width // 4 * 4:4]
                for y in range(height // 4, 3 * height // 4, 16)]

    def x11_windows(self, client):
        return run("xdotool", "search", "--pid", str(client.process.pid), check=False).split()

    def wait_for_rows(self, client, predicate, what):
        """Reads the window until its rows satisfy `predicate`: the compositor may still show
        a frame from before the stripes, or the fading window of the previous test."""
        if not self.screenshots:
            self.skipTest("KWin offers no screenshots without OpenGL: the composed pixels "
                          "cannot be read (the window system and the page's pixel ratio "
                          "were checked)")
        seen = []

        def matches():
            seen[:] = [set().union(*self.window_rows(client))]
            return predicate(seen[0])
        try:
            wait_until(matches, timeout=20, interval=0.5, what=what)
        except AssertionError:
            raise AssertionError("%s; the grey levels last seen: %s" % (what, sorted(seen[0]))) from None



class ScaledOutputTest(ScaledKWin):
    """KWin stretches X11 windows on the scaled output (Plasma's "scaled by the system", the
    only way of KWin 5.27)."""

    def setUp(self):
        super().setUp()
        self.assertEqual(self.x11_screen, (1920, 1080), "X11 windows in logical pixels")

    def test_the_window_is_native_and_drawn_pixel_for_pixel(self):
        client, ratio = self.show_stripes()
        self.assertEqual(ratio, 2)
        self.assertEqual(self.x11_windows(client), [], "no X11 window: the window is native")
        self.wait_for_rows(client, lambda greys: greys == {0, 255}, "pure black and white")
        for row in self.window_rows(client):
            self.assertTrue(all(left != right for left, right in zip(row, row[1:])),
                            "stripes wider than a device pixel")

    def test_the_users_backend_wins_and_xwayland_is_stretched_there(self):
        with mock.patch.dict(os.environ, {"GDK_BACKEND": "x11"}):
            client, ratio = self.show_stripes()
        self.assertEqual(ratio, 1)
        self.assertNotEqual(self.x11_windows(client), [])
        # KWin stretches X11 windows: each stripe turns into two device pixels of grey.
        self.wait_for_rows(client, lambda greys: greys and not greys & {0, 255}, "only greys")


class X11ScalesItselfTest(ScaledKWin):
    """The same output where X11 applications scale themselves (KWin 6's default): XWayland
    counts device pixels and nothing stretches X11 windows, so the window goes through
    XWayland, where the mini window keeps its corner and its place above the others. Without a
    desktop's settings daemon nobody tells the toolkit the scale: the page draws at 1 here."""

    x11_scales_itself = True

    def setUp(self):
        super().setUp()
        if self.x11_screen == (1920, 1080):
            self.skipTest("this KWin stretches every X11 window")
        self.assertEqual(self.x11_screen, (3840, 2160))

    def test_the_window_goes_through_xwayland_and_is_drawn_pixel_for_pixel(self):
        client, ratio = self.show_stripes()
        self.assertEqual(ratio, 1)
        self.assertNotEqual(self.x11_windows(client), [], "the window goes through XWayland")
        # What the window holds in XWayland, whose pixels are the output's here; read until
        # the stripes are painted.
        window = client.window_id()
        seen = []

        def x11_greys():
            width, height = client.geometry(window)[2:]
            gray = subprocess.run(["import", "-window", window, "-depth", "8", "gray:-"],
                                  capture_output=True, check=True).stdout
            rows = [gray[y * width + width // 4:y * width + 3 * width // 4]
                    for y in range(height // 4, 3 * height // 4, 16)]
            seen[:] = [sorted(set().union(*rows))]
            return seen[0] == [0, 255]
        try:
            wait_until(x11_greys, timeout=20, interval=0.5, what="stripes in XWayland")
        except AssertionError:
            raise AssertionError("grey levels in XWayland: %s" % seen[0]) from None
        self.wait_for_rows(client, lambda greys: greys == {0, 255}, "pure black and white")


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
    for case in (KdeWaylandTest, NativeMiniWindowTest, MiniCornerTest, ScaledOutputTest,
                 X11ScalesItselfTest, ScreenLockTest):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
