"""A long run of the client beside Chromium in app mode and the bare WebKitGTK host.

All hosts run at the same time, each on its own copy of the bundled campus page (with the
bench's timing script), for the given number of minutes. Every two minutes (--interval) it
reads the proportional memory (PSS) of each host's whole process tree and the private memory
(USS: pages no other process shares) of the tree and of its web process alone (WebKit's web
process; Chromium's renderer of the page), and the tree's CPU share since the last sample. At
the end it prints the samples, the slopes (MiB per hour, least squares over the samples after
the first --warmup minutes) and the client's ratios. Growth is read from USS: a process's PSS
also moves when other processes start or stop sharing its libraries.

With --smaps DIR it also writes the web processes' memory by mapping (from /proc/PID/smaps)
at the first and the last sample, and prints what grew most in between.

    python3 tests/e2e/session.py build-bench python3 bench/soak.py [minutes]

Runs on a build without sanitizers, like sidebyside.py (TILEWICK_BUILD_DIR). A benchmark,
never a test.
"""

import argparse
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
import session  # noqa: E402
from proctree import command_name, pss_kib, tree, tree_cpu_seconds, tree_pss_mib  # noqa: E402
import sidebyside  # noqa: E402
import test_activity  # noqa: E402


# ---- The web process and its mappings ----------------------------------------------------------

def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as file:
            return file.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def web_process(host):
    """The process that runs the page: WebKit's web process, or Chromium's (largest) renderer."""
    members = tree(host.pid())
    webkit = [p for p in members if command_name(p).startswith("WebKitWebProces")]
    if webkit:
        return webkit[0]
    renderers = [p for p in members if "--type=renderer" in cmdline(p)
                 and "--extension-process" not in cmdline(p)]
    return max(renderers, key=pss_kib) if renderers else None


def uss_kib(pid):
    """Private memory of a process: clean and dirty pages that no other process maps."""
    total = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                if line.startswith("Private_Clean:") or line.startswith("Private_Dirty:"):
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def tree_uss_mib(pid):
    return sum(uss_kib(p) for p in tree(pid)) / 1024


def mapping_kind(name):
    """Groups a mapping of smaps by what holds it; anonymous memory by its flavour."""
    if not name:
        return "[anon]"
    if name.startswith("/memfd:") or name.startswith("/dev/") or name.startswith("["):
        return name.split(" (deleted)")[0]
    return os.path.basename(name.split(" (deleted)")[0])


def smaps_by_mapping(pid):
    """Private memory in KiB by mapping kind."""
    sizes, current = {}, None
    try:
        with open("/proc/%d/smaps" % pid) as smaps:
            for line in smaps:
                first = line.split(None, 1)[0]
                if "-" in first and not first.endswith(":"):
                    parts = line.split(None, 5)
                    current = mapping_kind(parts[5].strip() if len(parts) > 5 else "")
                elif first in ("Private_Clean:", "Private_Dirty:") and current is not None:
                    sizes[current] = sizes.get(current, 0) + int(line.split()[1])
    except OSError:
        pass
    return sizes


# ---- Figures -----------------------------------------------------------------------------------

def slope_per_hour(points):
    """Least-squares slope of (seconds, MiB) points, in MiB per hour."""
    if len(points) < 2:
        return None
    n = len(points)
    mean_t = sum(t for t, _ in points) / n
    mean_m = sum(m for _, m in points) / n
    spread = sum((t - mean_t) ** 2 for t, _ in points)
    if spread == 0:
        return None
    return 3600 * sum((t - mean_t) * (m - mean_m) for t, m in points) / spread


