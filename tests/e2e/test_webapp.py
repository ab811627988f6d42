"""The campus as a full web application, with the real engine: sound that starts by itself,
notifications granted to the campus only and shown by the desktop's notification server (a
stand-in on the private bus), downloads through the save dialog, the microphone making the member
"meeting", what the engine offers reported to the page, and canvases that come back after the
mini window.

Needs a sound server with a null microphone (test_activity's PulseAudio, started here too)."""

import json
import os
import stat
import subprocess
import time
import unittest

import test_activity
from harness import (CampusServer, Client, ClientTestCase, answer_save_dialog, distinct_colours,
                     python_with_gi, run, screenshot, wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
WEBAPP_SITE = os.path.join(HERE, "webapp_site")
CAPABILITY_KEYS = {"autoplay", "mediaCapture", "downloads", "notifications", "spellChecking", "webrtc"}


def setUpModule():
    try:
        test_activity.start_pulseaudio()
    except Exception:
        test_activity.tearDownModule()
        raise


def tearDownModule():
    test_activity.tearDownModule()


class NotificationServer:
    """The stand-in org.freedesktop.Notifications; its log holds the calls it received."""

    def __init__(self, folder, capabilities=()):
        self.log_path = os.path.join(folder, "notifications.log")
        self.process = subprocess.Popen(
            [python_with_gi(), os.path.join(HERE, "notification_service.py"), self.log_path]
            + list(capabilities), stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.stop()
            raise RuntimeError("the stand-in notification server did not start")

    def calls(self, name="Notify"):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as log:
            return [entry for entry in map(json.loads, filter(str.strip, log)) if entry["call"] == name]

    def invoke(self, number, action="default"):
        run("gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
            "--object-path", "/org/freedesktop/Notifications",
            "--method", "org.freedesktop.Notifications.Invoke", str(number), action)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        self.process.stdout.close()


def without_compositing_switch(client):
    """The engine draws through its compositor, as on a user's desktop (session.py turns it off)."""
    client.env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    return client


def region_colours(client, window, name, left, top, width, height):
    """How many colours a region of the window's content shows."""
    path = screenshot(os.path.join(client.home, name + ".png"), window)
    cropped = os.path.join(client.home, name + "-region.png")
    run("convert", path, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage", cropped)
    return distinct_colours(cropped)


class WebAppTest(unittest.TestCase):
    """With a test page whose behaviour depends on the path it was loaded from."""

    def setUp(self):
        self.server = CampusServer(root=WEBAPP_SITE)
        self.addCleanup(self.server.stop)

    def start_client(self, path, start=True):
        client = Client(settings={"Tilewick.ServerURL": self.server.url + path})
        self.addCleanup(client.cleanup)
        return client.start() if start else client

    def start_notification_server(self, client, capabilities=()):
        server = NotificationServer(client.home, capabilities)
        self.addCleanup(server.stop)
        return server

    def records(self, name):
        return [record["args"] for record in self.server.records(name)]

    def wait_for_record(self, name, predicate=lambda args: True, timeout=40):
        found = wait_until(lambda: next(([args] for args in self.records(name) if predicate(args)), None),
                           timeout=timeout, what="the page to record " + name)
        return found[0]

    def test_sound_starts_without_a_gesture(self):
        self.start_client("/autoplay")
        self.assertEqual(self.wait_for_record("autoplay"), ["played"])

    def test_campus_notification_reaches_the_desktop_and_its_click_brings_the_window_back(self):
        client = self.start_client("/notify", start=False)
        notifications = self.start_notification_server(client)
        client.start()
        window = client.window_id()
        loaded = self.wait_for_record("loaded")
        self.assertEqual(loaded[1], "granted", "granted from the first script on")
        shown = wait_until(lambda: notifications.calls(), what="the notification on the desktop")[0]
        self.assertEqual((shown["summary"], shown["body"]), ("敲门", "小明在你门口"))
        self.assertEqual(shown["app"], "Tilewick")
        self.assertEqual(shown["icon"], "app.tilewick.Tilewick")
        self.assertIn("app.tilewick.Tilewick", shown["hints"].get("desktop-entry", ""))
        self.assertIn("default", shown["actions"][0::2])

        # Closed into the tray, the window comes back when the notification is clicked.
        run("xdotool", "windowactivate", "--sync", window, check=False)
        run("xdotool", "key", "--clearmodifiers", "ctrl+w")
        wait_until(lambda: not client.is_viewable(window), what="the window to close")
        notifications.invoke(shown["id"])
        wait_until(lambda: client.is_viewable(window), what="the window to come back")
        self.wait_for_record("notification-click")
        # The server closed it after the click: the page hears of that too.
        self.wait_for_record("notification-closed")

    def test_a_server_that_renders_markup_gets_the_body_escaped(self):
        body = '<b>小明</b> & <a href="https://x.example/?a=1&b=2">门口</a>'
        escaped = ("&lt;b&gt;小明&lt;/b&gt; &amp; &lt;a href=&quot;https://x.example/?a=1&amp;b=2"
                   "&quot;&gt;门口&lt;/a&gt;")
        for capabilities, expected in (((), body), (("body-markup",), escaped)):
            with self.subTest(capabilities=capabilities):
                client = self.start_client("/notify-markup", start=False)
                notifications = self.start_notification_server(client, capabilities)
                client.start()
                shown = wait_until(lambda: notifications.calls(), timeout=40,
                                   what="the notification on the desktop")[0]
                self.assertEqual((shown["summary"], shown["body"]), ("<i>敲门</i>", expected))
                client.cleanup()
                notifications.stop()

    def test_a_page_on_another_host_gets_no_notifications(self):
        client = self.start_client("/notify-elsewhere", start=False)
        notifications = self.start_notification_server(client)
        client.start()
        permission = self.wait_for_record("elsewhere")[0]
        self.assertNotEqual(permission, "granted")
        time.sleep(3)
        self.assertEqual([call for call in notifications.calls() if call["summary"] == "不该出现"], [])
        self.assertEqual(self.records("elsewhere-shown"), [])

    def test_asking_for_notifications_answers_what_the_page_reads(self):
        # Before it asks, when it asks (at load, without a click) and after: the campus is
        # granted throughout, a page on another host refused throughout.
        for path, host, expected in (("/ask-permission", "127.0.0.1", ["granted"] * 3),
                                     ("/ask-elsewhere", "localhost", ["denied"] * 3)):
            with self.subTest(host=host):
                client = self.start_client(path)
                try:
                    answer = self.wait_for_record("asked-permission",
                                                  lambda args: args[0].startswith(host + ":"))
                    self.assertEqual(answer[1:], expected)
                finally:
                    client.cleanup()

    def test_a_new_campus_server_may_notify_from_its_first_script(self):
        self.start_client("/switch-server")
        host, permission = self.wait_for_record("switched")
        self.assertEqual(host, "localhost:%d" % self.server.port)
        self.assertEqual(permission, "granted")

    def save_download_as(self, client, name):
        """Answers the page's download with `name` in a new folder and checks the file."""
        main = client.window_id()
        dialog = wait_until(lambda: (run("xdotool", "search", "--onlyvisible", "--name", "^存储下载的文件$",
                                         check=False).split() or [None])[0],
                            timeout=40, what="the save dialog")
        self.assertNotEqual(dialog, main)
        time.sleep(0.5)
        folder = os.path.join(client.home, "downloads")
        os.makedirs(folder)
        target = os.path.join(folder, name)
        answer_save_dialog(dialog, target)
        wait_until(lambda: os.path.exists(target), timeout=30, what="the downloaded file")
        with open(os.path.join(WEBAPP_SITE, "files", "report.csv"), "rb") as source, \
                open(target, "rb") as written:
            self.assertEqual(written.read(), source.read())
        wait_until(lambda: os.listdir(folder) == [name], what="no partial file left")

    def test_a_download_is_written_where_the_save_dialog_says(self):
        self.save_download_as(self.start_client("/download"), "campus-report.csv")

    def test_a_file_name_of_254_bytes_downloads(self):
        # The hidden partial file beside it could not have the whole name and more.
        self.save_download_as(self.start_client("/download-long"), "r" * 250 + ".csv")

    def test_a_dismissed_save_dialog_waits_for_the_members_next_click(self):
        client = self.start_client("/download-again")
        main = client.window_id()

        def save_dialog():
            return (run("xdotool", "search", "--onlyvisible", "--name", "^存储下载的文件$",
                        check=False).split() or [None])[0]

        dialog = wait_until(save_dialog, timeout=40, what="the save dialog")
        time.sleep(0.5)
        run("xdotool", "windowactivate", "--sync", dialog)
        run("xdotool", "key", "Escape")
        wait_until(lambda: not save_dialog(), what="the dialog to close")
        asked = len(self.records("asked"))
        wait_until(lambda: len(self.records("asked")) >= asked + 4, what="the page to ask again")
        self.assertIsNone(save_dialog(), "the page asked, the member had not pressed anything")

        x, y, width, height = client.geometry(main)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")
        wait_until(save_dialog, what="the save dialog after the member's click")

    def test_the_website_data_and_cache_are_private(self):
        client = self.start_client("/cookie", start=False)
        data = os.path.join(client.env["XDG_DATA_HOME"], "tilewick")
        cache = os.path.join(client.env["XDG_CACHE_HOME"], "tilewick")
        os.makedirs(data, mode=0o755)  # left open by an earlier run; the cache folder is new
        os.chmod(data, 0o755)
        client.start()
        self.wait_for_record("cookie")
        cookies = os.path.join(data, "cookies.sqlite")
        wait_until(lambda: os.path.exists(cookies), what="the cookie store")
        for folder in (data, cache):
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700, folder)

    def test_capturing_the_microphone_makes_the_member_meeting(self):
        self.start_client("/capture")
        self.assertEqual(self.wait_for_record("capture"), [1, "live"])
        snapshot = self.wait_for_record(
            "__onNativeActivity", lambda args: args[0]["micInUse"] and args[0]["state"] == "meeting")
        self.assertTrue(snapshot[0]["micInUse"])

    def test_the_page_learns_once_per_load_what_it_can_use(self):
        client = self.start_client("/", start=False)
        self.start_notification_server(client)
        client.start()
        capabilities, engine_type = self.wait_for_record("__onNativeCapabilities")
        self.assertEqual(set(capabilities), CAPABILITY_KEYS)
        # WebRTC is reported exactly as the engine gives it to the page.
        self.assertIs(capabilities["webrtc"], engine_type == "function")
        self.assertIs(capabilities["notifications"], True)
        self.assertIs(capabilities["autoplay"], True)
        self.assertIs(capabilities["spellChecking"], True, "English is there (hunspell-en-us)")
        time.sleep(2)
        self.assertEqual(len(self.records("__onNativeCapabilities")), 1)
        self.assertEqual(len(self.records("__onNativePrefs")), 1, "the preferences push stays")

    def test_a_canvas_shows_again_after_the_mini_window(self):
        client = without_compositing_switch(self.start_client("/canvas", start=False))
        client.start()
        window = client.window_id()
        self.wait_for_record("full-again", timeout=60)
        wait_until(lambda: client.geometry(window)[2] > 900, what="the full window")
        # The canvas (640 x 384 at 40, 40 of the page) lies below the menu bar.
        wait_until(lambda: region_colours(client, window, "canvas", 100, 130, 400, 250) >= 4,
                   timeout=15, what="the canvas drawn again")


class CampusMapTest(ClientTestCase):
    """With the bundled campus page."""

    def test_the_map_is_drawn_after_the_mini_window(self):
        client = without_compositing_switch(self.start_client())
        window = client.window_id()
        self.wait_for_record("__onNativePrefs")
        time.sleep(1)  # the loading cover fades out
        self.assertGreater(region_colours(client, window, "before", 300, 300, 300, 200), 3)
        run("xdotool", "windowactivate", "--sync", window, check=False)
        run("xdotool", "key", "--clearmodifiers", "alt+shift+m")
        wait_until(lambda: client.geometry(window)[2] < 700, what="the mini window")
        time.sleep(1)
        run("xdotool", "windowactivate", "--sync", window, check=False)
        run("xdotool", "key", "--clearmodifiers", "alt+shift+f")
        wait_until(lambda: client.geometry(window)[2] > 900, what="the full window")
        wait_until(lambda: region_colours(client, window, "after", 300, 300, 300, 200) > 3,
                   timeout=15, what="the map drawn again")


if __name__ == "__main__":
    unittest.main()
