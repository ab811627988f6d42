"""The client side by side with Chromium in app mode and a bare WebKitGTK host.

Runs inside the test session, on a build without sanitizers that includes the bench:

    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
    ninja -C build-bench tilewick tilewick-campus-server tilewick-bare-host
    python3 tests/e2e/session.py build-bench python3 bench/sidebyside.py [--quick]

On four pages served on 127.0.0.1 (the bundled campus page, a static page, an animated
canvas page: a 1280 x 800 pixel-art map with 300 sprites redrawn every frame, and a game-engine
page: Phaser 3 with its automatic renderer choice, an 80 x 50 tilemap, 300 walking sprites and a
following camera; Phaser comes from npm into a cache folder on first use) it starts each
host in a 1280 x 800 window and measures: start -> the page's load event and start -> its first
paint (the page reports both in wall-clock time), the proportional memory (PSS) of the host's
whole process tree once the page has settled, and then the CPU time of the tree and the frames
the page drew over a window of seconds in each state: visible, in the mini window (the client's
mini mode; the others' window resized to 344 x 242), minimised, hidden to the tray (the client
only: its window closed), and with the screen locked (the stand-in screen locker of the tests).
Runs are interleaved (every round starts each host on each page, in a rotating order) so that
the load of a shared machine falls on all of them alike; the report gives medians and the
client's ratios to Chromium and to the bare host.

The hosts get the engine's defaults: the test session's WEBKIT_DISABLE_COMPOSITING_MODE and
LIBGL_ALWAYS_SOFTWARE are removed. --variant NAME=VAR=VALUE adds the client once more with an
environment set (e.g. --variant gpu=TILEWICK_RENDERING=gpu).

A benchmark, never a test: nothing here passes or fails on a figure.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
from proctree import tree, tree_cpu_seconds, tree_pss_mib  # noqa: E402
import test_activity  # noqa: E402

WIDTH, HEIGHT = 1280, 800
MINI_WIDTH, MINI_HEIGHT = 344, 242
STATES = ["visible", "mini", "minimized", "tray", "locked"]
PAGES = ["campus", "static", "animated", "engine"]
# Pages that report their frames; the game-engine page also the renderer it picked.
FRAME_PAGES = ("animated", "engine")
PHASER = "phaser@3.90.0"


# ---- Process tree ------------------------------------------------------------------------------

def stop_tree(process):
    members = tree(process.pid)
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for pid in members[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True).stdout


def window_size(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    sizes = {}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Width:"):
            sizes["w"] = int(line.split()[1])
        if line.startswith("Height:"):
            sizes["h"] = int(line.split()[1])
    return sizes.get("w", 0), sizes.get("h", 0)


def find_window(pid, name=None, timeout=60):
    def search():
        args = ["search", "--onlyvisible", "--pid", str(pid)]
        if name:
            args += ["--name", name]
        for window in xdotool(*args).split():
            if window_size(window)[0] >= 300:
                return window
        return None
    return harness.wait_until(search, timeout=timeout, interval=0.2, what="the host's window")


# ---- Hosts -------------------------------------------------------------------------------------

class Host:
    """One browser started on one page; enter()/leave() put it into a state and back."""

    name = "host"
    states = ("visible", "mini", "minimized", "locked")

    def __init__(self, url):
        self.url = url
        self.window = None

    def pid(self):
        return self.process.pid

    def enter(self, state):
        if state == "mini":
            xdotool("windowsize", self.window, str(MINI_WIDTH), str(MINI_HEIGHT))
        elif state == "minimized":
            xdotool("windowminimize", "--sync", self.window)
        elif state == "locked":
            test_activity.set_screensaver_active(True)

    def leave(self, state):
        if state == "mini":
            xdotool("windowsize", self.window, str(WIDTH), str(HEIGHT))
        elif state == "minimized":
            xdotool("windowactivate", "--sync", self.window)
        elif state == "locked":
            test_activity.set_screensaver_active(False)


class Tilewick(Host):
    states = ("visible", "mini", "minimized", "tray", "locked")

    def __init__(self, url, build_dir, name="tilewick", environment=None):
        super().__init__(url)
        self.name = name
        settings = {"Tilewick.ServerURL": url, "Tilewick.StartupMode": "full",
                    "Tilewick.FullWindowFrame": "{{100, 200}, {%d, %d}}" % (WIDTH, HEIGHT)}
        # A variant's "Tilewick.*" names are settings, the rest environment variables.
        environment = dict(environment or {})
        for key in [key for key in environment if key.startswith("Tilewick.")]:
            settings[key] = environment.pop(key)
        self.client = harness.Client(settings=settings,
                                     executable=os.path.join(build_dir, "tilewick"))
        self.client.env.pop("ASAN_OPTIONS", None)
        self.client.env.update(environment)

    def start(self):
        self.client.start()
        self.process = self.client.process

    def find_window(self):
        self.window = find_window(self.process.pid, "^Tilewick$")

    def press(self, keys):
        xdotool("windowactivate", "--sync", self.window)
        xdotool("key", "--clearmodifiers", keys)

    def enter(self, state):
        if state == "mini":
            self.press("ctrl+shift+p")
            harness.wait_until(lambda: window_size(self.window)[0] < 700, timeout=20,
                               what="the mini window")
        elif state == "tray":
            self.press("ctrl+w")
            harness.wait_until(lambda: not self.client.is_viewable(self.window), timeout=20,
                               what="the window closed to the tray")
        else:
            super().enter(state)

    def leave(self, state):
        if state == "mini":
            self.press("ctrl+shift+p")
            # The saved frame is the whole decorated window, so the page area is a little
            # narrower than WIDTH.
            harness.wait_until(lambda: window_size(self.window)[0] >= WIDTH - 100, timeout=20,
                               what="the full window")
        elif state == "tray":
            self.client.launch_again()
            harness.wait_until(lambda: self.client.is_viewable(self.window), timeout=20,
                               what="the window back")
        else:
            super().leave(state)

    def stop(self):
        stop_tree(self.process)
        self.client.output.close()
        shutil.rmtree(self.client.home, ignore_errors=True)


class Chromium(Host):
    name = "chromium"

    def start(self):
        self.profile = tempfile.mkdtemp(prefix="tilewick-bench-chromium-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "w")
        self.process = subprocess.Popen(
            ["chromium", "--app=" + self.url, "--no-sandbox", "--user-data-dir=" + self.profile,
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--no-first-run", "--no-default-browser-check", "--password-store=basic",
             "--window-position=100,100", "--window-size=%d,%d" % (WIDTH, HEIGHT)],
            stdout=self.log, stderr=subprocess.STDOUT)

    def find_window(self):
        self.window = find_window(self.process.pid)

    def stop(self):
        stop_tree(self.process)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class BareHost(Host):
    name = "bare"

    def __init__(self, url, build_dir, calls=False, name=None, extra=()):
        super().__init__(url)
        self.executable = os.path.join(build_dir, "bench", "tilewick-bare-host")
        self.extra = (["--call-every-second"] if calls else []) + list(extra)
        if calls:
            self.name = "bare+calls"
        if name:
            self.name = name

    def start(self):
        self.process = subprocess.Popen(
            [self.executable, self.url, str(WIDTH), str(HEIGHT)] + self.extra,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def find_window(self):
        self.window = find_window(self.process.pid)

    def stop(self):
        stop_tree(self.process)


# ---- Pages -------------------------------------------------------------------------------------

def campus_site(build_root):
    """The bundled campus page with the bench's timing script added to its head."""
    folder = tempfile.mkdtemp(prefix="tilewick-bench-campus-")
    site = os.path.join(build_root, "campus", "site")
    shutil.copytree(site, folder, dirs_exist_ok=True)
    shutil.copy(os.path.join(HERE, "pages", "timing.js"), folder)
    index = os.path.join(folder, "index.html")
    with open(index, encoding="utf-8") as file:
        text = file.read()
    with open(index, "w", encoding="utf-8") as file:
        file.write(text.replace("</head>", '<script src="/timing.js"></script>\n</head>', 1))
    return folder


