"""A stand-in org.freedesktop.ScreenSaver on the session bus for the end-to-end tests.

Answers GetActive and, when a test calls SetActive, changes its state and emits ActiveChanged,
as a desktop's screen locker does. Needs PyGObject (python3-gi); run it with the system's
python3. Prints "ready" once the name is owned.
"""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <method name="SetActive"><arg type="b" direction="in"/><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>
"""
NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"

state = {"active": False}
loop = GLib.MainLoop()


def handle_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetActive":
        invocation.return_value(GLib.Variant("(b)", (state["active"],)))
    elif method == "SetActive":
        active = parameters.unpack()[0]
        changed = active != state["active"]
        state["active"] = active
        invocation.return_value(GLib.Variant("(b)", (True,)))
        if changed:
            connection.emit_signal(None, PATH, NAME, "ActiveChanged", GLib.Variant("(b)", (active,)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object(PATH, info, handle_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


def on_lost(connection, name):
    loop.quit()


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
loop.run()
sys.exit(0)
