"""Starts a private Wayland desktop session for the end-to-end tests and runs a command in it.

    python3 tests/e2e/wayland_session.py gnome BUILD_DIR [command ...]

"gnome" is GNOME's compositor, mutter, headless with one 1920x1080 virtual monitor and
XWayland; "gnome-shell" the whole GNOME desktop on it, its shell; the command's environment holds WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (for
XWayland). "sway" is the wlroots compositor sway, headless, without XWayland, so clients run
natively; the environment holds WAYLAND_DISPLAY (a full path) and SWAYSOCK. Both come with a
private D-Bus session bus and no GDK_BACKEND, so the client chooses its window system as it
would on a user's desktop. Without a command it runs the tests of
tests/e2e/wayland/test_<kind>.py. Everything it started is stopped when it ends.
"""

import glob
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from session import start_dbus, stop_processes  # noqa: E402


def wait_for_line(path, pattern, process, what, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if process.poll() is not None:
            break
        with open(path, encoding="utf-8", errors="replace") as log:
            match = re.search(pattern, log.read())
        if match:
            return match
        time.sleep(0.1)
    with open(path, encoding="utf-8", errors="replace") as log:
        raise RuntimeError("%s did not start:\n%s" % (what, log.read()[-3000:]))


def make_x11_socket_folder():
    """KWin, mutter 48 and GNOME Shell 48 start XWayland on a socket in /tmp/.X11-unix and fail on a machine
    where no X server ran yet."""
    if not os.path.isdir("/tmp/.X11-unix"):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)


