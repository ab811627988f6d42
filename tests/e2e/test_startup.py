"""The client starts on a real desktop, shows the campus page and keeps running when closed."""

import os
import time
import unittest

from harness import (USER_AGENT, ClientTestCase, distinct_colours, run, screenshot,
                     wait_for_value, wait_until)


class StartupTest(ClientTestCase):

    def test_loads_the_campus_page_in_a_full_window(self):
        client = self.start_client()
        request = self.wait_for_request(lambda r: r["path"] == "/" and "room=" in (r["query"] or ""),
                                        what="the campus page request")
        self.assertEqual(request["query"], "room=main")
        self.assertEqual(request["userAgent"], USER_AGENT)
        window = client.window_id()
        _, _, width, height = client.geometry(window)
        self.assertEqual((width, height), (1440, 900))
        # The page script reports the window mode once the page has loaded.
        self.wait_for_record("__onNativeMiniWindowChanged")
        time.sleep(1)  # the loading cover fades out
        shot = screenshot(os.path.join(os.environ.get("TILEWICK_ARTIFACTS", client.home),
                                       "startup.png"), window)
        self.assertGreater(distinct_colours(shot), 20, "the page is drawn, not a blank window")

    def test_restores_a_saved_full_frame_fitted_to_the_screen(self):
        # The test screen is 1920 x 1200 with no panels: the work area is the whole screen.
        # Frames are measured from the bottom-left corner, y up; the window's outer top-left
        # corner is where the frame puts it.
        # The frame is the whole window, its decorations included, and lies inside the screen.
        client = self.start_client({"Tilewick.FullWindowFrame": "{{1500, 50}, {1000, 700}}"})
        window = client.window_id()
        wait_for_value(lambda: client.outer_geometry(window), (1920 - 1000, 1200 - 50 - 700, 1000, 700),
                       "the saved frame moved left until its right edge meets the screen's")

    def test_close_hides_and_a_second_launch_shows_the_same_window(self):
        client = self.start_client()
        window = client.window_id()
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "alt+F4")  # through the window manager, as a user closes it
        wait_until(lambda: not client.is_viewable(window), what="the window to hide")
        self.assertTrue(client.alive(), client.log_text())
        self.assertTrue(client.bus_name_owned())
        second = client.launch_again()
        self.assertEqual(second.returncode, 0)
        wait_until(lambda: client.is_viewable(window), what="the window to come back")
        self.assertEqual(client.window_id(), window, "the same window, not a second one")


if __name__ == "__main__":
    unittest.main()
