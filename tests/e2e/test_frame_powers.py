"""A campus that embeds another site: the embedded frame, a real page on another loopback host,
gets none of the client's powers on its own — not the microphone, not a save dialog, not the
window, not the browser, not another application, not an endless row of dialogs — while the
campus keeps what it has. Each test drives the real client and engine with the member's real
clicks and keys (xdotool)."""

import glob
import os
import time
import unittest

from harness import CampusServer, Client, install_handlers, other_windows, run, wait_until
# A sound server with a null microphone, for the devices the pages ask for.
from test_webapp import setUpModule, tearDownModule  # noqa: F401

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "frame_powers_site")


def window_name(window):
    return run("xdotool", "getwindowname", window).strip()


class FramePowersTest(unittest.TestCase):
    def setUp(self):
        self.campus = self.serve()
        self.board = self.serve("127.0.0.2")
        self.third = self.serve("127.0.0.3")

    def serve(self, host=None):
        server = CampusServer(root=SITE, options=["--host", host] if host else [])
        self.addCleanup(server.stop)
        return server

    def start_client(self, scenario, handlers=None, settings=None):
        path = "/%s/%s/%s" % (scenario, self.board.url.split("//")[1], self.third.url.split("//")[1])
        values = {"Tilewick.ServerURL": self.campus.url + path}
        values.update(settings or {})
        self.client = Client(settings=values)
        self.addCleanup(self.client.cleanup)
        self.opened = install_handlers(self.client, handlers) if handlers else None
        self.client.start()
        self.window = self.client.window_id()
        self.wait_for_record("frame-loaded")
        time.sleep(1.5)  # the loading cover fades out, the window manager has placed the window
        return self.client

    def records(self, name):
        return [record["args"] for record in self.campus.records(name)]

    def wait_for_record(self, name, timeout=30):
        found = wait_until(lambda: self.records(name)[:1], timeout=timeout,
                           what="the page to record " + name)
        return found[0]

    def click_the_board(self, repeat=1):
        """The member's click in the middle of the embedded site."""
        run("xdotool", "windowactivate", "--sync", self.window)
        x, y, width, height = self.client.geometry(self.window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + 120 + (height - 160) // 2),
            "click", "--repeat", str(repeat), "--delay", "90", "1")

    def wait_for_dialog(self):
        return wait_until(lambda: (other_windows(self.client, self.window) or [None])[0],
                          what="a dialog")

    def assert_no_dialog(self):
        self.assertEqual(other_windows(self.client, self.window), [])

    def test_a_frame_gets_the_microphone_only_on_the_members_word_the_campus_at_once(self):
        self.start_client("media")
        self.assertEqual(self.wait_for_record("campus-media"), ["granted"])
        self.assert_no_dialog()

        self.click_the_board()
        question = self.wait_for_dialog()
        self.assertEqual(window_name(question), self.board.url, "the question names the frame")
        run("xdotool", "windowactivate", "--sync", question)
        run("xdotool", "key", "Escape")
        self.assertEqual(self.wait_for_record("frame-media"), ["NotAllowedError"])
        self.assertEqual(self.client.read_settings().get("Tilewick.FrameMediaAnswers"),
                         self.board.url + " microphone deny;")

        # Remembered: the next request is refused without a question.
        self.click_the_board()
        wait_until(lambda: len(self.records("frame-media")) == 2, what="the second answer")
        self.assertEqual(self.records("frame-media")[1], ["NotAllowedError"])
        self.assert_no_dialog()

    def test_a_frame_the_member_allowed_before_gets_the_microphone(self):
        self.start_client("media", settings={
            "Tilewick.FrameMediaAnswers": "http://127.0.0.2:%d microphone allow;" % self.board.port})
        self.click_the_board()
        self.assertEqual(self.wait_for_record("frame-media"), ["granted"])
        self.assert_no_dialog()

    def test_a_frames_download_needs_the_members_click_in_it_and_says_whose_it_is(self):
        self.start_client("download")
        self.wait_for_record("frame-offered")
        time.sleep(2)
        self.assert_no_dialog()

        self.click_the_board()
        dialog = self.wait_for_dialog()
        self.assertIn(self.board.url, window_name(dialog))
        run("xdotool", "windowactivate", "--sync", dialog)
        run("xdotool", "key", "Escape")

    def test_a_save_dialog_that_pops_up_while_the_member_types_saves_nothing(self):
        self.start_client("download-while-typing")
        run("xdotool", "windowactivate", "--sync", self.window)
        x, y, width, _ = self.client.geometry(self.window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + 50), "click", "1")
        time.sleep(0.5)
        # A chat line typed on: the dialog appears under the keys and takes the rest of them.
        run("xdotool", "type", "--delay", "60", "hello team")
        run("xdotool", "key", "Return")
        self.wait_for_record("campus-offered")
        dialog = self.wait_for_dialog()
        time.sleep(2)
        self.assertIn(dialog, other_windows(self.client, self.window), "the dialog is still open")
        # The dialog opens in the client's home or in the folder it was started from.
        candidates = glob.glob(os.path.join(self.client.home, "**", "*"), recursive=True)
        candidates += glob.glob(os.path.join(os.getcwd(), "*"))
        saved = [path for path in candidates if "team" in os.path.basename(path)
                 or os.path.basename(path) == "notes.desktop"]
        self.assertEqual(saved, [], "nothing was saved")
        run("xdotool", "windowactivate", "--sync", dialog)
        run("xdotool", "key", "Escape")
        wait_until(lambda: dialog not in other_windows(self.client, self.window),
                   what="the dialog to close")

    def test_a_frame_cannot_replace_the_campus_and_the_members_click_goes_to_the_browser(self):
        self.start_client("top", handlers={"http": "Browser", "https": "Browser"})
        self.click_the_board()
        wait_until(lambda: self.opened("http"), what="the browser")
        self.assertEqual(self.opened("http"), [self.third.url + "/sign-in-again"])
        time.sleep(2)
        self.assertEqual(self.third.records("loaded"), [], "the other site's page never ran")
        self.assertFalse(any(r["path"] == "/sign-in-again" for r in self.campus.requests()))
        # The campus is still there and still the campus: it answers the member.
        run("xdotool", "windowactivate", "--sync", self.window)
        x, y, width, _ = self.client.geometry(self.window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + 50), "click", "1")
        run("xdotool", "type", "x")
        self.assertTrue(self.client.alive())
        self.assertEqual(len(self.records("loaded")), 1, "no second load of the campus")

    def test_a_frames_scripted_link_clicks_open_nothing(self):
        self.start_client("scripted-links", handlers={"http": "Browser", "https": "Browser"})
        self.wait_for_record("scripted-links-done")
        self.wait_for_record("frame-navigated-itself")
        time.sleep(1.5)
        self.assertEqual(self.opened("http"), [], "the browser was never started")
        paths = [r["path"] for r in self.third.requests()]
        self.assertIn("/spam-1", paths, "the links went where they pointed, inside the frame")

    def test_a_double_click_does_not_answer_the_app_link_question(self):
        self.start_client("app-link", handlers={"zoommtg": "Meeting"})
        self.click_the_board(repeat=2)
        question = self.wait_for_dialog()
        time.sleep(2)
        self.assertEqual(self.opened("zoommtg"), [], "the second click answered nothing")
        self.assertIn(question, other_windows(self.client, self.window))
        self.assertEqual(window_name(question), self.board.url, "it names the page that asks")
        run("xdotool", "windowactivate", "--sync", question)
        run("xdotool", "key", "Escape")
        time.sleep(0.5)
        self.assertEqual(self.opened("zoommtg"), [])
        self.assertNotIn("Tilewick.AllowedLinkSchemes", self.client.read_settings())

    def test_the_member_stops_a_frames_dialog_flood(self):
        self.start_client("flood")
        self.click_the_board()
        first = self.wait_for_dialog()
        run("xdotool", "windowactivate", "--sync", first)
        run("xdotool", "key", "Return")
        wait_until(lambda: (other_windows(self.client, self.window) or [None])[0] not in (None, first),
                   what="the second dialog")
        second = self.wait_for_dialog()
        time.sleep(0.3)
        run("xdotool", "windowactivate", "--sync", second)
        # The check box "不再显示此网页的对话框" has the focus first; then the dialog's button.
        run("xdotool", "key", "space", "Return")
        self.assertEqual(self.wait_for_record("flood-done"), [40])
        time.sleep(1)
        self.assert_no_dialog()


if __name__ == "__main__":
    unittest.main()