def start_mutter(env, runtime):
    make_x11_socket_folder()
    log_path = os.path.join(runtime, "mutter.log")
    log = open(log_path, "w")
    process = subprocess.Popen(
        ["mutter", "--headless", "--wayland", "--virtual-monitor", "1920x1080"],
        env=env, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    wayland = wait_for_line(log_path, r"Using Wayland display name '([^']+)'", process, "mutter")
    env["WAYLAND_DISPLAY"] = wayland.group(1)
    x11 = wait_for_line(log_path, r"Using public X11 display (:\d+)", process, "XWayland")
    env["DISPLAY"] = x11.group(1)
    # XWayland only admits clients with the cookie mutter wrote into the runtime folder.
    cookies = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
    if not cookies:
        raise RuntimeError("mutter wrote no XWayland cookie")
    env["XAUTHORITY"] = cookies[0]
    return process


EVAL_EXTENSIONS = [
    ("tilewick-test-eval@tilewick.app", '["43", "44"]',
     "function init() {\n  return {\n"
     "    enable() { global.context.unsafe_mode = true; },\n"
     "    disable() { global.context.unsafe_mode = false; },\n  };\n}\n"),
    ("tilewick-test-eval-45@tilewick.app", '["45", "46", "47", "48", "49"]',
     "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n"
     "export default class EvalForTests extends Extension {\n"
     "  enable() { global.context.unsafe_mode = true; }\n"
     "  disable() { global.context.unsafe_mode = false; }\n}\n"),
]


def start_gnome_shell(env, runtime):
    """The whole GNOME desktop, headless: the shell with its dash, notifications and
    extensions, on mutter with XWayland. Its settings live in a key file of the session's; a
    test extension lets org.gnome.Shell.Eval run, which the tests use as the dash would."""
    make_x11_socket_folder()
    config = os.path.join(runtime, "config")
    # GNOME 43 and 44 load extensions as scripts, GNOME 45 and later as modules: one of each,
    # and each shell takes the one written for it.
    for uuid, versions, script in EVAL_EXTENSIONS:
        extension = os.path.join(runtime, "data", "gnome-shell", "extensions", uuid)
        os.makedirs(extension)
        with open(os.path.join(extension, "metadata.json"), "w") as file:
            file.write('{"uuid": "%s", "name": "Eval for tests", "description": "Unsafe mode", '
                       '"shell-version": %s}' % (uuid, versions))
        with open(os.path.join(extension, "extension.js"), "w") as file:
            file.write(script)
    # The client's own extension, enabled as a member would (each shell takes the one for it).
    shipped = os.path.join(HERE, "..", "..", "data", "gnome-shell")
    for uuid in os.listdir(shipped):
        shutil.copytree(os.path.join(shipped, uuid),
                        os.path.join(runtime, "data", "gnome-shell", "extensions", uuid))
    settings = os.path.join(config, "glib-2.0", "settings")
    os.makedirs(settings)
    with open(os.path.join(settings, "keyfile"), "w") as file:
        enabled = ", ".join("'%s'" % uuid for uuid in [uuid for uuid, _, _ in EVAL_EXTENSIONS] +
                            sorted(os.listdir(shipped)))
        file.write("[org/gnome/shell]\nenabled-extensions=[%s]\nwelcome-dialog-last-shown-version='999'\n"
                   "[org/gnome/desktop/session]\nidle-delay=uint32 0\n" % enabled)
    # The client's desktop entry, as installed: the shell knows the client's windows by it.
    applications = os.path.join(runtime, "applications-data", "applications")
    os.makedirs(applications)
    with open(os.path.join(HERE, "..", "..", "data", "app.tilewick.Tilewick.desktop")) as file:
        entry = file.read()
    # GIO lists only entries whose program exists: the build's.
    entry = entry.replace("Exec=tilewick ", "Exec=%s " % os.path.join(env["TILEWICK_BUILD_DIR"],
                                                                        "tilewick"))
    with open(os.path.join(applications, "app.tilewick.Tilewick.desktop"), "w") as file:
        file.write(entry)
    shell_env = dict(env, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=config,
                     XDG_DATA_HOME=os.path.join(runtime, "data"),
                     XDG_DATA_DIRS=os.pathsep.join([os.path.join(runtime, "applications-data"),
                                                    "/usr/local/share", "/usr/share"]))
    log_path = os.path.join(runtime, "gnome-shell.log")
    log = open(log_path, "w")
    process = subprocess.Popen(
        ["gnome-shell", "--headless", "--wayland", "--wayland-display", "tilewick-shell",
         "--virtual-monitor", "1920x1080"], env=shell_env, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    env["WAYLAND_DISPLAY"] = "tilewick-shell"
    x11 = wait_for_line(log_path, r"Using public X11 display (:\d+)", process, "XWayland")
    env["DISPLAY"] = x11.group(1)
    cookies = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
    if not cookies:
        raise RuntimeError("gnome-shell wrote no XWayland cookie")
    env["XAUTHORITY"] = cookies[0]
    return process


SWAY_USER = "tilewick-wayland"


def start_sway(env, runtime):
    """sway refuses to run as root: as root it runs as an unprivileged user of its own, in a
    runtime folder of that user's; the clients (root) reach its socket by its full path."""
    sway_runtime = os.path.join(runtime, "sway")
    os.mkdir(sway_runtime, 0o700)
    config = os.path.join(runtime, "sway.config")
    with open(config, "w") as file:
        file.write("output HEADLESS-1 resolution 1920x1080\nxwayland disable\n")
    os.chmod(config, 0o644)
    sway_env = {"PATH": "/usr/bin:/bin", "HOME": sway_runtime, "XDG_RUNTIME_DIR": sway_runtime,
                "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                "WLR_RENDERER": "pixman"}
    command = ["sway", "-c", config]
    if os.geteuid() == 0:
        if subprocess.run(["id", "-u", SWAY_USER], capture_output=True).returncode != 0:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                            SWAY_USER], check=True)
        shutil.chown(sway_runtime, user=SWAY_USER)
        os.chmod(runtime, 0o711)  # the sway user passes through to its own folder
        command = ["runuser", "-u", SWAY_USER, "--", "env", "-i"] + [
            "%s=%s" % item for item in sway_env.items()] + command
        sway_env = None
    log_path = os.path.join(runtime, "sway.log")
    log = open(log_path, "w")
    process = subprocess.Popen(command, env=sway_env, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    deadline = time.time() + 60
    while time.time() < deadline and process.poll() is None:
        sockets = [name for name in os.listdir(sway_runtime)
                   if name.startswith("wayland-") and not name.endswith(".lock")]
        ipc = glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock"))
        if sockets and ipc:
            env["WAYLAND_DISPLAY"] = os.path.join(sway_runtime, sockets[0])
            env["SWAYSOCK"] = ipc[0]
            return process
        time.sleep(0.1)
    with open(log_path, encoding="utf-8", errors="replace") as log:
        raise RuntimeError("sway did not start:\n" + log.read()[-3000:])


def write_kwin_settings(config, scale, x11_scales_itself):
    """The output's scale as KWin 6 keeps it (KWin 5.27 takes --scale alone; KWin 6 takes
    --scale only as the virtual output's size and gives it scale 1 unless its settings say
    otherwise), and how X11 windows are scaled on it: by the compositor, stretched, or at
    device resolution by the applications themselves (KWin 6's default)."""
    os.makedirs(config, exist_ok=True)
    outputs = [
        {"name": "outputs", "data": [{
            "connectorName": "Virtual-0", "scale": scale,
            "mode": {"width": 1920 * scale, "height": 1080 * scale, "refreshRate": 60000}}]},
        {"name": "setups", "data": [{"lidClosed": False, "outputs": [{
            "enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]},
    ]
    with open(os.path.join(config, "kwinoutputconfig.json"), "w") as file:
        json.dump(outputs, file)
    with open(os.path.join(config, "kdeglobals"), "w") as file:
        file.write("[KScreen]\nXwaylandClientsScale=%s\n" % ("true" if x11_scales_itself else "false"))


def start_kwin(env, runtime, scale=1, socket="tilewick-kwin", x11_scales_itself=False):
    """KDE Plasma's compositor, KWin, on a virtual output with XWayland, its logical pixels
    `scale` device pixels each. It runs a program once both displays are up, with
    WAYLAND_DISPLAY and DISPLAY set: that program writes them down."""
    # The installed binary carries the file capability cap_sys_resource, which a process in a
    # container may not gain ("Operation not permitted"); a copy has none.
    make_x11_socket_folder()
    kwin = os.path.join(runtime, "kwin_wayland")
    shutil.copy("/usr/bin/kwin_wayland", kwin)
    displays = os.path.join(runtime, "kwin-displays")
    report = ('printf "WAYLAND_DISPLAY=%%s\\nDISPLAY=%%s\\n" "$WAYLAND_DISPLAY" "$DISPLAY" > %s.part'
              ' && mv %s.part %s' % ((shlex.quote(displays),) * 3))
    # KWin writes its settings; they go to the session's folder, not the user's.
    kwin_env = dict(env, HOME=runtime, XDG_CONFIG_HOME=os.path.join(runtime, "config"),
                    XDG_DATA_HOME=os.path.join(runtime, "data"),
                    XDG_CACHE_HOME=os.path.join(runtime, "cache"))
    write_kwin_settings(kwin_env["XDG_CONFIG_HOME"], scale, x11_scales_itself)
    log_path = os.path.join(runtime, "kwin.log")
    log = open(log_path, "w")
    process = subprocess.Popen(
        [kwin, "--virtual", "--xwayland", "--width", "1920", "--height", "1080",
         "--scale", str(scale), "--socket", socket, "sh -c " + shlex.quote(report)],
        env=kwin_env, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    deadline = time.time() + 60
    while time.time() < deadline and process.poll() is None and not os.path.exists(displays):
        time.sleep(0.1)
    if not os.path.exists(displays):
        with open(log_path, encoding="utf-8", errors="replace") as log:
            raise RuntimeError("KWin did not start:\n" + log.read()[-3000:])
    with open(displays) as file:
        env.update(line.split("=", 1) for line in file.read().splitlines())
    return process


def wait_for_bus_name(env, name, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            env=env, capture_output=True, text=True)
        if "boolean true" in result.stdout:
            return
        time.sleep(0.1)
    raise RuntimeError(name + " did not appear on the bus")


def main():
    kind = sys.argv[1]
    build_dir = os.path.abspath(sys.argv[2])
    command = sys.argv[3:]
    runtime = tempfile.mkdtemp(prefix="tilewick-wayland-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XAUTHORITY",
                 "GDK_BACKEND", "SWAYSOCK", "WAYLAND_SOCKET"):
        env.pop(name, None)
    env.update({
        "XDG_RUNTIME_DIR": runtime,
        "XDG_SESSION_TYPE": "wayland",
        "NO_AT_BRIDGE": "1",
        "TILEWICK_BUILD_DIR": build_dir,
        "TILEWICK_SESSION_KIND": kind,
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        # No sound server in this session; nothing may start one either.
        "PULSE_SERVER": "unix:" + os.path.join(runtime, "no-pulse"),
    })
    processes = []
    try:
        bus, address = start_dbus(env)
        processes.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        if kind == "gnome":
            processes.append(start_mutter(env, runtime))
            wait_for_bus_name(env, "org.gnome.Mutter.IdleMonitor")
            wait_for_bus_name(env, "org.gnome.Mutter.RemoteDesktop")
        elif kind == "gnome-shell":
            # The shell gives up without a system bus; a private one stands in for it.
            system_bus, system_address = start_dbus(env)
            processes.append(system_bus)
            env["DBUS_SYSTEM_BUS_ADDRESS"] = system_address
            processes.append(start_gnome_shell(env, runtime))
            wait_for_bus_name(env, "org.gnome.Shell", timeout=60)
            wait_for_bus_name(env, "org.gnome.Mutter.IdleMonitor")
            wait_for_bus_name(env, "org.gnome.Mutter.RemoteDesktop")
        elif kind == "kde":
            # Test session only: KWin offers its fake input and screenshots to every client.
            env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
            env["KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"] = "1"
            processes.append(start_kwin(env, runtime))
            wait_for_bus_name(env, "org.kde.KWin")
            wait_for_bus_name(env, "org.freedesktop.ScreenSaver")
        elif kind == "sway":
            processes.append(start_sway(env, runtime))
        else:
            raise SystemExit("unknown session kind: " + kind)
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [HERE, os.path.join(HERE, "wayland"),
                                                          env.get("PYTHONPATH")]))
        if not command:
            command = [sys.executable, "-m", "unittest", "-v",
                       os.path.join(HERE, "wayland", "test_%s.py" % kind.replace("-", "_"))]
        return subprocess.call(command, env=env)
    finally:
        stop_processes(processes, timeout=10)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
