"""The client in a wlroots session (headless sway without XWayland, started by
wayland_session.py): the window runs natively, presence comes from the Wayland protocols."""

import json
import os
import subprocess
import unittest

from wayland_harness import WaylandTestCase, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def windows():
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True,
                                     text=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get("pid"):
            yield node
        stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))


def focused_app_id():
    return next((node.get("app_id") for node in windows() if node.get("focused")), None)


class SwayTest(WaylandTestCase):

    def test_idle_from_the_compositor_and_the_focused_application_from_its_window_list(self):
        _, mark = self.start_watching()
        self.assertFalse(self.snapshots()[mark - 1]["trustedCounter"])

        # The editor takes the focus; the compositor's window list names it.
        self.focus_native_window("code")
        wait_until(lambda: focused_app_id() == "code", what="the editor focused")
        self.wait_for_snapshot(mark, lambda s: s["appCategory"] == "dev" and s["appName"] == "code",
                               "the editor in front")

        # No input: the idle time grows. Keys from a virtual keyboard reset it, and since no
        # client sees the keys of another, nothing claims typing.
        self.wait_for_snapshot(mark, lambda s: s["idleSec"] >= 3, "the idle time to grow")
        typed_from = len(self.snapshots())
        subprocess.run(["wtype", "hello"], check=True)
        self.wait_for_snapshot(typed_from, lambda s: s["idleSec"] <= 1, "the keys to reset idle")
        self.wait_for_snapshot(typed_from, lambda s: s["idleSec"] >= 2, "the idle time to grow")
        typed = self.snapshots()[typed_from:]
        self.assertFalse(any(s["typing"] for s in typed))
        self.assertEqual(sum(s["deltaKeys"] for s in typed), 0)

    def test_mini_mode_runs_natively_and_the_page_knows(self):
        mark = len(self.server.records("__onNativeMiniWindowChanged"))
        client = self.start_client({"Tilewick.LastMiniMode": "true",
                                    "Tilewick.LastMiniPinned": "true"})
        # sway tiles it and nothing keeps it above: the page hears it unpinned.
        self.wait_for_mode(mark, True, False)
        self.assertTrue(client.alive())
        # A native Wayland window: the compositor has it, and places it itself.
        wait_until(lambda: any(node["pid"] == client.process.pid for node in windows()),
                   what="the client's window on the compositor")


if __name__ == "__main__":
    unittest.main()
