"""A stand-in org.kde.StatusNotifierWatcher on the session bus for the end-to-end tests.

A desktop panel owns this name and shows the status items that register with it. This one
accepts every registration and, for each item, prints one JSON line with what a panel would
show: the item's properties and the rows of its exported menu (com.canonical.dbusmenu). Needs
PyGObject (python3-gi); run it with the system's python3. Prints "ready" once the name is owned.
"""

import json

from gi.repository import Gio, GLib

from bus_service import serve

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM_INTERFACES = ("org.kde.StatusNotifierItem",)
PROPERTIES = ("Id", "Title", "Status", "IconName", "IconThemePath", "XAyatanaLabel", "Menu")

items = []


def call(connection, service, path, interface, method, args, reply):
    result = connection.call_sync(service, path, interface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None)
    return result.unpack()


def item_properties(connection, service, path):
    found = {}
    for interface in ITEM_INTERFACES:
        for name in PROPERTIES:
            try:
                value = call(connection, service, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", (interface, name)), "(v)")[0]
                found[name] = value
            except GLib.Error:
                pass
    return found


def menu_rows(connection, service, menu_path):
    _, layout = call(connection, service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    rows = []
    for child in layout[2]:
        row_id, props, _ = child
        rows.append({
            "id": row_id,
            "type": props.get("type", "standard"),
            "label": props.get("label", ""),
            "enabled": props.get("enabled", True),
            "visible": props.get("visible", True),
            "shortcut": props.get("shortcut", []),
        })
    return rows


def report(connection, service, path, attempt=0):
    properties = item_properties(connection, service, path)
    rows = []
    menu_path = properties.get("Menu")
    if menu_path:
        try:
            rows = menu_rows(connection, service, menu_path)
        except GLib.Error as error:
            rows = [{"error": error.message}]
    # A menu is exported a moment after the item appears; look again for a while.
    if len([row for row in rows if row.get("visible", True)]) < 9 and attempt < 50:
        GLib.timeout_add(100, lambda: report(connection, service, path, attempt + 1) and False)
        return False
    print(json.dumps({"service": service, "path": path, "properties": properties,
                      "rows": [row for row in rows if row.get("visible", True)]},
                     ensure_ascii=False), flush=True)
    return False


def handle_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        argument = parameters.unpack()[0]
        service, item_path = (sender, argument) if argument.startswith("/") else (argument, "/StatusNotifierItem")
        items.append(service + item_path)
        invocation.return_value(None)
        connection.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (service + item_path,)))
        GLib.idle_add(lambda: report(connection, service, item_path))
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def get_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


serve(NAME, PATH, INTERFACE, handle_call, get_property)
