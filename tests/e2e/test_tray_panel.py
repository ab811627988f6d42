"""The tray item in a real panel: Xfce's panel with its status tray (a StatusNotifierItem host),
in the test session. The client runs from the build tree, where its icon is in no installed
theme: the panel still draws it, and its menu opens with the rows the client exports."""

import os
import subprocess
import tempfile
import unittest

from harness import ClientTestCase, run, screenshot, wait_until

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
PANEL_HEIGHT = 32
# One panel along the top of the screen holding only the status tray.
PANEL_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%d"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
""" % PANEL_HEIGHT


def bus_name_owned(name):
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
        capture_output=True, text=True)
    return "boolean true" in result.stdout


def crop(path, area):
    cropped = path[:-4] + "-crop.png"
    run("convert", path, "-crop", "%dx%d+%d+%d" % area, "+repage", cropped)
    return cropped


def differing_pixels(first, second):
    result = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                            capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))


@unittest.skipUnless(os.path.exists(XFCONFD), "Xfce's panel is not installed (scripts/setup --test)")
class XfcePanelTrayTest(ClientTestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tilewick-xfce-")
        channels = os.path.join(self.folder, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels)
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as file:
            file.write(PANEL_CHANNEL)
        env = dict(os.environ, XDG_CONFIG_HOME=self.folder)
        self.start(XFCONFD, env)
        wait_until(lambda: bus_name_owned("org.xfce.Xfconf"), what="xfconfd")
        self.start("xfce4-panel", env)
        # The tray plugin is the session's StatusNotifierWatcher.
        wait_until(lambda: bus_name_owned("org.kde.StatusNotifierWatcher"), timeout=30,
                   what="the panel's status tray")

    def start(self, program, env):
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)

        def stop():
            process.terminate()
            process.wait(timeout=10)
        self.addCleanup(stop)

    def test_the_panel_draws_the_icon_and_opens_the_menu(self):
        tray = (160, PANEL_HEIGHT, 0, 0)
        wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--class", "xfce4-panel",
                               check=False).split(), what="the panel on screen")
        empty = crop(screenshot(os.path.join(self.folder, "empty.png")), tray)
        client = self.start_client()
        window = client.window_id()

        # An icon of 16 to 24 pixels square where the panel was empty.
        def drawn():
            shot = crop(screenshot(os.path.join(self.folder, "tray.png")), tray)
            return differing_pixels(empty, shot) > 150
        wait_until(drawn, timeout=30, what="the icon in the panel's tray")

        # A click on the item opens the client's menu: a popup of the panel's, nine rows high.
        before = set(run("xdotool", "search", "--onlyvisible", "--name", "").split())
        run("xdotool", "mousemove", "12", str(PANEL_HEIGHT // 2), "click", "1")

        def menu():
            popups = set(run("xdotool", "search", "--onlyvisible", "--name", "").split()) - before
            sizes = [client.geometry(popup) for popup in popups if popup != window]
            return [size for size in sizes if size[3] > 150]
        wait_until(menu, timeout=15, what="the tray menu open")
        run("xdotool", "key", "Escape")


if __name__ == "__main__":
    unittest.main()
