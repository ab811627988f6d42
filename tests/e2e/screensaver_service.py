"""A stand-in org.freedesktop.ScreenSaver on the session bus for the end-to-end tests.

Answers GetActive and, when a test calls SetActive, changes its state and emits ActiveChanged,
as a desktop's screen locker does. GetSessionIdleTime answers in milliseconds, as KDE's does,
counting from what a test last set with SetSessionIdleTime (nothing set: no answer). Needs PyGObject (python3-gi); run it with the system's
python3. Prints "ready" once the name is owned.
"""

import time

from gi.repository import GLib

from bus_service import serve

INTERFACE = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <method name="SetActive"><arg type="b" direction="in"/><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
    <method name="GetSessionIdleTime"><arg type="u" direction="out"/></method>
    <method name="SetSessionIdleTime"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""
NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"

state = {"active": False, "last_input": None}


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
    elif method == "GetSessionIdleTime" and state["last_input"] is not None:
        idle = int((time.monotonic() - state["last_input"]) * 1000)
        invocation.return_value(GLib.Variant("(u)", (idle,)))
    elif method == "SetSessionIdleTime":
        state["last_input"] = time.monotonic() - parameters.unpack()[0] / 1000.0
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", method)


serve(NAME, PATH, INTERFACE, handle_call)
