"""The active window as KWin composes it, at the output's device resolution, through
org.kde.KWin.ScreenShot2 (open to every client with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1).
Writes the raw pixels (4 bytes each, blue first) to the file named by the first argument and
prints the description KWin gives (width, height, stride, scale) as JSON."""

import json
import os
import sys
import threading

from gi.repository import Gio, GLib


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    readable, writable = os.pipe()
    chunks = []

    # KWin writes into the pipe while the call is answered; read it meanwhile.
    def read_all():
        while True:
            chunk = os.read(readable, 1 << 20)
            if not chunk:
                return
            chunks.append(chunk)
    reader = threading.Thread(target=read_all)
    reader.start()
    descriptors = Gio.UnixFDList.new()
    index = descriptors.append(writable)
    os.close(writable)
    options = {"native-resolution": GLib.Variant("b", True),
               "include-decoration": GLib.Variant("b", False),
               "include-cursor": GLib.Variant("b", False)}
    try:
        result, _ = bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
            "CaptureActiveWindow", GLib.Variant("(a{sv}h)", (options, index)),
            GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, descriptors, None)
    finally:
        # The list holds its own copy of the pipe's end; the reader ends once every copy is shut.
        for descriptor in descriptors.steal_fds():
            os.close(descriptor)
        reader.join()
    description = result.unpack()[0]
    with open(sys.argv[1], "wb") as file:
        file.write(b"".join(chunks))
    print(json.dumps({key: description[key] for key in ("width", "height", "stride", "scale")}))


if __name__ == "__main__":
    main()
