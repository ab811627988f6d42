"""The mini corner window on a real window manager: the page shrinks the campus window into a
pinned, sticky, borderless panel in the bottom-right corner, the panel's frame survives a restart,
the full window comes back where it was, and saved frames follow the monitors that exist.

Frames in settings.ini are measured from the bottom-left corner of the primary monitor, y up;
the X tools measure from the top-left corner of the screen, y down."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (MINI_RECORD, Client, ClientTestCase, on_every_workspace, press_keys, run,
                     wait_for_value, wait_until, window_states)

SCREEN_HEIGHT = 1200  # both test servers are 1200 pixels high, the primary monitor at the top-left


def window_opacity(window, env=None):
    text = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_OPACITY"], capture_output=True,
                          text=True, env=env).stdout
    match = re.search(r"=\s*(\d+)", text)
    return int(match.group(1)) if match else None


def x_geometry(frame_text):
    """Where a saved frame puts the window, decorations included."""
    x, y, width, height = (int(float(n)) for n in re.findall(r"-?[\d.]+", frame_text)[:4])
    return x, SCREEN_HEIGHT - y - height, width, height


class WindowTestCase(ClientTestCase):

    def record_count(self):
        return len(self.server.records(MINI_RECORD))

    def wait_for_geometry(self, read, expected, what):
        """Waits for read() to give the expected X geometry (x, y, width, height)."""
        wait_for_value(read, expected, what)


class MiniWindowTest(WindowTestCase):

    def test_page_enters_the_corner_panel_which_survives_a_restart(self):
        before = self.record_count()
        client = self.start_client({"Tilewick.MiniOpacity": "0.8"})
        window = client.window_id()
        self.wait_for_mode(before, False, False)
        full_frame = wait_until(lambda: client.read_settings().get("Tilewick.FullWindowFrame"),
                                what="the shown full window's frame to be saved")

        # The page calls window.__nativeBridge.setMiniMode(true): pinned, by the bridge's default.
        before = self.record_count()
        press_keys(window, "alt+shift+m")
        self.wait_for_mode(before, True, True)
        # 344 x 242, 18 from the right and bottom edges of the 1920 x 1200 work area.
        self.wait_for_geometry(lambda: client.geometry(window),
                               (1920 - 18 - 344, 1200 - 18 - 242, 344, 242), "the panel in the corner")
        self.assertEqual(client.frame_extents(window), (0, 0, 0, 0), "no decorations")
        self.assertIn("_NET_WM_STATE_ABOVE", window_states(window))
        self.assertTrue(on_every_workspace(window))
        self.assertEqual(window_opacity(window), int(0.8 * 0xFFFFFFFF))
        settings = client.read_settings()
        self.assertEqual(settings["Tilewick.LastMiniMode"], "true")
        self.assertEqual(settings["Tilewick.LastMiniPinned"], "true")
        self.assertEqual(settings["Tilewick.MiniWindowFrame"], "{{1558, 18}, {344, 242}}")
        self.assertEqual(settings["Tilewick.FullWindowFrame"], full_frame)

        # setAlwaysOnTop(false) from the page unpins it; it stays on every workspace.
        before = self.record_count()
        press_keys(window, "alt+shift+t")
        self.wait_for_mode(before, True, False)
        wait_until(lambda: "_NET_WM_STATE_ABOVE" not in window_states(window),
                   what="the panel to be unpinned")
        self.assertTrue(on_every_workspace(window))
        self.assertEqual(client.read_settings()["Tilewick.LastMiniPinned"], "false")

        # The user moves the panel; its frame is saved in client coordinates.
        run("xdotool", "windowmove", window, "1000", "500")
        wait_until(lambda: client.read_settings().get("Tilewick.MiniWindowFrame")
                   == "{{1000, 458}, {344, 242}}", what="the moved panel's frame")

        # Quitting (SIGTERM runs the ordinary quit) and starting again: the panel comes back.
        client.stop()
        self.assertEqual(client.process.returncode, 0, "SIGTERM ends the client through its quit")
        self.assertEqual(client.read_settings()["Tilewick.LastMiniMode"], "true")
        before = self.record_count()
        client.start()
        window = client.window_id()
        self.wait_for_geometry(lambda: client.geometry(window), (1000, 500, 344, 242),
                               "the restored panel")
        self.wait_for_mode(before, True, False)
        self.assertTrue(on_every_workspace(window))
        self.assertNotIn("_NET_WM_STATE_ABOVE", window_states(window))
        self.assertEqual(client.frame_extents(window), (0, 0, 0, 0))

        # Leaving mini mode grows the window back to its full frame, decorated and opaque.
        before = self.record_count()
        press_keys(window, "alt+shift+f")
        self.wait_for_mode(before, False, False)
        self.wait_for_geometry(lambda: client.outer_geometry(window), x_geometry(full_frame),
                               "the whole full window where it was")
        self.assertNotEqual(client.frame_extents(window), (0, 0, 0, 0), "decorated again")
        self.assertNotIn("_NET_WM_STATE_ABOVE", window_states(window))
        self.assertFalse(on_every_workspace(window))
        self.assertIsNone(window_opacity(window), "fully opaque")
        self.assertEqual(client.read_settings()["Tilewick.MiniWindowFrame"],
                         "{{1000, 458}, {344, 242}}")

    def test_ten_switches_each_land_in_the_corner(self):
        before = self.record_count()
        client = self.start_client()
        window = client.window_id()
        self.wait_for_mode(before, False, False)
        self.check_mini_corner_switches(client, window, (0, 0, 1920, SCREEN_HEIGHT))


DUMMY_CONFIG = """
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1920 1200
  EndSubSection
