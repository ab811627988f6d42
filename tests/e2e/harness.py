"""Pieces the end-to-end tests share: the loopback campus server, the client in its own XDG
folders, a stand-in panel for its tray item, and the X tools that look at its window. Runs
inside session.py's session."""

import json
import os
import queue
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD_DIR = os.environ.get("TILEWICK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
CLIENT = os.path.join(BUILD_DIR, "tilewick")
SERVER = os.path.join(BUILD_DIR, "campus", "tilewick-campus-server")
HERE = os.path.dirname(os.path.abspath(__file__))
USER_AGENT = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
              "(KHTML, like Gecko) Tilewick/7.1 Safari/605.1.15")


def wait_until(predicate, timeout=20, interval=0.1, what="condition"):
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def python_with_gi():
    """The stand-in D-Bus services need PyGObject, which the system's python3 has (python3-gi)."""
    for candidate in ("/usr/bin/python3", sys.executable):
        if candidate and os.path.exists(candidate) and subprocess.run(
                [candidate, "-c", "import gi"], capture_output=True).returncode == 0:
            return candidate
    raise RuntimeError("no python3 with PyGObject (python3-gi) for the stand-in D-Bus services")


def run(*args, check=True):
    return subprocess.run(args, capture_output=True, text=True, check=check).stdout


