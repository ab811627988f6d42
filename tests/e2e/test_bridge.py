"""The page bridge with the real engine: fallback between campus servers, links leaving for the
browser, the preferences exchange, saving an image, script dialogs, and pages that are not the
campus."""

import base64
import os
import time
import unittest

from harness import (BUILD_DIR, CampusServer, Client, ClientTestCase, answer_save_dialog,
                     install_handlers, other_windows, run, wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE_SITE = os.path.join(HERE, "bridge_site")
FALLBACK_CLIENT = os.path.join(BUILD_DIR, "tests", "tilewick-fallback-test")
# Where the fallback test build looks for its fallback campus server (tests/CMakeLists.txt).
FALLBACK_PORT = 27813
AUTOSTART_NAME = "app.tilewick.Tilewick.desktop"
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")
PREF_KEYS = {"launchAtLogin", "startupMode", "lastMiniPinned", "miniOpacity", "activityMonitorEnabled",
             "roomID", "serverURL", "defaultServerURL", "accessibilityTrusted", "appVersion"}


def project_version():
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt"), encoding="utf-8") as cmake:
        for line in cmake:
            if line.startswith("project(") and "VERSION" in line:
                return line.split("VERSION")[1].split()[0]
    return None


def autostart_path(client):
    return os.path.join(client.env["XDG_CONFIG_HOME"], "autostart", AUTOSTART_NAME)




class CampusPrefsTest(ClientTestCase):
    """With the bundled campus page."""

    def test_the_page_receives_the_ten_preferences_after_load(self):
        self.start_client({"Tilewick.RoomID": "Lobby", "Tilewick.MiniOpacity": "0.8"})
        record = self.wait_for_record("__onNativePrefs")
        prefs = record["args"][0]
        self.assertEqual(set(prefs), PREF_KEYS)
        self.assertEqual(prefs["roomID"], "Lobby")
        self.assertEqual(prefs["miniOpacity"], 0.8)
        self.assertEqual(prefs["serverURL"], self.server.url)
        self.assertIs(prefs["launchAtLogin"], False)
        self.assertEqual(prefs["appVersion"], project_version())


class BridgeTest(unittest.TestCase):
    """With a test page that posts messages by the path it was loaded from."""

    def setUp(self):
        # One server per test, so each test reads only its own page's records.
        self.server = CampusServer(root=BRIDGE_SITE)
        self.addCleanup(self.server.stop)

    def start_client(self, path):
        client = Client(settings={"Tilewick.ServerURL": self.server.url + path})
        self.addCleanup(client.cleanup)
        return client

    def records(self, name):
        return [record["args"] for record in self.server.records(name)]

    def wait_for_record(self, name, predicate=lambda args: True, timeout=30):
        """The arguments of the first record of that name that satisfies the predicate."""
        found = wait_until(lambda: next(([args] for args in self.records(name) if predicate(args)), None),
                           timeout=timeout, what="the page to record " + name)
        return found[0]

    def test_a_patch_from_the_page_writes_the_autostart_entry(self):
        client = self.start_client("/patch-launch").start()
        wait_until(lambda: os.path.exists(autostart_path(client)), what="the autostart entry")
        with open(autostart_path(client), encoding="utf-8") as file:
            entry = file.read()
        self.assertIn("[Desktop Entry]\n", entry)
        self.assertIn("Exec=%s\n" % os.path.realpath(client.executable), entry)
        # The push after the finished load reports the entry.
        self.wait_for_record("__onNativePrefs", lambda args: args[0]["launchAtLogin"] is True)

    def test_save_image_writes_the_decoded_bytes_where_the_user_chose(self):
        client = self.start_client("/save-image").start()
        main = client.window_id()
        dialog = wait_until(lambda: (run("xdotool", "search", "--onlyvisible", "--name", "^存储图片$",
                                         check=False).split() or [None])[0],
                            what="the save dialog")
        time.sleep(0.5)
        self.assertNotEqual(dialog, main)
        target = os.path.join(client.home, "saved", "picture.png")
        os.makedirs(os.path.dirname(target))
        answer_save_dialog(dialog, target)
        wait_until(lambda: os.path.exists(target), what="the saved image")
        with open(target, "rb") as file:
            self.assertEqual(file.read(), PNG)

    def test_a_clicked_link_to_another_host_opens_in_the_browser(self):
        client = self.start_client("/link")
        opened = install_handlers(client, {"http": "Recording browser", "https": "Recording browser"})
        client.start()
        window = client.window_id()
        self.wait_for_record("loaded")
        time.sleep(1)  # the loading cover fades out
        run("xdotool", "windowactivate", "--sync", window)
        x, y, width, height = client.geometry(window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")
        url = "http://localhost:%d/outside?from=link" % self.server.port
        wait_until(lambda: url in opened("http"), what="the browser to get the link")
        time.sleep(1)
        self.assertFalse([r for r in self.server.requests() if r["path"] == "/outside"],
                         "the page stays where it was")

    def test_messages_from_a_page_on_another_host_change_nothing(self):
        client = self.start_client("/foreign").start()
        # The campus page sends the client to a page on another host, which posts and then
        # returns to the campus, whose request for the preferences comes after its messages.
        self.wait_for_record("loaded", lambda args: "/foreign-done" in args[0])
        prefs = self.wait_for_record("__onNativePrefs", lambda args: True)
        time.sleep(1)
        pushes = [args[0] for args in self.records("__onNativePrefs")]
        self.assertTrue(pushes)
        for prefs in pushes:
            self.assertIs(prefs["launchAtLogin"], False)
            self.assertEqual(prefs["roomID"], "main")
        self.assertFalse(os.path.exists(autostart_path(client)))
        self.assertNotIn("Tilewick.RoomID", client.read_settings())
        window = client.window_id()
        self.assertEqual(other_windows(client, window), [], "no save dialog")

    def answer_dialog(self, client, main, key):
        """Answers the next script dialog with a key; returns the dialog's title."""
        window = wait_until(lambda: (other_windows(client, main) or [None])[0],
                            what="a script dialog")
        time.sleep(0.5)  # mapped and given the focus by the window manager
        title = run("xdotool", "getwindowname", window).strip()
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", key)
        wait_until(lambda: window not in other_windows(client, main), what="the dialog to close")
        return title

    def test_script_dialogs_answer_the_page(self):
        client = self.start_client("/dialogs").start()
        main = client.window_id()

        def answer(key):
            self.assertEqual(self.answer_dialog(client, main, key), "Tilewick")

        answer("Escape")
        self.assertEqual(self.wait_for_record("prompt-cancelled"), [None])
        answer("Return")
        self.assertEqual(self.wait_for_record("prompt-accepted"), ["default"])
        answer("Return")
        self.assertEqual(self.wait_for_record("confirm"), [True])
        answer("Return")
        self.wait_for_record("alert-done")

    def test_a_frame_of_another_host_asks_in_its_own_name(self):
        frame_server = CampusServer(root=BRIDGE_SITE, options=["--host", "127.0.0.2"])
        self.addCleanup(frame_server.stop)
        client = Client(settings={"Tilewick.ServerURL": self.server.url + "/dialog-frame",
                                  "Tilewick.RoomID": str(frame_server.port)})
        self.addCleanup(client.cleanup)
        client.start()
        main = client.window_id()

        # The frame cannot speak in the client's name, also not through an alert taken from a
        # fresh empty frame of its own.
        origin = "http://127.0.0.2:%d" % frame_server.port
        self.assertEqual(self.answer_dialog(client, main, "Return"), origin)
        self.assertEqual(self.answer_dialog(client, main, "Escape"), origin)
        prompt = wait_until(lambda: [r["args"] for r in frame_server.records("frame-prompt")],
                            what="the frame's prompt answered")
        self.assertEqual(prompt, [[None]])


class FallbackTest(unittest.TestCase):
    """A build whose default server is down and whose fallback is localhost:FALLBACK_PORT."""

    def start_client(self):
        client = Client(settings={}, executable=FALLBACK_CLIENT)
        self.addCleanup(client.cleanup)
        return client.start()

    def start_server(self):
        server = CampusServer(port=FALLBACK_PORT)
        self.addCleanup(server.stop)
        return server

    def test_the_page_loads_from_the_fallback_server(self):
        server = self.start_server()
        self.start_client()
        request = wait_until(lambda: next((r for r in server.requests() if r["path"] == "/"), None),
                             what="the campus page from the fallback server")
        self.assertEqual(request["query"], "room=main")
        wait_until(lambda: server.records("pageLoaded"), what="the page to load")

    def test_with_both_down_retry_asks_the_fallback_again(self):
        client = self.start_client()
        window = client.window_id()
        time.sleep(3)  # both refusals come at once; the error cover is up by now
        server = self.start_server()
        time.sleep(1)
        self.assertEqual(server.requests(), [], "nothing retries by itself")
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "Return")  # the retry button has the focus
        request = wait_until(lambda: next((r for r in server.requests() if r["path"] == "/"), None),
                             what="the retry to reach the fallback server")
        self.assertEqual(request["query"], "room=main")


if __name__ == "__main__":
    unittest.main()
