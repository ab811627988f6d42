"""Starts a private desktop session for the end-to-end tests and runs them inside it.

The session is an Xvfb X server, the openbox window manager and a private D-Bus session bus;
its addresses are exported to every test. Usage:

    python3 tests/e2e/session.py BUILD_DIR [command ...]

Without a command it runs every tests/e2e/test_*.py (unittest). Everything it started is
stopped when it ends.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start_xvfb(env, screen="1920x1200x24"):
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp",
         "+extension", "RANDR", "+extension", "XInputExtension", "+extension", "MIT-SCREEN-SAVER"],
        pass_fds=[write_fd], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
    return process, ":" + number.decode().strip()


def start_dbus(env):
    process = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = process.stdout.readline().strip()
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    return process, address


def wait_for_window_manager(env, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                capture_output=True, text=True)
        if "window id" in result.stdout:
            return
        time.sleep(0.1)
    raise RuntimeError("openbox did not start")


def stop_processes(processes, timeout=5):
    """Ends what a session started, the last started first; kills what will not stop."""
    for process in reversed(processes):
        process.terminate()
    for process in reversed(processes):
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()


def main():
    build_dir = os.path.abspath(sys.argv[1])
    command = sys.argv[2:]
    runtime = tempfile.mkdtemp(prefix="tilewick-session-")
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
        env.pop(name, None)
    env.update({
        "XDG_RUNTIME_DIR": runtime,
        "XDG_SESSION_TYPE": "x11",
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
        "TILEWICK_BUILD_DIR": build_dir,
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    })
    os.chmod(runtime, 0o700)
    processes = []
    try:
        xvfb, display = start_xvfb(env)
        processes.append(xvfb)
        env["DISPLAY"] = display
        bus, address = start_dbus(env)
        processes.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(openbox)
        wait_for_window_manager(env)
        if not command:
            command = [sys.executable, "-m", "unittest", "discover", "-s", HERE, "-p", "test_*.py",
                       "-v"]
        return subprocess.call(command, env=env)
    finally:
        stop_processes(processes)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
