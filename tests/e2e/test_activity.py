"""The page learns what the user is doing: typing, in a meeting, locked away.

Besides the session of session.py these tests need a sound server with a null output and a
null microphone, and a screen locker on the session bus; setUpModule starts both (PulseAudio
and screensaver_service.py) and tearDownModule stops them.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Client, ClientTestCase, python_with_gi, run, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SINK = "tilewick_sink"
SOURCE = "tilewick_source"

_processes = []
_folders = []


def start_pulseaudio():
    folder = tempfile.mkdtemp(prefix="tilewick-pulse-")
    _folders.append(folder)
    socket = os.path.join(folder, "native")
    script = os.path.join(folder, "default.pa")
    with open(script, "w") as file:
        file.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n" % socket)
        file.write("load-module module-null-sink sink_name=%s\n" % SINK)
        file.write("load-module module-null-source source_name=%s\n" % SOURCE)
        file.write("set-default-sink %s\nset-default-source %s\n" % (SINK, SOURCE))
    env = dict(os.environ, HOME=folder, PULSE_RUNTIME_PATH=folder)
    process = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--disable-shm=yes", "-F", script],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _processes.append(process)
    # Every process started from here on (the client, pactl, pacat) uses this server.
    os.environ["PULSE_SERVER"] = "unix:" + socket
    wait_until(lambda: subprocess.run(["pactl", "info"], capture_output=True).returncode == 0,
               timeout=15, what="PulseAudio")


def start_screensaver():
    process = subprocess.Popen([python_with_gi(), os.path.join(HERE, "screensaver_service.py")],
                               stdout=subprocess.PIPE, text=True)
    _processes.append(process)
    if process.stdout.readline().strip() != "ready":
        raise RuntimeError("the test screen locker did not start")


def set_screensaver_active(active):
    run("gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
        "--object-path", "/org/freedesktop/ScreenSaver",
        "--method", "org.freedesktop.ScreenSaver.SetActive", "true" if active else "false")


def set_session_idle_time(milliseconds):
    run("gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
        "--object-path", "/org/freedesktop/ScreenSaver",
        "--method", "org.freedesktop.ScreenSaver.SetSessionIdleTime", str(milliseconds))


def setUpModule():
    try:
        start_pulseaudio()
        start_screensaver()
    except Exception:
        tearDownModule()
        raise


def tearDownModule():
    os.environ.pop("PULSE_SERVER", None)
    for process in reversed(_processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process.stdout:
            process.stdout.close()
    _processes.clear()
    for folder in _folders:
        shutil.rmtree(folder, ignore_errors=True)
    _folders.clear()


class ActivityTest(ClientTestCase):

    def start_watching(self):
        """Starts a client and returns a mark: snapshots after it belong to this test."""
        mark = len(self.snapshots())
        self.start_client()
        wait_until(lambda: len(self.snapshots()) > mark, timeout=40, what="a first snapshot")
        return len(self.snapshots())

    def background(self, *args, **kwargs):
        process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **kwargs)

        def stop():
            if process.poll() is None:
                process.terminate()
                process.wait(timeout=5)
        self.addCleanup(stop)
        return process, stop

    def test_snapshots_carry_all_members(self):
        mark = self.start_watching()
        snapshot = self.snapshots()[mark - 1]
        self.assertEqual(set(snapshot), {
            "state", "typing", "mouseActive", "micInUse", "audioOutActive", "screenLocked", "kpm",
            "deltaKeys", "idleSec", "appName", "appCategory", "trustedCounter"})
        self.assertIn(snapshot["state"], {"meeting", "typing", "reading", "active", "idle", "afk"})
        self.assertIsInstance(snapshot["kpm"], int)
        self.assertIsInstance(snapshot["typing"], bool)

    def test_typing_in_an_editor_counts_keystrokes(self):
        mark = self.start_watching()
        # Any X client will do as the editor once its window carries the editor's class.
        self.background("xmessage", "-name", "tilewick-test-editor", "editor")
        window = wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--classname",
                                        "^tilewick-test-editor$", check=False).split(),
                            what="the editor window")[0]
        run("xdotool", "set_window", "--class", "code", window)
        run("xdotool", "windowactivate", "--sync", window)
        self.wait_for_snapshot(mark, lambda s: s["appCategory"] == "dev", "the editor in front")
        typed_from = len(self.snapshots())
        text = "hello tilewick"
        run("xdotool", "type", "--delay", "120", text)
        self.wait_for_snapshot(typed_from, lambda s: s["kpm"] >= len(text) and s["typing"],
                               "the keystrokes")
        time.sleep(1.5)  # the last pending keys are handed out
        typing = self.snapshots()[typed_from:]
        self.assertTrue(all(s["trustedCounter"] for s in typing))
        self.assertEqual(sum(s["deltaKeys"] for s in typing), len(text))
        kpms = [s["kpm"] for s in typing]
        self.assertEqual(kpms, sorted(kpms), "kpm only rises within the minute")
        self.assertLess(kpms[0], kpms[-1])
        self.assertIn("typing", {s["state"] for s in typing})
        self.assertEqual(typing[-1]["appName"], "code")

    def test_a_held_key_counts_its_repeats(self):
        # The watcher reads the keyboard's repeat rate once, when it starts watching.
        run("xset", "r", "on")
        run("xset", "r", "rate", "250", "20")  # first repeat after 0.25 s, then 20 a second
        self.addCleanup(run, "xset", "r", "rate")
        self.start_watching()
        self.background("xmessage", "-name", "tilewick-test-editor", "editor")
        window = wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--classname",
                                        "^tilewick-test-editor$", check=False).split(),
                            what="the editor window")[0]
        run("xdotool", "windowactivate", "--sync", window)
        held_from = len(self.snapshots())
        run("xdotool", "keydown", "x")
        time.sleep(1.5)
        run("xdotool", "keyup", "x")
        time.sleep(1.5)  # the last pending keys are handed out
        held = self.snapshots()[held_from:]
        # One press and about 25 repeats.
        self.assertGreater(sum(s["deltaKeys"] for s in held), 10)
        after = len(self.snapshots())
        time.sleep(1.5)
        self.assertEqual(sum(s["deltaKeys"] for s in self.snapshots()[after:]), 0,
                         "the repeats stop with the key")

    def test_recording_from_the_microphone_is_a_meeting(self):
        mark = self.start_watching()
        _, stop = self.background("pacat", "--record", "--device=" + SOURCE)
        self.wait_for_snapshot(mark, lambda s: s["micInUse"] and s["state"] == "meeting",
                               "the microphone in use")
        stop()
        after = len(self.snapshots())
        self.wait_for_snapshot(after, lambda s: not s["micInUse"], "the microphone released")

    def test_playing_sound_marks_the_output_active(self):
        mark = self.start_watching()
        zero = open("/dev/zero", "rb")
        self.addCleanup(zero.close)
        _, stop = self.background("pacat", "--playback", "--device=" + SINK, stdin=zero)
        self.wait_for_snapshot(mark, lambda s: s["audioOutActive"], "the output running")
        stop()
        after = len(self.snapshots())
        self.wait_for_snapshot(after, lambda s: not s["audioOutActive"], "the output idle")

    def test_locked_screen_is_idle_then_away(self):
        mark = self.start_watching()
        self.addCleanup(set_screensaver_active, False)
        set_screensaver_active(True)
        self.wait_for_snapshot(mark, lambda s: s["screenLocked"] and s["state"] == "idle",
                               "the lock")
        locked_at = time.time()
        self.wait_for_snapshot(mark, lambda s: s["screenLocked"] and s["state"] == "afk",
                               "away after half a minute", timeout=45)
        self.assertGreater(time.time() - locked_at, 25)
        set_screensaver_active(False)
        after = len(self.snapshots())
        self.wait_for_snapshot(after, lambda s: not s["screenLocked"], "the unlock")

    def test_wayland_session_without_idle_protocols_asks_the_screen_saver(self):
        """A Wayland session whose compositor offers neither GNOME's idle monitor nor a Wayland
        idle protocol: the screen saver service's idle time (some desktops answer it). The X
        server's own idle time counts from when it started there (XWayland starts with the first
        X client): only input it saw lowers the service's time."""
        set_session_idle_time(600 * 1000)
        mark = len(self.snapshots())
        client = Client(settings={"Tilewick.ServerURL": self.server.url})
        client.env["XDG_SESSION_TYPE"] = "wayland"
        self.addCleanup(client.cleanup)
        client.start()
        self.wait_for_snapshot(mark, lambda s: s["idleSec"] >= 600, "the service's idle time")
        self.assertFalse(self.snapshots()[-1]["trustedCounter"])
        # No input reaches the X server: only the service can tell that the user is back.
        after = len(self.snapshots())
        set_session_idle_time(0)
        back = self.wait_for_snapshot(after, lambda s: s["idleSec"] <= 1, "the user back")
        self.assertEqual(back["state"], "active")
        self.assertFalse(back["typing"])
        # Input the X server sees lowers the service's idle time, whatever the service says.
        set_session_idle_time(600 * 1000)
        self.wait_for_snapshot(len(self.snapshots()), lambda s: s["idleSec"] >= 600,
                               "the service's idle time again")
        moved = len(self.snapshots())
        run("xdotool", "mousemove_relative", "--", "5", "5")
        self.wait_for_snapshot(moved, lambda s: s["idleSec"] <= 1, "the X server's input")

    def test_blanked_display_counts_as_locked(self):
        mark = self.start_watching()
        self.addCleanup(run, "xset", "s", "reset")
        run("xset", "s", "activate")
        self.wait_for_snapshot(mark, lambda s: s["screenLocked"], "the blanked display")
        run("xset", "s", "reset")
        after = len(self.snapshots())
        self.wait_for_snapshot(after, lambda s: not s["screenLocked"], "the display back")


if __name__ == "__main__":
    unittest.main()