class CampusServer:
    """The bundled campus page on 127.0.0.1, logging what it is asked and what the page records."""

    def __init__(self, port=0, root=None, options=()):
        self.folder = tempfile.mkdtemp(prefix="tilewick-campus-")
        self.log_path = os.path.join(self.folder, "server.log")
        extra = (["--root", root] if root else []) + list(options)
        command = [SERVER, "--port", str(port), "--log", self.log_path] + extra
        # A fixed port may still be held for a moment by the previous test's server.
        for _ in range(10):
            url, complaint = self._listen(command)
            if url or port == 0:
                break
            time.sleep(0.5)
        if not url:
            self.stop()
            raise RuntimeError("campus server did not start: " + complaint)
        self.url = url.rstrip("/")
        self.port = int(self.url.rsplit(":", 1)[1])

    def _listen(self, command):
        with tempfile.TemporaryFile(mode="w+") as errors:
            self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors, text=True)
            line = self.process.stdout.readline().strip()
            self.process.stdout.close()
            match = re.match(r"listening (http://\S+)", line)
            if match:
                return match.group(1), ""
            self.process.wait(timeout=5)
            errors.seek(0)
            return None, line or errors.read().strip()

    def entries(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def requests(self):
        return [entry for entry in self.entries() if entry.get("kind") == "request"]

    def records(self, name=None):
        found = []
        for entry in self.entries():
            if entry.get("kind") != "record":
                continue
            body = entry.get("body")
            if isinstance(body, dict) and (name is None or body.get("name") == name):
                found.append(body)
        return found

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        shutil.rmtree(self.folder, ignore_errors=True)


# The tray menu as the sources write it, which a Chinese or C locale shows.
TRAY_ROWS = [
    ("standard", "🪟 切换右下角悬浮小窗"),
    ("standard", "↘️ 吸附回屏幕右下角"),
    ("standard", "📌 切换悬浮置顶"),
    ("separator", ""),
    ("standard", "🖥️ 展开完整办公园区"),
    ("standard", "⚙️ 软件偏好设置…"),
    ("standard", "🛡️ 打开管理员后台"),
    ("separator", ""),
    ("standard", "退出 Tilewick"),
]


class StatusNotifierWatcher:
    """The stand-in panel: prints one JSON line per registered status item."""

    def __init__(self):
        self.process = subprocess.Popen(
            [python_with_gi(), os.path.join(HERE, "status_notifier_watcher.py")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if self.next_line(10) != "ready":
            self.stop()
            raise RuntimeError("the StatusNotifierWatcher did not start")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("nothing from the StatusNotifierWatcher within %ss" % timeout)

    def next_item(self, timeout=30):
        return json.loads(self.next_line(timeout))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        self.process.stdout.close()


TOOLKIT_COMPLAINT = re.compile(r"(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO)-CRITICAL|assertion '")


class Client:
    """The real client with its own XDG folders, so nothing of the user's is touched."""

    def __init__(self, settings=None, args=(), executable=CLIENT):
        self.home = tempfile.mkdtemp(prefix="tilewick-home-")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "ASAN_OPTIONS": "detect_leaks=0",
            "UBSAN_OPTIONS": "print_stacktrace=1",
        })
        if settings is not None:
            self.write_settings(settings)
        self.args = list(args)
        self.executable = executable
        self.process = None
        self.output_path = os.path.join(self.home, "client.log")

    @property
    def settings_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "tilewick", "settings.ini")

    def write_settings(self, settings):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as file:
            file.write("[Tilewick]\n")
            for key, value in settings.items():
                file.write("%s=%s\n" % (key, value))

    def read_settings(self):
        values = {}
        if not os.path.exists(self.settings_path):
            return values
        with open(self.settings_path, encoding="utf-8") as file:
            for line in file:
                if "=" in line and not line.startswith("["):
                    key, value = line.rstrip("\n").split("=", 1)
                    values[key] = value
        return values

    def start(self):
        self.output = open(self.output_path, "w")
        self.process = subprocess.Popen([self.executable] + self.args, env=self.env, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        return self

    def launch_again(self, *args, timeout=10):
        """A second process of the client, as a user launching it again."""
        return subprocess.run([self.executable] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=timeout)

    def window_id(self, timeout=30):
        def find():
            # --all: xdotool takes a window that matches any one condition otherwise, and
            # mutter 48's frames (drawn by mutter-x11-frames) carry the client's title.
            result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     str(self.process.pid), "--name", "^Tilewick$"],
                                    capture_output=True, text=True, env=self.env)
            ids = result.stdout.split()
            return ids[0] if ids else None
        return wait_until(find, timeout=timeout, what="the client's window")

    def geometry(self, window):
        info = run("xwininfo", "-id", window)
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        return x, y, width, height

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's decorations."""
        extents = run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        if "=" not in extents:
            return 0, 0, 0, 0
        return tuple(int(v) for v in extents.split("=")[1].split(","))

    def outer_geometry(self, window):
        """The window with its decorations, in X coordinates (origin top-left, y down)."""
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def is_viewable(self, window):
        result = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True)
        return "IsViewable" in result.stdout

    def bus_name_owned(self, name="app.tilewick.Tilewick"):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            capture_output=True, text=True)
        return "boolean true" in result.stdout

    def log_text(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None:
            self.output.close()
        wait_until(lambda: not self.bus_name_owned(), timeout=10, what="the bus name to go")

    def toolkit_complaints(self):
        """The toolkit's critical messages and failed assertions in the client's log: each one
        is a fault of the client's, whatever the test looked at."""
        if not os.path.exists(self.output_path):
            return []
        return [line for line in self.log_text().splitlines() if TOOLKIT_COMPLAINT.search(line)]

    def cleanup(self):
        self.stop()
        complaints = self.toolkit_complaints()
        shutil.rmtree(self.home, ignore_errors=True)
        if complaints:
            raise AssertionError("the client's log holds toolkit complaints:\n" +
                                 "\n".join(complaints[:10]))


def install_handlers(client, handlers, other_types=()):
    """Makes a recording script the desktop's default application for each scheme of
    `handlers` (scheme -> application name), claiming `other_types` as well; returns a function
    that lists, per scheme, the addresses that application was started with."""
    applications = os.path.join(client.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    defaults = []
    for scheme, name in handlers.items():
        record = os.path.join(client.home, "opened-%s.txt" % scheme)
        script = os.path.join(client.home, "record-%s.sh" % scheme)
        with open(script, "w") as file:
            file.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
        entry = "recording-%s.desktop" % scheme
        with open(os.path.join(applications, entry), "w") as file:
            file.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\n"
                       "MimeType=%sx-scheme-handler/%s;\n"
                       % (name, script, "".join(t + ";" for t in other_types), scheme))
        defaults.append("x-scheme-handler/%s=%s\n" % (scheme, entry))
    os.makedirs(client.env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(client.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as file:
        file.write("[Default Applications]\n" + "".join(defaults))

    def opened(scheme):
        path = os.path.join(client.home, "opened-%s.txt" % scheme)
        if not os.path.exists(path):
            return []
        with open(path) as file:
            return file.read().split()
    return opened


def press_keys(window, keys):
    """Keys pressed in the client's window (xdotool's names, "alt+shift+m"), as the user would
    type them into it once it has the focus."""
    run("xdotool", "windowactivate", "--sync", window, check=False)
    run("xdotool", "key", "--clearmodifiers", keys)


def window_states(window, env=None):
    text = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True,
                          text=True, env=env).stdout
    return set(re.findall(r"_NET_WM_STATE_\w+", text))


def on_every_workspace(window, env=None):
    """Sticky. Openbox and KWin do not list _NET_WM_STATE_STICKY; they keep a window on every
    workspace by giving it the desktop number 0xFFFFFFFF, which GTK asks for together with the
    state."""
    if "_NET_WM_STATE_STICKY" in window_states(window, env):
        return True
    text = subprocess.run(["xprop", "-id", window, "_NET_WM_DESKTOP"], capture_output=True,
                          text=True, env=env).stdout
    return re.search(r"=\s*4294967295\b", text) is not None


def other_windows(client, main_window):
    result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                             str(client.process.pid), "--name", "."], capture_output=True, text=True)
    return [window for window in result.stdout.split() if window != main_window]


