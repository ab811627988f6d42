"""A desktop's bottom panel: a native Wayland layer surface (zwlr_layer_shell_v1, through
gtk-layer-shell) along the bottom edge of the output that reserves a strip of the given height
(first argument, 44 by default) as its exclusive zone, so the work area ends above it. Prints
"ready" once the compositor has the panel on screen."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GtkLayerShell", "0.1")
from gi.repository import GLib, Gtk, GtkLayerShell  # noqa: E402


def main():
    height = int(sys.argv[1]) if len(sys.argv) > 1 else 44
    GLib.set_prgname("panel")
    window = Gtk.Window(title="panel")
    GtkLayerShell.init_for_window(window)
    GtkLayerShell.set_layer(window, GtkLayerShell.Layer.TOP)
    for edge in (GtkLayerShell.Edge.LEFT, GtkLayerShell.Edge.RIGHT, GtkLayerShell.Edge.BOTTOM):
        GtkLayerShell.set_anchor(window, edge, True)
    GtkLayerShell.set_exclusive_zone(window, height)
    window.set_size_request(-1, height)
    window.connect("destroy", Gtk.main_quit)

    def painted(clock):
        # GDK commits the frame before this handler runs; a round trip later the compositor has
        # mapped the surface and taken its zone off the work area.
        clock.disconnect(handler)
        window.get_display().sync()
        print("ready", flush=True)
    window.show_all()
    handler = window.get_window().get_frame_clock().connect("after-paint", painted)
    Gtk.main()


if __name__ == "__main__":
    main()