def phaser_script():
    """Phaser's minified build, installed with npm into the user's cache folder once."""
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                         "tilewick-bench", "npm")
    script = os.path.join(cache, "node_modules", "phaser", "dist", "phaser.min.js")
    if not os.path.exists(script):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", cache, PHASER],
                       check=True, stdout=subprocess.DEVNULL)
    return script


def pages_site():
    """The bench's own pages with Phaser beside them."""
    folder = tempfile.mkdtemp(prefix="tilewick-bench-pages-")
    shutil.copytree(os.path.join(HERE, "pages"), folder, dirs_exist_ok=True)
    shutil.copy(phaser_script(), os.path.join(folder, "phaser.min.js"))
    return folder


def page_site(page, campus_folder, pages_folder):
    if page == "campus":
        return campus_folder, "/"
    return pages_folder, "/%s.html" % page


# ---- One run -----------------------------------------------------------------------------------

def frames_at(server, moment):
    """The last frame count the page reported by `moment` (seconds since 1970), and when."""
    latest = (0, 0.0)
    for record in server.records("bench-frames"):
        frames, at = record["args"]
        if at <= moment * 1000 and frames > latest[0]:
            latest = (frames, at / 1000)
    return latest


def frames_per_second(server, start, end):
    first, first_at = frames_at(server, start)
    last, last_at = frames_at(server, end)
    if last <= first or last_at <= first_at:
        return 0.0
    return (last - first) / (last_at - first_at)


