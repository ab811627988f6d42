"""Feeds input into GNOME's compositor through org.gnome.Mutter.RemoteDesktop.

The remote-desktop session belongs to the bus connection that created it, so this helper
stays alive for a whole test and takes commands on stdin, one a line, answering "ok":
    move DX DY        relative pointer motion
    key KEYCODE       press and release an evdev key code (30 is A)
    click BUTTON      press and release an evdev button code (272 is the left button)
It prints "ready" once the session has started.
"""

import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"


def call(bus, path, interface, method, args=None, reply=None):
    return bus.call_sync(NAME, path, interface, method, args, reply and GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    path = call(bus, "/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", None,
                "(o)").unpack()[0]
    session = NAME + ".Session"
    call(bus, path, session, "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "move":
            call(bus, path, session, "NotifyPointerMotionRelative",
                 GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
        elif words[0] == "key":
            for pressed in (True, False):
                call(bus, path, session, "NotifyKeyboardKeycode",
                     GLib.Variant("(ub)", (int(words[1]), pressed)))
        elif words[0] == "click":
            for pressed in (True, False):
                call(bus, path, session, "NotifyPointerButton",
                     GLib.Variant("(ib)", (int(words[1]), pressed)))
        print("ok", flush=True)
    call(bus, path, session, "Stop")


if __name__ == "__main__":
    main()