EndSection
"""


def dummy_driver_installed():
    return (shutil.which("Xorg") is not None
            and os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))


class TwoMonitorDesktop:
    """An X server with two monitors side by side, the primary 1280 wide on the left and a second
    640 wide on its right, and its own openbox. Xvfb has a single output, so this is Xorg with
    the dummy video driver, whose outputs can be switched on and off like real monitors."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tilewick-monitors-")
        config = os.path.join(self.folder, "dummy.conf")
        with open(config, "w") as file:
            file.write(DUMMY_CONFIG)
        read_fd, write_fd = os.pipe()
        self.processes = []
        self.xorg = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_fd), "-config", config, "-noreset", "-nolisten", "tcp",
             "-novtswitch", "-sharevts", "-logfile", os.path.join(self.folder, "xorg.log")],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.xorg)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            self.stop()
            raise unittest.SkipTest("Xorg with the dummy driver did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        for name, width in (("1280x1200", 1280), ("640x1200", 640)):
            self.xrandr("--newmode", name, "0", str(width), str(width), str(width), str(width),
                        "1200", "1200", "1200", "1200")
        self.xrandr("--addmode", "DUMMY0", "1280x1200")
        self.xrandr("--addmode", "DUMMY1", "640x1200")
        self.xrandr("--output", "DUMMY0", "--mode", "1280x1200", "--pos", "0x0", "--primary")
        self.connect_second()
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        wait_until(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
            env=self.env).stdout, what="openbox on the two-monitor server")

    def xrandr(self, *args):
        subprocess.run(["xrandr"] + list(args), env=self.env, check=True, capture_output=True)

    # The dummy driver reports an output connected while it shows a mode, but the server only
    # learns that when it next probes the outputs, which a plain query does.
    def connect_second(self):
        self.xrandr("--output", "DUMMY1", "--mode", "640x1200", "--pos", "1280x0")
        self.xrandr("--query")

    def disconnect_second(self):
        self.xrandr("--output", "DUMMY1", "--off")
        self.xrandr("--query")

    def monitors(self):
        return subprocess.run(["xrandr", "--listmonitors"], env=self.env, capture_output=True,
                              text=True).stdout

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


