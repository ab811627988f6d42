"""A stand-in org.freedesktop.Notifications on the session bus for the end-to-end tests.

Writes every Notify and CloseNotification call as one JSON line to the file named by its
first argument; further arguments are capabilities it announces beside "body" and "actions"
(such as "body-markup"). A test makes it report a click by calling its extra method Invoke(id, action), which
emits ActionInvoked from the service itself, as a notification server does when the user clicks.
Needs PyGObject (python3-gi). Prints "ready" once the name is owned.
"""

import json
import sys

from gi.repository import GLib

from bus_service import serve

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""
NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
LOG = sys.argv[1]
CAPABILITIES = ["body", "actions"] + sys.argv[2:]

state = {"next": 1}


def log(entry):
    with open(LOG, "a", encoding="utf-8") as file:
        file.write(json.dumps(entry, ensure_ascii=False) + "\n")


def handle_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (CAPABILITIES,)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tilewick", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        number = replaces or state["next"]
        if not replaces:
            state["next"] += 1
        log({"call": "Notify", "id": number, "app": app, "replaces": replaces, "icon": icon,
             "summary": summary, "body": body, "actions": actions,
             "hints": {key: str(value) for key, value in hints.items()}, "timeout": timeout})
        invocation.return_value(GLib.Variant("(u)", (number,)))
    elif method == "CloseNotification":
        number = parameters.unpack()[0]
        log({"call": "CloseNotification", "id": number})
        invocation.return_value(None)
        connection.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (number, 3)))
    elif method == "Invoke":
        number, action = parameters.unpack()
        invocation.return_value(None)
        connection.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (number, action)))
        # Servers close a notification once it was clicked.
        connection.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (number, 2)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


serve(NAME, PATH, INTERFACE, handle_call)
