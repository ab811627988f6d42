"""A plain native Wayland window (GTK with GDK_BACKEND=wayland) that takes the focus, so that
input goes where XWayland cannot see it. Its application id is the first argument. Prints
"ready" once shown."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "native"
    GLib.set_prgname(program)
    window = Gtk.Window(title=program)
    window.set_default_size(400, 300)
    window.add(Gtk.Entry())
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
    Gtk.main()


if __name__ == "__main__":
    main()