@unittest.skipUnless(dummy_driver_installed(), "needs Xorg and its dummy video driver")
class TwoMonitorTest(WindowTestCase):

    def setUp(self):
        self.desktop = TwoMonitorDesktop()
        self.addCleanup(self.desktop.stop)

    def start_on_desktop(self, client):
        client.env["DISPLAY"] = self.desktop.env["DISPLAY"]
        return client.start()

    def geometry_on_desktop(self, client, window):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                              env=self.desktop.env).stdout
        numbers = [int(re.search(pattern, info).group(1)) for pattern in (
            r"Absolute upper-left X:\s+(-?\d+)", r"Absolute upper-left Y:\s+(-?\d+)",
            r"Width: (\d+)", r"Height: (\d+)")]
        return tuple(numbers)

    def window_on_desktop(self, client):
        def find():
            result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     str(client.process.pid), "--name", "^Tilewick$"],
                                    capture_output=True, text=True, env=self.desktop.env)
            ids = result.stdout.split()
            return ids[0] if ids else None
        return wait_until(find, timeout=30, what="the client's window on the two-monitor server")

    def test_saved_panel_stays_on_its_monitor_and_leaves_a_vanished_one(self):
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.StartupMode": "mini",
                                  "Tilewick.MiniWindowFrame": "{{1400, 100}, {400, 300}}"})
        self.addCleanup(client.cleanup)
        self.start_on_desktop(client)
        window = self.window_on_desktop(client)
        # On the second monitor (client x 1280 ... 1920) the saved panel fits as it is.
        self.wait_for_geometry(lambda: self.geometry_on_desktop(client, window),
                               (1400, 800, 400, 300), "the panel on the second monitor")
        self.assertIn("_NET_WM_STATE_ABOVE", window_states(window, self.desktop.env))
        # Moved on that monitor, it is saved in coordinates of the primary's bottom-left corner.
        subprocess.run(["xdotool", "windowmove", window, "1450", "300"], env=self.desktop.env,
                       check=True)
        wait_until(lambda: client.read_settings().get("Tilewick.MiniWindowFrame")
                   == "{{1450, 600}, {400, 300}}", what="the moved panel's frame")
        client.stop()

        # The second monitor is unplugged: the panel moves onto the primary one, 6 from its edge.
        self.desktop.disconnect_second()
        wait_until(lambda: "DUMMY1" not in self.desktop.monitors(), what="the monitor to go")
        self.start_on_desktop(client)
        window = self.window_on_desktop(client)
        self.wait_for_geometry(lambda: self.geometry_on_desktop(client, window),
                               (1280 - 6 - 400, 300, 400, 300),
                               "the panel moved to the primary monitor")
        self.assertEqual(client.read_settings()["Tilewick.MiniWindowFrame"],
                         "{{874, 600}, {400, 300}}")

    def test_panel_in_the_corner_of_an_unplugged_monitor_comes_into_the_primarys(self):
        saved = "{{1558, 18}, {344, 242}}"  # the corner of the second monitor
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.StartupMode": "mini",
                                  "Tilewick.MiniWindowFrame": saved})
        self.addCleanup(client.cleanup)
        self.start_on_desktop(client)
        window = self.window_on_desktop(client)
        self.wait_for_geometry(lambda: self.geometry_on_desktop(client, window),
                               (1558, 1200 - 18 - 242, 344, 242), "the panel on the second monitor")

        self.desktop.disconnect_second()
        self.wait_for_geometry(lambda: self.geometry_on_desktop(client, window),
                               (1280 - 18 - 344, 1200 - 18 - 242, 344, 242),
                               "the panel in the primary monitor's corner")
        time.sleep(1)
        self.assertEqual(client.read_settings()["Tilewick.MiniWindowFrame"], saved,
                         "the member's frame stays for when the monitor comes back")


if __name__ == "__main__":
    unittest.main()
