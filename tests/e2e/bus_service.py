"""What the stand-in D-Bus services of the end-to-end tests share: owning a name on the session
bus, exporting one object, saying "ready" once the name is owned and stopping on SIGTERM.
Needs PyGObject (python3-gi)."""

import sys

from gi.repository import Gio, GLib


def serve(name, path, interface_xml, handle_call, get_property=None):
    """Exports the object and runs until SIGTERM or until the name is lost."""
    loop = GLib.MainLoop()
    info = Gio.DBusNodeInfo.new_for_xml(interface_xml).interfaces[0]

    def on_bus(connection, _name):
        connection.register_object(path, info, handle_call, get_property, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                     lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    sys.exit(0)
