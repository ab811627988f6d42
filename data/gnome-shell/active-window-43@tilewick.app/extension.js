// Tells the Tilewick client the application of the focused window over D-Bus: the name
// app.tilewick.ActiveWindow, object /app/tilewick/ActiveWindow, method Get and signal Changed,
// both carrying the application's id (its desktop entry's name without ".desktop", else the
// window's class or Wayland app id; empty while nothing has the focus). GNOME 43 and 44, whose
// shell loads extensions as scripts; the same extension for GNOME 45 and later is a module.
const {GLib, Gio, Shell} = imports.gi;

const INTERFACE = `<node>
  <interface name="app.tilewick.ActiveWindow">
    <method name="Get"><arg type="s" direction="out"/></method>
    <signal name="Changed"><arg type="s"/></signal>
  </interface>
</node>`;

function applicationOf(window) {
    if (!window)
        return '';
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    if (app && !app.is_window_backed())
        return app.get_id().replace(/\.desktop$/, '');
    return window.get_gtk_application_id() || window.get_wm_class() || '';
}

class ActiveWindowExtension {
    enable() {
        this._current = applicationOf(global.display.focus_window);
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, {
            Get: () => this._current,
        });
        this._object.export(Gio.DBus.session, '/app/tilewick/ActiveWindow');
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, 'app.tilewick.ActiveWindow',
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._focus = global.display.connect('notify::focus-window', () => {
            const current = applicationOf(global.display.focus_window);
            if (current === this._current)
                return;
            this._current = current;
            this._object.emit_signal('Changed', new GLib.Variant('(s)', [current]));
        });
    }

    disable() {
        global.display.disconnect(this._focus);
        Gio.bus_unown_name(this._name);
        this._object.unexport();
        this._object = null;
    }
}

// eslint-disable-next-line no-unused-vars
function init() {
    return new ActiveWindowExtension();
}
