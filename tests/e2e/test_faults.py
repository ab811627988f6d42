"""Faults a browser would survive: the page's process dying, sick or missing campus servers,
an address the engine refuses, and settings that cannot be saved."""

import base64
import os
import signal
import time
import unittest

from harness import (BUILD_DIR, CampusServer, Client, ClientTestCase, answer_save_dialog,
                     other_windows, run, wait_until)
from proctree import command_name, tree

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE_SITE = os.path.join(HERE, "bridge_site")
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")
# A build whose default and fallback campus servers share a host (tests/CMakeLists.txt).
SAME_HOST_CLIENT = os.path.join(BUILD_DIR, "tests", "tilewick-same-host-test")
DEFAULT_PORT = 27814
FALLBACK_PORT = 27815


def web_processes(client):
    return [pid for pid in tree(client.process.pid)[1:]
            if command_name(pid).startswith("WebKitWebProces")]




def page_requests(server):
    return [r for r in server.requests() if r["path"] == "/"]


class PageProcessTest(ClientTestCase):

    def kill_web_process(self, client):
        pids = wait_until(lambda: web_processes(client), what="the page's process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def test_a_killed_page_process_brings_the_page_back_and_a_second_death_stops(self):
        client = self.start_client()
        window = client.window_id()
        self.wait_for_record("pageLoaded")
        self.kill_web_process(client)
        wait_until(lambda: len(self.server.records("pageLoaded")) >= 2, timeout=60,
                   what="the page to load again")
        self.assertTrue(client.alive(), client.log_text())

        # Dying again soon after: the error cover with its retry button, no restart loop.
        requests = len(page_requests(self.server))
        self.kill_web_process(client)
        time.sleep(4)
        self.assertEqual(len(page_requests(self.server)), requests, "no reload by itself")
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "Return")  # the retry button has the focus
        wait_until(lambda: len(self.server.records("pageLoaded")) >= 3, timeout=60,
                   what="the retry to load the page")


