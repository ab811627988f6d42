"""Links that leave the client, with the real engine and real desktop handlers: a member's click
on another application's link reaches that application after the member agreed, a page's own
script cannot start it, and a burst of scripted web links opens the browser once."""

import os
import time
import unittest

from harness import CampusServer, Client, install_handlers, other_windows, run, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "app_links_site")
MEETING = "zoommtg://zoom.us/join?confno=4242&pwd=tilewick"
MAIL = "mailto:team@example.test?subject=campus"
# The colour of the link that fills the test page; a cover over the page would hide it.
LINK_COLOUR = (0xE1, 0xAF, 0x78)


def pixel(window, x, y):
    """The colour of one pixel of a window, as (red, green, blue)."""
    text = run("import", "-window", window, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
               "txt:-")
    values = text.splitlines()[-1].split("(")[1].split(")")[0].split(",")
    return tuple(int(float(value)) for value in values[:3])


class AppLinksTest(unittest.TestCase):
    def setUp(self):
        # One server per test, so each test reads only its own page's records and requests.
        self.server = CampusServer(root=SITE)
        self.addCleanup(self.server.stop)

    def start_client(self, path, handlers, other_types=()):
        client = Client(settings={"Tilewick.ServerURL": self.server.url + path})
        self.addCleanup(client.cleanup)
        opened = install_handlers(client, handlers, other_types)
        client.start()
        self.window = client.window_id()
        wait_until(lambda: self.server.records("loaded"), timeout=30, what="the page to load")
        time.sleep(1)  # the loading cover fades out
        return client, opened

    def click_the_link(self, client):
        run("xdotool", "windowactivate", "--sync", self.window)
        x, y, width, height = client.geometry(self.window)
        run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2),
            "click", "1")

    def wait_for_question(self, client):
        return wait_until(lambda: (other_windows(client, self.window) or [None])[0],
                          what="the question whether to open the link")

    def answer(self, dialog, always):
        """Answers the question with the keyboard: the check box comes first, then the buttons,
        "取消" (the default) before "打开". "打开" answers only a moment after the question
        appeared."""
        time.sleep(1.5)
        run("xdotool", "windowactivate", "--sync", dialog)
        if always:
            run("xdotool", "key", "space")
        run("xdotool", "key", "Tab", "Tab", "space")

    def page_loads(self):
        return [r for r in self.server.requests() if not r["path"].startswith("/record")]

    def test_a_members_click_on_a_meeting_link_asks_then_opens_the_meeting_application(self):
        client, opened = self.start_client("/meeting", {"zoommtg": "Meeting"})
        self.click_the_link(client)
        self.answer(self.wait_for_question(client), always=True)
        wait_until(lambda: opened("zoommtg") == [MEETING], what="the meeting application")
        self.assertEqual(client.read_settings().get("Tilewick.AllowedLinkSchemes"),
                         "zoommtg %s;" % self.server.url, "allowed for this campus")

        # Allowed for good: the next click opens it without a question.
        self.click_the_link(client)
        wait_until(lambda: len(opened("zoommtg")) == 2, what="the meeting application again")
        self.assertEqual(other_windows(client, self.window), [], "no question the second time")

    def test_a_scripted_click_on_the_meeting_link_starts_nothing(self):
        client, opened = self.start_client("/meeting-scripted", {"zoommtg": "Meeting"})
        wait_until(lambda: self.server.records("clicked"), what="the page's own clicks")
        time.sleep(3)
        self.assertEqual(other_windows(client, self.window), [], "no question")
        self.assertEqual(opened("zoommtg"), [])
        self.assertTrue(client.alive(), client.log_text())

    def test_a_mail_link_reaches_the_mail_application_and_the_campus_stays(self):
        client, opened = self.start_client("/mail", {"mailto": "Mail"})
        loads = len(self.page_loads())
        self.click_the_link(client)
        self.answer(self.wait_for_question(client), always=False)
        wait_until(lambda: opened("mailto") == [MAIL], what="the mail application")
        time.sleep(2)
        self.assertEqual(len(self.page_loads()), loads, "neither a reload nor the fallback")
        x, y, width, height = client.geometry(self.window)
        self.assertEqual(pixel(self.window, width // 2, height // 4), LINK_COLOUR,
                         "the page shows, with no cover over it")
        self.assertNotIn("Tilewick.AllowedLinkSchemes", client.read_settings())

    def test_a_link_to_a_file_manager_is_not_followed(self):
        client, opened = self.start_client("/share", {"smb": "Files"},
                                           other_types=["inode/directory"])
        self.click_the_link(client)
        time.sleep(3)
        self.assertEqual(other_windows(client, self.window), [], "no question")
        self.assertEqual(opened("smb"), [])

    def test_a_burst_of_scripted_web_links_opens_the_browser_once(self):
        client, opened = self.start_client("/web-burst", {"http": "Browser", "https": "Browser"})
        wait_until(lambda: self.server.records("clicked"), what="the page's own clicks")
        wait_until(lambda: opened("http"), what="the browser")
        time.sleep(3)
        self.assertEqual(len(opened("http")), 1, opened("http"))
        self.assertTrue(all("/outside?n=" in url for url in opened("http")))


if __name__ == "__main__":
    unittest.main()
