"""A stand-in org.freedesktop.ScreenSaver on the session bus for the end-to-end tests.

Answers GetActive and, when a test calls SetActive, changes its state and emits ActiveChanged,
as a desktop's screen locker does. Needs PyGObject (python3-gi); run it with the system's
python3. Prints "ready" once the name is owned.
"""

from gi.repository import GLib

from bus_service import serve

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


serve(NAME, PATH, INTERFACE, handle_call)
