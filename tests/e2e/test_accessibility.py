"""What a screen reader finds in the client's own controls, read through AT-SPI: the covers
with their roles, names and the busy wheel, the cover announced when it appears, the room
and server dialog with every control named, and the page's context menu."""

import json
import os
import socket
import subprocess
import time
import unittest

from harness import (BUILD_DIR, Client, ClientTestCase, press_keys, python_with_gi, run,
                     wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.join(HERE, "accessible_tree.py")
SAME_HOST_CLIENT = os.path.join(BUILD_DIR, "tests", "tilewick-same-host-test")
DEFAULT_PORT = 27814  # the same-host build's default server
ERROR_TITLE = "无法连接到像素园区服务器"
NAMED_ROLES = {"push button", "text", "entry", "check box", "menu item", "image", "animation",
               "alert", "notification", "dialog", "frame"}


def accessible_client(settings=None, executable=None):
    """A client whose toolkit talks to the accessibility bus, as on a desktop with a screen
    reader (the test session turns the bridge off for every other client)."""
    client = Client(settings=settings, **({"executable": executable} if executable else {}))
    client.env.pop("NO_AT_BRIDGE", None)
    return client


def nodes(tree):
    yield tree
    for child in tree["children"]:
        yield from nodes(child)


class AccessibilityTest(ClientTestCase):

    def tree(self, client):
        def read():
            text = subprocess.run([python_with_gi(), TREE, "dump", str(client.process.pid)],
                                  capture_output=True, text=True, timeout=60).stdout
            tree = json.loads(text or "null")
            return tree if tree and tree["children"] else None
        return wait_until(read, timeout=30, what="the client on the accessibility bus")

    def find(self, client, predicate, what):
        return wait_until(lambda: next((n for n in nodes(self.tree(client)) if predicate(n)), None),
                          timeout=30, what=what)

    def assert_every_control_named(self, tree):
        unnamed = [(n["role"], n["description"]) for n in nodes(tree)
                   if n["role"] in NAMED_ROLES and "showing" in n["states"] and not n["name"]]
        self.assertEqual(unnamed, [], "controls a screen reader could only call by their role")

    def test_the_error_cover_is_announced_as_an_alert_with_its_buttons(self):
        watcher = subprocess.Popen([python_with_gi(), TREE, "watch"], stdout=subprocess.PIPE,
                                   text=True)
        self.addCleanup(watcher.stdout.close)
        self.addCleanup(watcher.wait, 5)
        self.addCleanup(watcher.terminate)
        self.assertEqual(watcher.stdout.readline().strip(), "ready")

        # An address the engine refuses: the error cover comes without a fallback to wait for.
        client = accessible_client({"Tilewick.ServerURL": "http://127.0.0.1:1"},
                                   SAME_HOST_CLIENT)
        self.addCleanup(client.cleanup)
        client.start()

        def announced():
            while True:
                event = json.loads(watcher.stdout.readline())
                if event["role"] == "alert":
                    return event
        alert = announced()
        self.assertEqual(alert["name"], ERROR_TITLE)
        self.assertTrue(alert["description"], "the reason comes with the title")

        cover = self.find(client, lambda n: n["role"] == "alert" and "showing" in n["states"],
                          "the error cover")
        buttons = {n["name"] for n in nodes(cover) if n["role"] == "push button"}
        self.assertEqual(buttons, {"重试连接", "切换服务器 / 房间…"})
        self.assert_every_control_named(self.tree(client))
        loading = next(n for n in nodes(self.tree(client)) if n["role"] == "notification")
        self.assertNotIn("showing", loading["states"], "the loading cover is gone")

    def test_the_loading_cover_is_a_notification_with_a_busy_wheel(self):
        # The default server takes the connection and never answers: the member waits under
        # the loading cover.
        silent = socket.create_server(("127.0.0.1", DEFAULT_PORT))
        self.addCleanup(silent.close)
        client = accessible_client(executable=SAME_HOST_CLIENT)
        self.addCleanup(client.cleanup)
        client.start()
        cover = self.find(client, lambda n: n["role"] == "notification", "the loading cover")
        self.assertEqual(cover["name"], "Tilewick")
        wheels = [n for n in nodes(cover) if n["role"] == "animation"]
        self.assertEqual(len(wheels), 1)
        self.assertTrue(wheels[0]["name"])
        self.assertIn("showing", cover["states"])
        self.assertIn("busy", wheels[0]["states"], "the turning wheel reads as busy")

    def test_the_room_and_server_dialog_names_every_control(self):
        client = accessible_client({"Tilewick.ServerURL": self.server.url})
        self.addCleanup(client.cleanup)
        client.start()
        window = client.window_id()
        self.wait_for_record("pageLoaded")
        press_keys(window, "ctrl+l")
        dialog = self.find(client, lambda n: n["role"] in ("dialog", "alert")
                           and "showing" in n["states"]
                           and any(c["role"] == "text" for c in nodes(n)), "the dialog")
        entries = [n["name"] for n in nodes(dialog) if n["role"] == "text"]
        self.assertEqual(entries, ["房间号 (room)：", "云端服务器 URL："])
        buttons = {n["name"] for n in nodes(dialog) if n["role"] == "push button"}
        self.assertEqual(buttons, {"连接园区", "取消"})
        self.assert_every_control_named(dialog)
        run("xdotool", "key", "Escape")

    def test_the_page_menu_offers_developer_tools_only_with_the_switch(self):
        # The page's context menu as a screen reader reads it: "Inspect Element" opens a
        # console with the campus's powers, so it is there only for TILEWICK_DEVELOPER_TOOLS=1.
        for switch, offered in ((None, False), ("true", False), ("1", True)):
            with self.subTest(switch=switch):
                client = accessible_client({"Tilewick.ServerURL": self.server.url})
                client.env["LC_ALL"] = "C.UTF-8"  # the engine's own menu in English
                client.env.pop("TILEWICK_DEVELOPER_TOOLS", None)
                if switch is not None:
                    client.env["TILEWICK_DEVELOPER_TOOLS"] = switch
                try:
                    self.assert_page_menu(client, offered)
                finally:
                    client.cleanup()

    def assert_page_menu(self, client, inspect_offered):
        loads = len(self.server.records("pageLoaded"))
        client.start()
        window = client.window_id()
        wait_until(lambda: len(self.server.records("pageLoaded")) > loads, what="the campus page")
        time.sleep(1)  # the loading cover fades out
        x, y, width, height = client.geometry(window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "3")
        # A popup is a window of its own beside the main window, whose menu bar has menus too.
        popup = wait_until(lambda: next((w for w in self.tree(client)["children"]
                                         if w["role"] == "window" and "showing" in w["states"]
                                         and any(n["role"] == "menu item" for n in nodes(w))), None),
                           timeout=30, what="the page's context menu")
        items = [n["name"] for n in nodes(popup) if n["role"] == "menu item"]
        self.assertIn("Reload", items, "the engine's menu, as the member sees it")
        self.assertEqual("Inspect Element" in items, inspect_offered, items)
        run("xdotool", "key", "Escape")

if __name__ == "__main__":
    unittest.main()
