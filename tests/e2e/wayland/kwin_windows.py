"""What KWin knows of the session's windows, asked through KWin's own scripting: a stand-in
service on the session bus receives one call per window from a script loaded into KWin, and
prints one JSON line per window (caption, process id, keep above, on all desktops, frame),
then "end". Needs PyGObject (python3-gi); run it with the system's python3."""

import json
import os
import sys
import tempfile

from gi.repository import Gio, GLib

NAME = "app.tilewick.TestKWinWindows"
PATH = "/Windows"
INTERFACE = """
<node>
  <interface name="app.tilewick.TestKWinWindows">
    <method name="Window">
      <arg type="s" direction="in"/><arg type="i" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="End"/>
  </interface>
</node>
"""
SCRIPT = """
(function () {
  var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
  for (var i = 0; i < windows.length; ++i) {
    var w = windows[i], g = w.frameGeometry;
    callDBus("%s", "%s", "%s", "Window", String(w.caption), w.pid, w.keepAbove, w.onAllDesktops,
             g.x, g.y, g.width, g.height);
  }
  callDBus("%s", "%s", "%s", "End");
})();
""" % ((NAME, PATH, NAME) * 2)


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]

    def handle(connection, sender, path, interface, method, parameters, invocation):
        if method == "Window":
            keys = ("caption", "pid", "keepAbove", "onAllDesktops", "x", "y", "width", "height")
            print(json.dumps(dict(zip(keys, parameters.unpack()))), flush=True)
        else:
            print("end", flush=True)
            loop.quit()
        invocation.return_value(None)

    bus.register_object(PATH, info, handle, None, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None, None)
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as file:
        file.write(SCRIPT)
    plugin = "tilewick-test-windows-%d" % os.getpid()

    def call(path, interface, method, args, reply):
        return bus.call_sync("org.kde.KWin", path, interface, method, args,
                             GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                             5000, None)
    try:
        script = call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                      GLib.Variant("(ss)", (file.name, plugin)), "(i)").unpack()[0]
        # KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
        for path in ("/Scripting/Script%d" % script, "/%d" % script):
            try:
                call(path, "org.kde.kwin.Script", "run", None, None)
                break
            except GLib.Error:
                continue
        GLib.timeout_add(10000, loop.quit)
        loop.run()
    finally:
        call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (plugin,)),
             "(b)")
        os.unlink(file.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