def answer_save_dialog(dialog, path):
    """Types `path` into the file name of a save dialog and accepts it, once the dialog takes
    an answer: one that did not follow the member's click saves nothing for a moment after it
    appeared and after each key typed into it."""
    time.sleep(1.2)
    run("xdotool", "windowactivate", "--sync", dialog)
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "20", path)
    time.sleep(1.3)
    run("xdotool", "key", "Return")


def screenshot(path, window="root"):
    run("import", "-window", window, path)
    return path


def distinct_colours(path):
    """How many different colours a screenshot holds (a blank window has one or two)."""
    return int(run("identify", "-format", "%k", path).strip())


MINI_RECORD = "__onNativeMiniWindowChanged"
MINI_SIZE = (344, 242)
MINI_MARGIN = 18


def wait_for_value(read, expected, what, timeout=15):
    """Reads until read() gives `expected`; fails with the last value read."""
    seen = []

    def matches():
        seen[:] = [read()]
        return seen[0] == expected
    try:
        wait_until(matches, timeout=timeout, what=what)
    except AssertionError:
        raise AssertionError("%s: expected %s, last seen %s" % (what, expected, seen)) from None


class ClientTestCase(unittest.TestCase):
    """Starts a campus server per test class; each test starts its own client."""

    @classmethod
    def setUpClass(cls):
        cls.server = CampusServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def start_client(self, settings=None, **kwargs):
        merged = {"Tilewick.ServerURL": self.server.url}
        merged.update(settings or {})
        client = Client(settings=merged, **kwargs)
        self.addCleanup(client.cleanup)
        return client.start()

    def wait_for_request(self, predicate, what="a request", timeout=30):
        return wait_until(lambda: next((r for r in self.server.requests() if predicate(r)), None),
                          timeout=timeout, what=what)

    def wait_for_record(self, name, predicate=lambda record: True, timeout=30):
        return wait_until(lambda: next((r for r in self.server.records(name) if predicate(r)), None),
                          timeout=timeout, what="the page to record " + name)

    def snapshots(self):
        """The activity snapshots the page has received so far, oldest first."""
        return [record["args"][0] for record in self.server.records("__onNativeActivity")
                if record.get("args") and isinstance(record["args"][0], dict)]

    def wait_for_snapshot(self, mark, predicate, what, timeout=30):
        """The first snapshot after the first `mark` ones that satisfies `predicate`."""
        try:
            return wait_until(
                lambda: next((s for s in self.snapshots()[mark:] if predicate(s)), None),
                timeout=timeout, what=what)
        except AssertionError as error:
            latest = self.snapshots()[-1:] or ["none"]
            raise AssertionError("%s; the latest snapshot: %s" % (error, latest[0])) from None

    def wait_for_mode(self, after, is_mini, pinned):
        """The page learns the window mode after the first `after` mode records."""
        return wait_until(
            lambda: any(record.get("args") == [is_mini, pinned]
                        for record in self.server.records(MINI_RECORD)[after:]),
            timeout=60, what="the page to learn isMini=%s pinned=%s" % (is_mini, pinned))

    def switch_mode(self, window, keys, is_mini):
        """A mode shortcut of the campus page, then the page told the new mode."""
        mark = len(self.server.records(MINI_RECORD))
        press_keys(window, keys)
        self.wait_for_mode(mark, is_mini, is_mini)

    def check_mini_corner_switches(self, client, window, work_area, times=10):
        """From the full window into the mini window and back, `times` times: each time the mini
        window lands in the bottom-right corner of `work_area` (x, y, width, height), kept above
        on every workspace, and the full window comes back where it was; then a mini window the
        user moved goes back into the corner on the page's reset. Every window manager constrains
        the steps in between differently; none of that may decide where the window ends."""
        x, y, width, height = work_area
        corner = (x + width - MINI_MARGIN - MINI_SIZE[0], y + height - MINI_MARGIN - MINI_SIZE[1])
        full = client.outer_geometry(window)
        for switch in range(1, times + 1):
            self.switch_mode(window, "alt+shift+m", True)
            wait_for_value(lambda: client.geometry(window), corner + MINI_SIZE,
                           "the mini window in its corner, switch %d" % switch)
            wait_until(lambda: "_NET_WM_STATE_ABOVE" in window_states(window),
                       what="the mini window kept above")
            self.assertTrue(on_every_workspace(window))
            self.switch_mode(window, "alt+shift+f", False)
            wait_for_value(lambda: client.outer_geometry(window), full,
                           "the full window back, switch %d" % switch)

        self.switch_mode(window, "alt+shift+m", True)
        wait_for_value(lambda: client.geometry(window), corner + MINI_SIZE, "the mini window")
        run("xdotool", "windowmove", window, str(x + 300), str(y + 200))
        wait_for_value(lambda: client.geometry(window)[:2], (x + 300, y + 200),
                       "the mini window where the user moved it")
        press_keys(window, "alt+shift+r")
        wait_for_value(lambda: client.geometry(window), corner + MINI_SIZE,
                       "the mini window back in its corner")
