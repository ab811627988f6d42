"""The client in a GNOME Wayland session (headless mutter with XWayland, started by
wayland_session.py): presence from the compositor, the mini window through XWayland."""

import os
import unittest

from wayland_harness import MINI_RECORD, WaylandTestCase, python_with_gi, wait_until
from harness import Client, run, window_states

HERE = os.path.dirname(os.path.abspath(__file__))


class GnomeWaylandTest(WaylandTestCase):

    def remote_input(self):
        return self.helper(python_with_gi(), os.path.join(HERE, "remote_input.py"))

    def test_compositor_input_resets_the_idle_time_and_motion_is_never_typing(self):
        self.check_compositor_input(self.remote_input())

    def test_mini_window_sits_in_the_corner_above_the_others(self):
        client = self.start_client({"Tilewick.LastMiniMode": "true",
                                    "Tilewick.LastMiniPinned": "true"})
        window = client.window_id(timeout=60)
        # 344 x 242, 18 from the right and bottom edges of the 1920 x 1080 monitor.
        wait_until(lambda: client.geometry(window) == (1920 - 18 - 344, 1080 - 18 - 242, 344, 242),
                   timeout=30, what="the panel in the corner, seen through XWayland")
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in window_states(window), timeout=10,
                   what="the panel kept above")
        self.assertIn("_NET_WM_STATE_STICKY", window_states(window))

    def test_ten_switches_each_land_in_the_corner(self):
        mark = len(self.server.records(MINI_RECORD))
        client = self.start_client()
        window = client.window_id(timeout=60)
        self.wait_for_mode(mark, False, False)
        self.check_mini_corner_switches(client, window, (0, 0, 1920, 1080))

    def test_a_chosen_backend_wins_and_the_native_window_still_tells_the_page(self):
        mark = len(self.server.records(MINI_RECORD))
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.LastMiniMode": "true",
                                  "Tilewick.LastMiniPinned": "true"})
        client.env["GDK_BACKEND"] = "wayland"
        self.addCleanup(client.cleanup)
        self.addCleanup(self.check_clean_exit, client)
        client.start()
        # The compositor places the native panel and does not keep it above: the page learns
        # the panel unpinned, whatever the member chose.
        self.wait_for_mode(mark, True, False)
        self.assertEqual(run("xdotool", "search", "--pid", str(client.process.pid), check=False)
                         .split(), [], "no window through XWayland")

    def test_focused_xwayland_editor_is_development(self):
        self.check_focused_xwayland_editor()


if __name__ == "__main__":
    unittest.main()
