"""Nobody sees a locked screen or blanked displays, so the page is hidden from the engine then
(no frames, slow timers, document.visibilityState "hidden") and shown again at once after.

Besides the session of session.py these tests need a screen locker on the session bus;
setUpModule starts the stand-in (screensaver_service.py).
"""

import os
import time
import unittest

import test_activity
from harness import CampusServer, Client, ClientTestCase, run, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def setUpModule():
    try:
        test_activity.start_screensaver()
    except Exception:
        test_activity.tearDownModule()
        raise


def tearDownModule():
    test_activity.tearDownModule()


class PageVisibilityTest(ClientTestCase):

    @classmethod
    def setUpClass(cls):
        cls.server = CampusServer(root=os.path.join(HERE, "visibility_site"))

    def states(self, mark=0):
        return [r["args"][0] for r in self.server.records("visibility")][mark:]

    def wait_for_state(self, mark, state):
        wait_until(lambda: state in self.states(mark), timeout=30,
                   what="the page to become " + state + " (seen: %s)" % self.states(mark))
        return len(self.states())

    def test_locking_the_screen_hides_the_page_even_with_the_monitor_off(self):
        mark = len(self.states())
        self.start_client({"Tilewick.ActivityMonitorEnabled": "false"})
        mark = self.wait_for_state(mark, "visible")
        self.addCleanup(test_activity.set_screensaver_active, False)
        test_activity.set_screensaver_active(True)
        mark = self.wait_for_state(mark, "hidden")
        test_activity.set_screensaver_active(False)
        self.wait_for_state(mark, "visible")

    def test_blanked_displays_hide_the_page_while_snapshots_go_on(self):
        mark = len(self.states())
        activity_mark = len(self.server.records("activity"))
        self.start_client()
        mark = self.wait_for_state(mark, "visible")
        # The monitor hears of blanking as it happens, so it must be running first.
        wait_until(lambda: len(self.server.records("activity")) > activity_mark, timeout=30,
                   what="a first snapshot")
        activity_mark = len(self.server.records("activity"))
        self.addCleanup(run, "xset", "s", "reset")
        run("xset", "s", "activate")
        mark = self.wait_for_state(mark, "hidden")
        wait_until(lambda: ["hidden", True] in [r["args"] for r in
                                                self.server.records("activity")[activity_mark:]],
                   timeout=30, what="a snapshot of the locked screen in the hidden page")
        run("xset", "s", "reset")
        self.wait_for_state(mark, "visible")


class WebGLTest(ClientTestCase):
    """On a software rasteriser (this session's llvmpipe) pages get no WebGL, so game engines
    take their canvas renderer; the rendering variable brings WebGL back."""

    @classmethod
    def setUpClass(cls):
        cls.server = CampusServer(root=os.path.join(HERE, "visibility_site"))

    def offered(self, environment):
        mark = len(self.server.records("webgl"))
        client = Client(settings={"Tilewick.ServerURL": self.server.url,
                                  "Tilewick.ActivityMonitorEnabled": "false"})
        client.env.pop("TILEWICK_RENDERING", None)
        client.env.update(environment)
        self.addCleanup(client.cleanup)
        client.start()
        found = wait_until(lambda: self.server.records("webgl")[mark:], timeout=60,
                           what="the page's WebGL report")
        client.cleanup()
        return found[0]["args"]

    def test_webgl_only_where_the_rendering_is_forced_onto_the_graphics_stack(self):
        for value, offered in ((None, [False, False]), ("gpu", [True, True])):
            with self.subTest(rendering=value):
                environment = {"TILEWICK_RENDERING": value} if value else {}
                self.assertEqual(self.offered(environment), offered)


class LeanProcessTest(ClientTestCase):
    """What the client draws itself needs no SVG renderer: the theme's spinner would load it
    (megabytes of the process for good) while the page loads."""

    def test_start_and_loading_cover_leave_the_svg_renderer_out(self):
        mark = len(self.server.records("__onNativeMiniWindowChanged"))
        client = self.start_client()
        wait_until(lambda: len(self.server.records("__onNativeMiniWindowChanged")) > mark,
                   timeout=30, what="the first finished load")
        client.window_id()
        time.sleep(1)  # the cover fades out
        with open("/proc/%d/maps" % client.process.pid) as maps:
            self.assertNotIn("librsvg", maps.read())


if __name__ == "__main__":
    unittest.main()