def measure_run(make_host, page, site, path, options):
    server = harness.CampusServer(root=site)
    host = make_host(server.url + path)
    result = {}
    try:
        started = time.time()
        host.start()
        loaded = harness.wait_until(lambda: server.records("bench-load"), timeout=90,
                                    interval=0.05, what="the load event")
        result["load"] = loaded[0]["args"][0] / 1000 - started
        painted = harness.wait_until(lambda: server.records("bench-paint"), timeout=30,
                                     interval=0.05, what="the first paint")
        result["paint"] = painted[0]["args"][0] / 1000 - started
        if page == "engine":
            picked = harness.wait_until(lambda: server.records("bench-renderer"), timeout=60,
                                        interval=0.1, what="the engine's renderer")
            result["renderer"] = picked[0]["args"][0]
        host.find_window()
        time.sleep(options.settle * 2)
        result["pss"] = tree_pss_mib(host.pid())
        for state in STATES:
            if state not in host.states or state not in options.states:
                continue
            host.enter(state)
            time.sleep(options.settle)
            cpu0, t0 = tree_cpu_seconds(host.pid()), time.time()
            time.sleep(options.window)
            cpu1, t1 = tree_cpu_seconds(host.pid()), time.time()
            # The page reports its frames about once a second, and the report takes a moment
            # to reach the server.
            time.sleep(0.5)
            fps = frames_per_second(server, t0, t1)
            wall = t1 - t0
            result[state] = {"cpu": 100 * (cpu1 - cpu0) / wall, "fps": fps,
                             "ms_per_frame": 1000 * (cpu1 - cpu0) / wall / fps if fps else None}
            host.leave(state)
            time.sleep(options.settle / 2)
    finally:
        host.stop()
        server.stop()
    return result


# ---- Report ------------------------------------------------------------------------------------

def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def text(value, unit=""):
    if value is None:
        return "—"
    if abs(value) >= 100:
        return "%.0f%s" % (value, unit)
    if abs(value) >= 10:
        return "%.1f%s" % (value, unit)
    return "%.2f%s" % (value, unit)


def ratio(a, b):
    if a is None or b is None or b == 0:
        return "—"
    return "%.2f×" % (a / b)


def report(results, hosts, pages, options):
    references = ["chromium", "bare"] + (["bare+calls"] if "bare+calls" in hosts else [])
    columns = hosts + ["÷ " + name for name in references]
    lines = ["| page | figure | " + " | ".join(columns) + " |",
             "|---|---|" + "---|" * len(columns)]

    def row(page, label, pick, unit=""):
        values = {h: median([pick(r) for r in results.get((h, page), [])]) for h in hosts}
        cells = [text(values[h], unit) for h in hosts]
        cells += [ratio(values.get("tilewick"), values.get(name)) for name in references]
        lines.append("| %s | %s | %s |" % (page, label, " | ".join(cells)))

    def state(name, key):
        return lambda r: r.get(name, {}).get(key) if isinstance(r.get(name), dict) else None

    for page in pages:
        row(page, "start → load event", lambda r: r.get("load"), " s")
        row(page, "start → first paint", lambda r: r.get("paint"), " s")
        row(page, "PSS of the process tree", lambda r: r.get("pss"), " MiB")
        if page == "engine":
            picked = ["/".join(sorted({r.get("renderer", "?") for r in results.get((h, page), [])}))
                      for h in hosts]
            lines.append("| %s | renderer picked | %s |%s" % (
                page, " | ".join(p or "—" for p in picked), " — |" * len(references)))
        for name in options.states:
            row(page, "CPU, %s" % name, state(name, "cpu"), " %")
            if page in FRAME_PAGES and name in ("visible", "mini"):
                row(page, "fps, %s" % name, state(name, "fps"))
                row(page, "CPU ms per frame, %s" % name, state(name, "ms_per_frame"))
            elif page in FRAME_PAGES:
                row(page, "fps, %s" % name, state(name, "fps"))
    return "\n".join(lines)


