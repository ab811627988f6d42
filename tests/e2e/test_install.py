"""The client as a desktop finds it once installed. `cmake --install` puts the test build into a
folder of its own; the desktop's own tools check its desktop entry, AppStream metadata and
manual page; a private session bus that knows only that folder's D-Bus service starts the
client when a launcher asks for one of the desktop entry's actions. Also the command line."""

import configparser
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest

from proctree import web_process_files
from harness import BUILD_DIR, CLIENT, Client, ClientTestCase, python_with_gi, run, wait_until

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
APP_ID = "app.tilewick.Tilewick"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)

# What GNOME Shell does for a launcher's action of a DBusActivatable entry: ActivateAction on
# the application's bus name, which the bus starts when nothing owns it. The bus drops a
# request whose sender has gone before the service is up, so this stays connected until the
# client answers a ping (which it reads after the action).
LAUNCH_ACTION = """
import sys
from gi.repository import Gio
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
info.launch_action(sys.argv[2], None)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync(sys.argv[3], "/" + sys.argv[3].replace(".", "/"), "org.freedesktop.DBus.Peer",
              "Ping", None, None, Gio.DBusCallFlags.NONE, 60000, None)
"""

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir={folder}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project\(Tilewick VERSION ([0-9.]+)", cmake.read()).group(1)


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class CommandLineTest(unittest.TestCase):
    """Answered by the launching process alone: no display and no session bus needed."""

    def run_client(self, *args):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update({"LC_ALL": "C.UTF-8", "ASAN_OPTIONS": "detect_leaks=0"})
        return subprocess.run([CLIENT] + list(args), env=env, capture_output=True, text=True,
                              timeout=30)

    def test_version_help_and_unknown_options(self):
        version = self.run_client("--version")
        self.assertEqual((version.returncode, version.stdout), (0, "Tilewick %s\n" % project_version()))

        usage = self.run_client("--help")
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("tilewick [OPTION…] [tilewick://…]", usage.stdout)
        self.assertIn("The desktop client of the Tilewick pixel-art virtual office", usage.stdout)
        self.assertIn("--version", usage.stdout)

        for wrong in (["--bogus"], ["-z", "tilewick://open"], ["--version", "--room=a"]):
            result = self.run_client(*wrong)
            self.assertNotEqual(result.returncode, 0, wrong)
            self.assertIn(wrong[-1].split("=")[0] if wrong[0] == "--version" else wrong[0],
                          result.stderr, wrong)
            self.assertEqual(result.stdout, "", wrong)


class InstalledTreeTest(ClientTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = tempfile.mkdtemp(prefix="tilewick-install-")
        run("cmake", "--install", BUILD_DIR, "--prefix", cls.prefix)
        cls.share = os.path.join(cls.prefix, "share")
        cls.desktop_file = os.path.join(cls.share, "applications", APP_ID + ".desktop")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)
        super().tearDownClass()

    def desktop_entry(self):
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str
        entry.read(self.desktop_file, encoding="utf-8")
        return entry

    def test_desktop_tools_accept_the_entry_metadata_and_manual(self):
        result = subprocess.run(["desktop-file-validate", self.desktop_file],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        metainfo = os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", metainfo],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        problems = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(problems, [], result.stdout)
        with open(metainfo, encoding="utf-8") as file:
            self.assertIn('<release version="%s"' % project_version(), file.read())

        # The English page, and the Chinese one where man looks for a Chinese locale's pages.
        manuals = {"man1": ("SYNOPSIS", "DEEP LINKS", "FILES", "ENVIRONMENT", "EXIT STATUS"),
                   "zh_CN/man1": ("概要", "深层链接", "文件", "环境变量", "退出状态")}
        for folder, sections in manuals.items():
            manual = os.path.join(self.share, "man", folder, "tilewick.1")
            result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", manual],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            self.assertEqual((result.returncode, result.stderr), (0, ""), folder)
            for section in sections:
                self.assertIn(section, result.stdout)

        service = configparser.ConfigParser(interpolation=None)
        service.optionxform = str
        service.read(os.path.join(self.share, "dbus-1", "services", APP_ID + ".service"))
        self.assertEqual(service["D-BUS Service"]["Name"], APP_ID)
        self.assertEqual(service["D-BUS Service"]["Exec"],
                         os.path.join(self.prefix, "bin", "tilewick") + " --gapplication-service")

    def test_the_installed_program_speaks_from_its_installed_catalogues(self):
        for language in ("en", "zh_CN", "zh_TW"):
            self.assertTrue(os.path.isfile(os.path.join(
                self.share, "locale", language, "LC_MESSAGES", "tilewick.mo")), language)
        # Installed away from the prefix it was built for, it finds them from its own folder.
        env = dict(os.environ, LANG="zh_TW.UTF-8", ASAN_OPTIONS="detect_leaks=0")
        usage = subprocess.run([os.path.join(self.prefix, "bin", "tilewick"), "--help"], env=env,
                               capture_output=True, text=True, encoding="utf-8", timeout=30)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("Tilewick 像素虛擬辦公園區的桌面用戶端", usage.stdout)

    def test_icons_at_every_size(self):
        hicolor = os.path.join(self.share, "icons", "hicolor")
        for size in ICON_SIZES:
            path = os.path.join(hicolor, "%dx%d" % (size, size), "apps", APP_ID + ".png")
            self.assertEqual(png_size(path), (size, size))
        for name in ("scalable/apps/%s.svg", "symbolic/apps/%s-symbolic.svg"):
            self.assertTrue(os.path.isfile(os.path.join(hicolor, name % APP_ID)), name)

    def start_bus(self, env):
        folder = tempfile.mkdtemp(prefix="tilewick-bus-")
        self.addCleanup(shutil.rmtree, folder, True)
        config = os.path.join(folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as file:
            file.write(BUS_CONFIG.format(folder=folder,
                                         services=os.path.join(self.share, "dbus-1", "services")))
        # The services that the bus starts write to its standard error.
        self.bus_log = os.path.join(folder, "bus.log")
        with open(self.bus_log, "w") as log:
            bus = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork",
                                    "--nopidfile", "--print-address=1"], env=env,
                                   stdout=subprocess.PIPE, stderr=log, text=True)
        self.addCleanup(lambda: (bus.terminate(), bus.wait(timeout=10)))
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        self.assertTrue(address, "dbus-daemon did not start")
        return address

    def bus_call(self, env, method, *args):
        return subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus." + method] + list(args),
            env=env, capture_output=True, text=True).stdout

    def test_launcher_actions_reach_a_client_the_session_bus_starts(self):
        client = Client(settings={"Tilewick.ServerURL": self.server.url})
        self.addCleanup(shutil.rmtree, client.home, True)
        env = dict(client.env)
        # As on a desktop: the installed program is on the PATH (GIO skips entries whose
        # program is not) and the installed icon in the icon theme.
        env["PATH"] = os.path.join(self.prefix, "bin") + os.pathsep + env["PATH"]
        env["XDG_DATA_DIRS"] = self.share + ":" + env.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.start_bus(env)
        entry = self.desktop_entry()
        self.assertEqual(entry["Desktop Entry"]["DBusActivatable"], "true")
        self.assertEqual(entry["Desktop Entry"]["Actions"],
                         "toggleMiniCornerWindow;showRoomAndServerSheet;terminate;")

        def launch_action(action):
            subprocess.run([python_with_gi(), "-c", LAUNCH_ACTION, self.desktop_file, action,
                            APP_ID], env=env, check=True, timeout=90)

        def owner_pid():
            reply = self.bus_call(env, "GetConnectionUnixProcessID", "string:" + APP_ID)
            match = re.search(r"uint32 (\d+)", reply)
            return int(match.group(1)) if match else None

        launch_action("toggleMiniCornerWindow")
        pid = wait_until(owner_pid, timeout=60, what="the bus to start the client")
        self.addCleanup(self.stop_process, pid)

        def window(name):
            result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     str(pid), "--name", name], capture_output=True, text=True)
            return result.stdout.split()[0] if result.stdout.split() else None

        try:
            main = wait_until(lambda: window("^Tilewick$"), timeout=60, what="the client's window")
        except AssertionError:
            with open(self.bus_log, encoding="utf-8", errors="replace") as log:
                raise AssertionError("no window; the bus and the client said:\n" + log.read())
        wait_until(lambda: client.read_settings().get("Tilewick.LastMiniMode") == "true",
                   what="the started client to switch to the mini window")
        # Page calls go through the module installed beside it, not one of the build tree.
        module = os.path.realpath(os.path.join(self.prefix, "lib", "tilewick", "web-extensions",
                                               "tilewick-page-calls.so"))
        wait_until(lambda: module in web_process_files(pid),
                   what="the web process to load the installed page-call module")
        self.assertIn("_NET_WM_ICON(CARDINAL) = ", run("xprop", "-id", main, "_NET_WM_ICON"),
                      "window lists show the installed icon")

        launch_action("showRoomAndServerSheet")
        dialog = wait_until(lambda: window("^切换房间 / 服务器地址$"), what="the room and server dialog")

        def dismissed():
            # Escape once the window manager has given the new dialog the focus.
            if window("^切换房间 / 服务器地址$") is None:
                return True
            subprocess.run(["xdotool", "windowactivate", "--sync", dialog], capture_output=True)
            subprocess.run(["xdotool", "key", "Escape"], capture_output=True)
            return False
        wait_until(dismissed, interval=1, what="the dialog to close")

        # Desktops without D-Bus activation run the action's Exec line instead.
        quit_line = entry["Desktop Action terminate"]["Exec"]
        subprocess.run(shlex.split(quit_line), env=env, check=True, timeout=30)
        wait_until(lambda: owner_pid() is None, what="the client to quit")
        wait_until(lambda: not os.path.exists("/proc/%d" % pid), what="the process to end")

    @staticmethod
    def stop_process(pid):
        try:
            os.kill(pid, 15)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    unittest.main()