class SickServerTest(unittest.TestCase):
    """The same-host build: its default server at DEFAULT_PORT, its fallback at FALLBACK_PORT."""

    def start_client(self, settings=None):
        client = Client(settings=settings or {}, executable=SAME_HOST_CLIENT)
        self.addCleanup(client.cleanup)
        return client.start()

    def start_server(self, port, *options):
        server = CampusServer(port=port, options=options)
        self.addCleanup(server.stop)
        return server

    def assert_fallback_serves_the_page(self, *default_options):
        default = self.start_server(DEFAULT_PORT, *default_options)
        fallback = self.start_server(FALLBACK_PORT)
        self.start_client()
        wait_until(lambda: fallback.records("pageLoaded"), timeout=60,
                   what="the page from the fallback server")
        self.assertEqual(len(page_requests(default)), 1, "the default server was asked once")
        self.assertEqual(page_requests(fallback)[0]["query"], "room=main")

    def test_a_server_error_from_the_default_server_falls_back(self):
        self.assert_fallback_serves_the_page("--status", "503")

    def test_an_answer_cut_off_half_way_falls_back(self):
        self.assert_fallback_serves_the_page("--cut-off")

    def test_an_answer_that_stalls_after_its_first_bytes_falls_back(self):
        self.assert_fallback_serves_the_page("--stall")

    def test_both_sick_on_one_host_asks_each_once(self):
        default = self.start_server(DEFAULT_PORT, "--status", "502")
        fallback = self.start_server(FALLBACK_PORT, "--status", "503")
        self.start_client()
        wait_until(lambda: page_requests(fallback), timeout=60, what="the fallback to be asked")
        time.sleep(4)
        self.assertEqual(len(page_requests(default)), 1, default.requests())
        self.assertEqual(len(page_requests(fallback)), 1, fallback.requests())

    def test_retry_after_both_were_down_reaches_the_default_server_again(self):
        client = self.start_client()
        window = client.window_id()
        time.sleep(4)  # both refusals come at once; the error cover is up by now
        default = self.start_server(DEFAULT_PORT)
        time.sleep(1)
        self.assertEqual(default.requests(), [], "nothing retries by itself")
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "Return")
        wait_until(lambda: default.records("pageLoaded"), timeout=60,
                   what="the retry to load the page from the default server")

    def test_an_address_the_engine_refuses_shows_the_error_cover(self):
        client = self.start_client({"Tilewick.ServerURL": "http://127.0.0.1:1"})
        window = client.window_id()
        time.sleep(3)
        # The cover's buttons take the keyboard: Tab moves from retry to the switch button,
        # which opens the room and server dialog.
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "Tab")
        time.sleep(0.3)
        run("xdotool", "key", "Return")
        dialog = wait_until(lambda: (other_windows(client, window) or [None])[0],
                            what="the room and server dialog from the error cover")
        run("xdotool", "windowactivate", "--sync", dialog)
        run("xdotool", "key", "Escape")

    def test_settings_that_cannot_be_saved_are_reported_once(self):
        default = self.start_server(DEFAULT_PORT)
        client = Client(settings=None, executable=SAME_HOST_CLIENT)
        self.addCleanup(client.cleanup)
        # A file where the settings folder belongs: nothing can be written there.
        os.makedirs(client.env["XDG_CONFIG_HOME"])
        with open(os.path.join(client.env["XDG_CONFIG_HOME"], "tilewick"), "w") as blocker:
            blocker.write("not a folder")
        client.start()
        window = client.window_id()
        wait_until(lambda: default.records("pageLoaded"), timeout=60, what="the page")
        for x in (100, 140, 180):
            run("xdotool", "windowmove", "--sync", window, str(x), "80")
            time.sleep(0.5)
        record = wait_until(lambda: default.records("__onNativeSettingsUnsaved"),
                            what="the page to learn that settings are not saved")
        self.assertIn("无法写入设置文件", record[0]["args"][0])
        alert = wait_until(lambda: (other_windows(client, window) or [None])[0],
                           what="the alert for the member")
        self.assertEqual(run("xdotool", "getwindowname", alert).strip(), "Tilewick")
        run("xdotool", "windowactivate", "--sync", alert)
        run("xdotool", "key", "Return")
        wait_until(lambda: not other_windows(client, window), what="the alert to close")
        for x in (220, 260):
            run("xdotool", "windowmove", "--sync", window, str(x), "80")
            time.sleep(0.8)
        self.assertEqual(other_windows(client, window), [], "one message, not one per save")
        self.assertEqual(len(default.records("__onNativeSettingsUnsaved")), 1)
        self.assertTrue(client.alive(), client.log_text())


class SaveBurstTest(unittest.TestCase):

    def save_dialogs(self):
        return run("xdotool", "search", "--onlyvisible", "--name", "^存储图片$", check=False).split()

    def test_twenty_save_requests_open_one_dialog_and_the_name_gets_png(self):
        server = CampusServer(root=BRIDGE_SITE)
        self.addCleanup(server.stop)
        client = Client(settings={"Tilewick.ServerURL": server.url + "/save-burst"})
        self.addCleanup(client.cleanup)
        client.start()
        main = client.window_id()
        dialog = wait_until(lambda: (self.save_dialogs() or [None])[0], what="the save dialog")
        time.sleep(1.5)
        self.assertEqual(len(self.save_dialogs()), 1, "one save dialog, not twenty")
        target = os.path.join(client.home, "saved", "burst")
        os.makedirs(os.path.dirname(target))
        answer_save_dialog(dialog, target)
        wait_until(lambda: os.path.exists(target + ".png"), what="the image saved with .png")
        with open(target + ".png", "rb") as file:
            self.assertEqual(file.read(), PNG)
        self.assertFalse(os.path.exists(target))
        time.sleep(1.5)
        self.assertEqual(other_windows(client, main), [], "the other requests were dropped")


if __name__ == "__main__":
    unittest.main()
