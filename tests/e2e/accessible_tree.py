"""Reads what assistive technology sees of an application through AT-SPI, as a screen reader
does. Needs PyGObject with Atspi (gir1.2-atspi-2.0) and the session's accessibility bus.

    accessible_tree.py dump PID     prints the application's tree as JSON
    accessible_tree.py watch        prints "ready", then one JSON line per object that becomes
                                    shown: the moment a screen reader announces it
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

STATE_NAMES = {state: state.value_nick for state in (
    Atspi.StateType.BUSY, Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE,
    Atspi.StateType.FOCUSABLE, Atspi.StateType.SENSITIVE)}


def role(accessible):
    """The role's name, one name for each role whatever the library's version: at-spi2-core
    2.56 calls the push button role plain "button"."""
    if accessible.get_role() == Atspi.Role.PUSH_BUTTON:
        return "push button"
    return accessible.get_role_name()


def describe(accessible, depth=0):
    node = {
        "role": role(accessible),
        "name": accessible.get_name() or "",
        "description": accessible.get_description() or "",
        "states": sorted(name for state, name in STATE_NAMES.items()
                         if accessible.get_state_set().contains(state)),
        "children": [],
    }
    if depth < 40:
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def dump(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            print(json.dumps(describe(application)))
            return 0
    print("null")
    return 0


def watch():
    def shown(event):
        if event.detail1 != 1:
            return
        source = event.source
        print(json.dumps({"event": event.type, "role": role(source),
                          "name": source.get_name() or "",
                          "description": source.get_description() or ""}), flush=True)

    listener = Atspi.EventListener.new(shown)
    listener.register("object:state-changed:showing")
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0


def main():
    if sys.argv[1:2] == ["dump"]:
        return dump(int(sys.argv[2]))
    if sys.argv[1:2] == ["watch"]:
        return watch()
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
