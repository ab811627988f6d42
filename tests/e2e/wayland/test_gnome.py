"""The client in a GNOME Wayland session (headless mutter with XWayland, started by
wayland_session.py): presence from the compositor, the mini window through XWayland."""

import os
import re
import subprocess
import time
import unittest

from wayland_harness import MINI_RECORD, WaylandTestCase, python_with_gi, wait_until
from harness import Client, run

HERE = os.path.dirname(os.path.abspath(__file__))
KEY_A = 30


def window_states(window):
    text = run("xprop", "-id", window, "_NET_WM_STATE", check=False)
    return set(re.findall(r"_NET_WM_STATE_\w+", text))


class GnomeWaylandTest(WaylandTestCase):

    def remote_input(self):
        return self.helper(python_with_gi(), os.path.join(HERE, "remote_input.py"))

    def test_compositor_input_resets_the_idle_time_and_motion_is_never_typing(self):
        input_ = self.remote_input()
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

    def test_a_chosen_backend_wins_and_the_native_window_still_tells_the_page(self):
        mark = len(self.server.records(MINI_RECORD))
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.LastMiniMode": "true",
                                  "Tilewick.LastMiniPinned": "true"})
        client.env["GDK_BACKEND"] = "wayland"
        self.addCleanup(client.cleanup)
        self.addCleanup(self.check_clean_exit, client)
        client.start()
        # The compositor places the native panel; the page still learns its state.
        self.wait_for_mode(mark, True, True)
        self.assertEqual(run("xdotool", "search", "--pid", str(client.process.pid), check=False)
                         .split(), [], "no window through XWayland")

    def test_focused_xwayland_editor_is_development(self):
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
        # A native Wayland window in front is unknown to XWayland: no name, no category.
        after = len(self.snapshots())
        self.focus_native_window()
        self.wait_for_snapshot(after, lambda s: s["appName"] == "" and s["appCategory"] == "other",
                               "nothing known in front")


if __name__ == "__main__":
    unittest.main()