def report(names, samples, warmup):
    lines = ["| minute | " + " | ".join("%s PSS tree; USS tree / web MiB; CPU %%" % n
                                       for n in names) + " |",
             "|---|" + "---|" * len(names)]
    for sample in samples:
        cells = ["%.0f; %.0f / %.0f; %.1f" % (s["tree"], s["uss"], s["web"], s["cpu"]) if s
                 else "—"
                 for s in (sample["hosts"].get(n) for n in names)]
        lines.append("| %.0f | %s |" % (sample["at"] / 60, " | ".join(cells)))
    figures = {}
    for name in names:
        kept = [s for s in samples if s["at"] >= warmup * 60 and s["hosts"].get(name)]
        figures[name] = {
            "tree": slope_per_hour([(s["at"], s["hosts"][name]["uss"]) for s in kept]),
            "web": slope_per_hour([(s["at"], s["hosts"][name]["web"]) for s in kept]),
            "last": kept[-1]["hosts"][name]["tree"] if kept else None,
            "cpu": (sum(s["hosts"][name]["cpu"] for s in kept[1:]) / (len(kept) - 1)
                    if len(kept) > 1 else None),
        }
    lines += ["", "| figure | " + " | ".join(names) + " | ÷ chromium | ÷ bare |",
              "|---|" + "---|" * (len(names) + 2)]
    rows = [("tree USS slope, MiB/h", "tree"), ("web process USS slope, MiB/h", "web"),
            ("tree PSS at the end, MiB", "last"), ("tree CPU, mean %", "cpu")]
    for label, key in rows:
        values = [figures[n][key] for n in names]
        cells = [sidebyside.text(v) for v in values]
        mine = figures.get("tilewick", {}).get(key)
        cells += [sidebyside.ratio(mine, figures.get(other, {}).get(key))
                  for other in ("chromium", "bare")]
        lines.append("| %s | %s |" % (label, " | ".join(cells)))
    return "\n".join(lines)


def grown_mappings(first, last, count=15):
    kinds = set(first) | set(last)
    growth = sorted(((last.get(k, 0) - first.get(k, 0), k) for k in kinds), reverse=True)
    return ["  %+8.1f MiB  %s (%.1f -> %.1f)" % (delta / 1024, kind, first.get(kind, 0) / 1024,
                                                 last.get(kind, 0) / 1024)
            for delta, kind in growth[:count] if delta]


# ---- The run -----------------------------------------------------------------------------------

