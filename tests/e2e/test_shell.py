"""The application shell on a real desktop: a tilewick:// link handed to the running client by
a second process over D-Bus, the tray item on a StatusNotifierWatcher with its exported menu,
and the menu bar's keyboard shortcuts acting on the window and the page."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (BUILD_DIR, TRAY_ROWS, CampusServer, Client, ClientTestCase,
                     StatusNotifierWatcher, other_windows, press_keys, run,
                     wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE_SITE = os.path.join(HERE, "bridge_site")
ICON = os.path.join(HERE, "..", "..", "data", "icons", "app.tilewick.Tilewick.svg")


def menu_event(item, row_id):
    """The panel telling the item that a row of its menu was clicked."""
    run("dbus-send", "--session", "--type=method_call", "--dest=" + item["service"],
        item["properties"]["Menu"], "com.canonical.dbusmenu.Event", "int32:%d" % row_id,
        "string:clicked", "variant:int32:0", "uint32:0")


class DeepLinkTest(ClientTestCase):

    def test_a_second_launch_hands_the_link_to_the_running_client(self):
        client = self.start_client()
        self.wait_for_request(lambda r: r["path"] == "/" and r["query"] == "room=main",
                              what="the first campus load")
        client.window_id()
        started = time.monotonic()
        second = client.launch_again("tilewick://open?room=Design%20Team&map=hq&x=3", timeout=10)
        elapsed = time.monotonic() - started
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        # The second process only forwards the link; it builds no window of its own.
        self.assertLess(elapsed, 5, "the second process exits at once")
        request = self.wait_for_request(lambda r: r["path"] == "/" and "DesignTeam" in (r["query"] or ""),
                                        what="the link's campus address")
        self.assertEqual(request["query"], "room=DesignTeam&map=hq&x=3")
        self.assertTrue(client.alive())
        self.assertEqual(client.read_settings().get("Tilewick.RoomID"), "DesignTeam")

    def test_a_link_never_changes_the_server(self):
        client = self.start_client()
        client.window_id()
        second = client.launch_again("https://elsewhere.example/?room=Lobby&server=https%3A%2F%2Felsewhere.example")
        self.assertEqual(second.returncode, 0)
        request = self.wait_for_request(lambda r: r["path"] == "/" and r["query"] == "room=Lobby",
                                        what="the campus of the chosen server")
        self.assertEqual(request["query"], "room=Lobby")
        self.assertEqual(client.read_settings().get("Tilewick.ServerURL"), self.server.url)

    def test_a_first_launch_with_a_link_opens_it(self):
        client = self.start_client(args=["tilewick://open?room=Launch&map=beach&y=5"])
        request = self.wait_for_request(lambda r: r["path"] == "/" and "map=beach" in (r["query"] or ""),
                                        what="the link's campus address")
        self.assertEqual(request["query"], "room=Launch&map=beach&y=5")
        client.window_id()

    def test_the_installed_desktop_entry_hands_links_to_the_client(self):
        prefix = tempfile.mkdtemp(prefix="tilewick-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
        share = os.path.join(prefix, "share")
        with open(os.path.join(share, "applications", "app.tilewick.Tilewick.desktop"), encoding="utf-8") as entry:
            text = entry.read()
        self.assertIn("MimeType=x-scheme-handler/tilewick;", text)
        self.assertIn("Exec=tilewick %u", text)
        self.assertTrue(os.path.exists(os.path.join(share, "icons", "hicolor", "scalable", "apps",
                                                    "app.tilewick.Tilewick.svg")))

        client = Client(settings={"Tilewick.ServerURL": self.server.url})
        self.addCleanup(client.cleanup)
        client.env["XDG_DATA_DIRS"] = share + ":" + client.env.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share")
        client.env["PATH"] = os.path.join(prefix, "bin") + ":" + client.env["PATH"]
        client.start()
        client.window_id()
        # What a browser or file manager does with a clicked link: ask the desktop for the
        # scheme's handler, which starts "tilewick <link>".
        opened = subprocess.run(["gio", "open", "tilewick://open?room=FromDesktop&map=valley"],
                                env=client.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        request = self.wait_for_request(lambda r: r["path"] == "/" and "FromDesktop" in (r["query"] or ""),
                                        what="the link's campus address")
        self.assertEqual(request["query"], "room=FromDesktop&map=valley")


class TrayTest(ClientTestCase):

    def setUp(self):
        self.watcher = StatusNotifierWatcher()
        self.addCleanup(self.watcher.stop)

    def test_tray_item_registers_with_its_nine_rows(self):
        client = self.start_client()
        item = self.watcher.next_item()
        properties = item["properties"]
        self.assertEqual(properties.get("Title"), "Tilewick · 悬浮小窗与考勤")
        self.assertEqual(properties.get("Status"), "Active")
        # The icon is not installed in this test's data folders: the panel finds it in the build
        # tree's own icon theme.
        self.assertEqual(properties.get("IconName"), "app.tilewick.Tilewick")
        self.assertEqual(os.path.realpath(properties.get("IconThemePath", "")),
                         os.path.realpath(os.path.join(BUILD_DIR, "data", "icons")))
        self.assertEqual(properties.get("XAyatanaLabel", ""), "")
        rows = [(row["type"], row["label"]) for row in item["rows"]]
        self.assertEqual(rows, TRAY_ROWS)
        self.assertTrue(all(row["enabled"] for row in item["rows"]))
        # The shortcuts the menu bar answers, which the panel writes as this desktop does.
        shortcuts = {index: item["rows"][index]["shortcut"] for index in (0, 5, 6, 8)}
        self.assertEqual(shortcuts, {0: [["Control", "Shift", "p"]], 5: [["Control", "comma"]],
                                     6: [["Control", "Shift", "a"]], 8: [["Control", "q"]]})

        # Clicking "展开完整办公园区" and then the mini toggle goes through the same actions as
        # the menu bar: the window turns into the 344 x 242 corner panel.
        window = client.window_id()
        self.wait_for_record("__onNativeMiniWindowChanged")
        menu_event(item, self.row_id(item, 0))
        wait_until(lambda: client.geometry(window)[2:] == (344, 242), timeout=15,
                   what="the mini corner panel")
        self.assertTrue(client.alive())

    def test_tray_shows_the_installed_icon(self):
        client = Client(settings={"Tilewick.ServerURL": self.server.url})
        self.addCleanup(client.cleanup)
        icons = os.path.join(client.env["XDG_DATA_HOME"], "icons", "hicolor", "scalable", "apps")
        os.makedirs(icons)
        shutil.copy(ICON, icons)
        client.start()
        properties = self.watcher.next_item()["properties"]
        self.assertEqual(properties.get("IconName"), "app.tilewick.Tilewick")
        self.assertEqual(properties.get("XAyatanaLabel", ""), "")

    def row_id(self, item, index):
        return item["rows"][index]["id"]


class ShortcutTest(ClientTestCase):

    def test_ctrl_2_jumps_to_the_valley_map(self):
        client = self.start_client()
        window = client.window_id()
        self.wait_for_record("pageLoaded")
        press_keys(window, "ctrl+2")
        self.wait_for_record("click", lambda record: record.get("args") == ["map-tab", "valley"])
        self.wait_for_record("__closeAllModals")

    def test_ctrl_shift_p_toggles_the_mini_window(self):
        client = self.start_client()
        window = client.window_id()
        self.wait_for_record("__onNativeMiniWindowChanged")
        self.assertEqual(client.geometry(window)[2:], (1440, 900))
        press_keys(window, "ctrl+shift+p")
        wait_until(lambda: client.geometry(window)[2:] == (344, 242), timeout=15,
                   what="the mini corner panel")
        press_keys(window, "ctrl+shift+p")
        wait_until(lambda: client.geometry(window)[2:] == (1440, 900), timeout=15,
                   what="the full window back")


class RoomDialogTest(ClientTestCase):

    def dialog_of(self, client, main_window):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(client.process.pid)],
                               capture_output=True, text=True).stdout.split()
        others = [window for window in found if window != main_window]
        return others[0] if others else None

    def open_dialog(self, client, window):
        run("xdotool", "windowactivate", "--sync", window, check=False)
        run("xdotool", "key", "--clearmodifiers", "ctrl+l")
        dialog = wait_until(lambda: self.dialog_of(client, window), what="the room and server dialog")
        run("xdotool", "windowactivate", "--sync", dialog, check=False)
        return dialog

    def keys(self, *keys):
        run("xdotool", "key", "--clearmodifiers", *keys)

    def test_enter_connects_to_the_typed_room_and_escape_changes_nothing(self):
        client = self.start_client()
        window = client.window_id()
        self.wait_for_record("pageLoaded")

        self.open_dialog(client, window)
        self.keys("ctrl+a")
        run("xdotool", "type", "Team 7")
        self.keys("Return")  # the default button, "连接园区"
        self.wait_for_request(lambda r: r["path"] == "/" and r["query"] == "room=Team7",
                              what="the campus of the typed room")
        wait_until(lambda: not self.dialog_of(client, window), what="the dialog to close")
        self.assertEqual(client.read_settings().get("Tilewick.RoomID"), "Team7")
        self.assertEqual(client.read_settings().get("Tilewick.ServerURL"), self.server.url)

        loads = len(self.server.requests())
        self.open_dialog(client, window)
        run("xdotool", "type", "Elsewhere")
        self.keys("Escape")
        wait_until(lambda: not self.dialog_of(client, window), what="the dialog to close")
        time.sleep(1)
        self.assertEqual(client.read_settings().get("Tilewick.RoomID"), "Team7")
        self.assertFalse(any(r["path"] == "/" for r in self.server.requests()[loads:]),
                         "cancelling does not reconnect")


class QuitTest(ClientTestCase):
    """The quit a launcher's action asks for over D-Bus (gapplication, as a desktop entry's Exec
    line runs it), and Ctrl+Q pressed inside the dialog, end the client also while one of its
    dialogs is open."""

    def action(self, name):
        """Asks for the action without waiting: the answer to an action that opens a dialog
        comes only once the dialog has closed."""
        caller = subprocess.Popen(["gapplication", "action", "app.tilewick.Tilewick", name],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(caller.wait)
        self.addCleanup(caller.kill)

    def assert_quits_over_the_dialog(self, client, keys=None):
        """Quits with the launcher's action, or with `keys` typed into the dialog."""
        main = client.window_id()
        dialog = wait_until(lambda: other_windows(client, main), what="a dialog of the client")[0]
        if keys:
            time.sleep(0.5)
            run("xdotool", "windowactivate", "--sync", dialog, check=False)
            run("xdotool", "key", "--clearmodifiers", keys)
        else:
            self.action("terminate")
        try:
            client.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the client is still running behind its dialog")
        self.assertEqual(client.process.returncode, 0, client.log_text())
        self.assertIn("Tilewick.FullWindowFrame", client.read_settings(),
                      "the window's place is saved as at every quit")

    def test_quit_while_the_room_and_server_dialog_is_open(self):
        client = self.start_client()
        self.wait_for_record("pageLoaded")
        self.action("showRoomAndServerSheet")
        self.assert_quits_over_the_dialog(client)

    def test_quit_while_the_page_asks_one_question_after_another(self):
        server = CampusServer(root=BRIDGE_SITE)
        self.addCleanup(server.stop)
        client = self.start_client({"Tilewick.ServerURL": server.url + "/dialogs"})
        self.assert_quits_over_the_dialog(client)

    def test_ctrl_q_in_a_dialog_quits(self):
        # The page's own alert and the client's room and server dialog, whose text field holds
        # the focus.
        server = CampusServer(root=BRIDGE_SITE)
        self.addCleanup(server.stop)
        for name, address in (("page alert", server.url + "/alert"), ("room dialog", server.url)):
            with self.subTest(name):
                client = self.start_client({"Tilewick.ServerURL": address})
                try:
                    if name == "room dialog":
                        press_keys(client.window_id(), "ctrl+l")
                    self.assert_quits_over_the_dialog(client, "ctrl+q")
                    self.assertEqual(client.read_settings().get("Tilewick.ServerURL"), address)
                finally:
                    client.cleanup()


if __name__ == "__main__":
    unittest.main()
