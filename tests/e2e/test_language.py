"""The member's language: the command line, the tray and the menu bar in the language the
locale variables name. Chinese and the C locale keep the texts as the sources write them, a
language with a catalogue of its own gets it, any other English. The locales here need not be
generated on the machine: the client reads the variables itself and keeps the console in UTF-8
where the system lacks the locale, so the tests run on a fresh system as they are."""

import json
import os
import subprocess
import unittest

from harness import (CLIENT, TRAY_ROWS, Client, ClientTestCase, StatusNotifierWatcher,
                     python_with_gi, wait_until)

LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
SUMMARY = {
    "source": "The desktop client of the Tilewick pixel-art virtual office",
    "zh_CN": "Tilewick 像素虚拟办公园区的桌面客户端",
    "zh_TW": "Tilewick 像素虛擬辦公園區的桌面用戶端",
}
ENGLISH_TRAY_ROWS = [
    ("standard", "🪟 Toggle Mini Corner Window"),
    ("standard", "↘️ Snap Back to Bottom-Right Corner"),
    ("standard", "📌 Toggle Pin on Top"),
    ("separator", ""),
    ("standard", "🖥️ Expand to Full Campus"),
    ("standard", "⚙️ Preferences…"),
    ("standard", "🛡️ Open Admin Console"),
    ("separator", ""),
    ("standard", "Quit Tilewick"),
]
SOURCE_MENUS = ["Tilewick", "编辑", "世界", "联机", "视图", "窗口"]
ENGLISH_MENUS = ["Tilewick", "Edit", "World", "Connection", "View", "Window"]

# The titles of the menu bar as the desktop reads them: GtkApplication exports it on the
# session bus (org.gtk.Menus); group 0, menu 0 is the bar itself.
MENU_BAR_TITLES = """
import json
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync("app.tilewick.Tilewick", "/app/tilewick/Tilewick/menus/menubar",
                      "org.gtk.Menus", "Start", GLib.Variant("(au)", ([0],)),
                      GLib.VariantType("(a(uuaa{sv}))"), Gio.DBusCallFlags.NONE, 5000, None)
for group, menu, items in reply.unpack()[0]:
    if (group, menu) == (0, 0):
        print(json.dumps([item.get("label", "") for item in items]))
"""


def in_locale(env, locale):
    """The environment with only the given locale variables set."""
    env = {key: value for key, value in env.items() if key not in LOCALE_VARIABLES}
    env.update(locale)
    return env


class CommandLineLanguageTest(unittest.TestCase):

    def help_text(self, locale):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        result = subprocess.run([CLIENT, "--help"], env=in_locale(env, locale),
                                capture_output=True, text=True, encoding="utf-8", timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_help_speaks_the_locales_language(self):
        cases = [
            ({}, "source"),
            ({"LANG": "C"}, "source"),
            ({"LANG": "en_US.UTF-8"}, "source"),
            ({"LANG": "de_DE.UTF-8"}, "source"),
            ({"LANG": "zh_CN.UTF-8"}, "zh_CN"),
            ({"LANG": "zh_TW.UTF-8"}, "zh_TW"),
            ({"LANG": "en_US.UTF-8", "LANGUAGE": "zh_HK:en"}, "zh_TW"),
            ({"LC_ALL": "zh_CN.UTF-8", "LANG": "en_US.UTF-8"}, "zh_CN"),
        ]
        for locale, expected in cases:
            with self.subTest(locale=locale):
                self.assertIn(SUMMARY[expected], self.help_text(locale))


class DesktopLanguageTest(ClientTestCase):

    def setUp(self):
        self.watcher = StatusNotifierWatcher()
        self.addCleanup(self.watcher.stop)

    def start_in(self, locale):
        client = Client(settings={"Tilewick.ServerURL": self.server.url})
        self.addCleanup(client.cleanup)
        client.env = in_locale(client.env, locale)
        return client.start()

    def tray_and_menus(self, client):
        item = self.watcher.next_item()
        rows = [(row["type"], row["label"]) for row in item["rows"]]

        def menu_titles():
            result = subprocess.run([python_with_gi(), "-c", MENU_BAR_TITLES], env=client.env,
                                    capture_output=True, text=True)
            return json.loads(result.stdout) if result.returncode == 0 and result.stdout else None
        titles = wait_until(menu_titles, timeout=30, what="the menu bar on the session bus")
        return item["properties"].get("Title"), rows, titles

    def test_an_english_desktop_gets_english_menus(self):
        client = self.start_in({"LANG": "en_US.UTF-8"})
        title, rows, menus = self.tray_and_menus(client)
        self.assertEqual(title, "Tilewick · Mini Window & Attendance")
        self.assertEqual(rows, ENGLISH_TRAY_ROWS)
        self.assertEqual(menus, ENGLISH_MENUS)

    def test_chinese_and_c_desktops_keep_the_texts_as_written(self):
        for locale in ({"LANG": "zh_CN.UTF-8"}, {}):
            with self.subTest(locale=locale):
                client = self.start_in(locale)
                title, rows, menus = self.tray_and_menus(client)
                self.assertEqual(title, "Tilewick · 悬浮小窗与考勤")
                self.assertEqual(rows, TRAY_ROWS)
                self.assertEqual(menus, SOURCE_MENUS)
                client.cleanup()


if __name__ == "__main__":
    unittest.main()