def sample(hosts, previous, started):
    now = time.time()
    taken = {"at": now - started, "hosts": {}, "time": now}
    for name, host in hosts.items():
        if host.process.poll() is not None:
            continue
        web = web_process(host)
        cpu = tree_cpu_seconds(host.pid())
        before = previous["cpu"].get(name) if previous else None
        share = 100 * (cpu - before[0]) / (now - before[1]) if before else 0.0
        taken["hosts"][name] = {"tree": tree_pss_mib(host.pid()), "uss": tree_uss_mib(host.pid()),
                                "web": uss_kib(web) / 1024 if web else 0.0, "cpu": share,
                                "web_pid": web}
    taken["cpu"] = {name: (tree_cpu_seconds(host.pid()), now) for name, host in hosts.items()
                    if host.process.poll() is None}
    return taken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("minutes", type=float, nargs="?", default=20)
    parser.add_argument("--interval", type=float, default=120, help="seconds between samples")
    parser.add_argument("--warmup", type=float, default=2,
                        help="minutes left out of the slopes (the page settling)")
    parser.add_argument("--hosts", default="tilewick,chromium,bare",
                        help="of tilewick, tilewick:DIR (the client built in DIR), chromium, "
                             "bare, bare+calls (the bare host calling "
                             "the page once a second with one unchanging script), "
                             "bare+snapshots (a new script each time with a snapshot-like "
                             "object, as the client's snapshots change) and "
                             "bare+function (the same objects as the argument of one function), "
                             "bare+plain (the changing objects in a call the engine runs "
                             "uncompiled) and bare+calls+caches (bare+calls with the client's "
                             "cache settings)")
    parser.add_argument("--calls-per-second", type=int, default=1,
                        help="the calling bare hosts' rhythm; more shows a slow growth sooner")
    parser.add_argument("--smaps", help="folder for the web processes' smaps breakdowns")
    options = parser.parse_args()
    build_dir = os.environ.get("TILEWICK_BUILD_DIR", "build")
    for name in ("WEBKIT_DISABLE_COMPOSITING_MODE", "LIBGL_ALWAYS_SOFTWARE"):
        os.environ.pop(name, None)
    makers = {"tilewick": lambda url: sidebyside.Tilewick(url, build_dir),
              "chromium": sidebyside.Chromium,
              "bare": lambda url: sidebyside.BareHost(url, build_dir),
              "bare+calls": lambda url: calling_bare_host(url, build_dir, "bare+calls", []),
              "bare+snapshots": lambda url: calling_bare_host(url, build_dir, "bare+snapshots",
                                                              ["--varying"]),
              "bare+calls+caches": lambda url: calling_bare_host(
                  url, build_dir, "bare+calls+caches", ["--document-browser", "--memory-limit=300"]),
              "bare+plain": lambda url: calling_bare_host(url, build_dir, "bare+plain",
                                                          ["--plain-call"]),
              "bare+function": lambda url: calling_bare_host(url, build_dir, "bare+function",
                                                             ["--as-function"])}
    names = options.hosts.split(",")
    # "tilewick:DIR" is the client built in DIR, beside the one under test. It gets a session
    # bus of its own: on a shared one the second client would hand its start to the first.
    buses = []

    def other_client(url, folder, label):
        bus, address = session.start_dbus(dict(os.environ))
        buses.append(bus)
        return sidebyside.Tilewick(url, folder, name=label,
                                   environment={"DBUS_SESSION_BUS_ADDRESS": address})

    for name in names:
        if name.startswith("tilewick:"):
            makers[name] = (lambda folder, label: lambda url: other_client(url, folder, label))(
                name.split(":", 1)[1], name)

    def calling_bare_host(url, build_dir, name, extra):
        rhythm = ["--calls-per-second=%d" % options.calls_per_second]
        return sidebyside.BareHost(url, build_dir, calls=True, name=name, extra=rhythm + extra)

    test_activity.setUpModule()
    campus_folder = sidebyside.campus_site(os.path.join(HERE, ".."))
    servers, hosts = [], {}
    samples = []
    print("# %s; %g minutes, a sample every %g s" % (sidebyside.load_note(), options.minutes,
                                                     options.interval), flush=True)
    try:
        for name in names:
            server = harness.CampusServer(root=campus_folder)
            servers.append(server)
            hosts[name] = makers[name](server.url + "/")
            hosts[name].start()
            harness.wait_until(lambda: server.records("bench-load"), timeout=90, interval=0.2,
                               what="the load event in " + name)
        started = time.time()
        first_maps = {}
        previous = None
        while True:
            previous = sample(hosts, previous, started)
            samples.append(previous)
            print("minute %.0f: %s" % (previous["at"] / 60, {
                n: "PSS %.0f, USS %.0f/%.0f MiB, %.1f%%" % (s["tree"], s["uss"], s["web"], s["cpu"])
                for n, s in previous["hosts"].items()}), flush=True)
            if options.smaps and not first_maps:
                first_maps = {n: smaps_by_mapping(s["web_pid"])
                              for n, s in previous["hosts"].items() if s["web_pid"]}
            if previous["at"] >= options.minutes * 60:
                break
            time.sleep(max(0.0, started + len(samples) * options.interval - time.time()))
        if options.smaps:
            os.makedirs(options.smaps, exist_ok=True)
            for name, first in first_maps.items():
                last = smaps_by_mapping(previous["hosts"][name]["web_pid"])
                path = os.path.join(options.smaps, name.replace("/", "_").replace(":", "_") + ".txt")
                with open(path, "w") as file:
                    for kind in sorted(set(first) | set(last)):
                        file.write("%s\t%d\t%d\n" % (kind, first.get(kind, 0), last.get(kind, 0)))
                print("\n%s web process, grown most (first -> last sample):" % name)
                print("\n".join(grown_mappings(first, last)))
    finally:
        for host in hosts.values():
            host.stop()
        for server in servers:
            server.stop()
        for bus in buses:
            bus.terminate()
        test_activity.tearDownModule()
        shutil.rmtree(campus_folder, ignore_errors=True)
    print()
    print("Soak of %g minutes on the bundled campus, all hosts at once; %s" % (
        options.minutes, sidebyside.load_note()))
    print()
    print(report(names, samples, options.warmup))


if __name__ == "__main__":
    main()