def load_note():
    with open("/proc/loadavg") as loadavg:
        return "load average %s on %d cores" % (" ".join(loadavg.read().split()[:3]),
                                               os.cpu_count())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="one round, 4 s windows: a few minutes in all")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=20, help="seconds measured per state")
    parser.add_argument("--settle", type=float, default=2, help="seconds before measuring")
    parser.add_argument("--pages", default=",".join(PAGES))
    parser.add_argument("--states", default=",".join(STATES))
    parser.add_argument("--hosts", default="tilewick,chromium,bare",
                        help="of tilewick, chromium, bare and bare+calls (the bare host handing "
                             "the page one tiny script call a second, the client's rhythm)")
    parser.add_argument("--variant", action="append", default=[],
                        help="NAME=VARIABLE=VALUE[,VARIABLE=VALUE]: the client once more with "
                             "that environment (names beginning with Tilewick. are settings; "
                             "build=DIR takes the client of that build)")
    parser.add_argument("--bare-variant", action="append", default=[],
                        help="NAME=OPTION[,OPTION]: the bare host once more with those options "
                             "(e.g. dv=--document-viewer,--memory-limit=300)")
    options = parser.parse_args()
    if options.quick:
        options.rounds, options.window, options.settle = 1, 4, 1.5
    options.states = options.states.split(",")
    pages = options.pages.split(",")
    build_dir = os.environ.get("TILEWICK_BUILD_DIR", "build")
    for name in ("WEBKIT_DISABLE_COMPOSITING_MODE", "LIBGL_ALWAYS_SOFTWARE"):
        os.environ.pop(name, None)

    makers = {}
    for name in options.hosts.split(","):
        if name == "tilewick":
            makers[name] = lambda url: Tilewick(url, build_dir)
        elif name == "chromium":
            makers[name] = Chromium
        elif name == "bare":
            makers[name] = lambda url: BareHost(url, build_dir)
        elif name == "bare+calls":
            makers[name] = lambda url: BareHost(url, build_dir, calls=True)
    for variant in options.variant:
        name, assignments = variant.split("=", 1)
        environment = dict(pair.split("=", 1) for pair in assignments.split(","))
        # "build=DIR": the client of another build, e.g. without a change, beside this one.
        variant_build = environment.pop("build", build_dir)
        makers[name] = (lambda n, env, b: lambda url: Tilewick(url, b, n, env))(
            name, environment, variant_build)
    for variant in options.bare_variant:
        name, arguments = variant.split("=", 1)
        makers[name] = (lambda n, extra: lambda url: BareHost(url, build_dir, name=n, extra=extra))(
            name, arguments.split(","))
    hosts = list(makers)

    test_activity.setUpModule()
    campus_folder = campus_site(os.path.join(HERE, ".."))
    pages_folder = pages_site()
    results = {}
    print("# %s; %d round(s), %g s windows" % (load_note(), options.rounds, options.window),
          flush=True)
    try:
        for round_number in range(options.rounds):
            for page in pages:
                site, path = page_site(page, campus_folder, pages_folder)
                order = hosts[round_number % len(hosts):] + hosts[:round_number % len(hosts)]
                for host in order:
                    result = measure_run(makers[host], page, site, path, options)
                    results.setdefault((host, page), []).append(result)
                    print("round %d %s %s: %s" % (round_number + 1, page, host, result),
                          flush=True)
    finally:
        test_activity.tearDownModule()
        shutil.rmtree(campus_folder, ignore_errors=True)
        shutil.rmtree(pages_folder, ignore_errors=True)
    print()
    print("Medians of %d round(s), %g s windows; %s" % (options.rounds, options.window,
                                                        load_note()))
    print()
    print(report(results, hosts, pages, options))


if __name__ == "__main__":
    main()
