"""The client's CPU share while idle on the campus page, with the activity monitor on and off.

Run it inside the test session, on a build without sanitizers:

    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-bench
    python3 tests/e2e/session.py build-bench python3 bench/activity_cpu.py [SECONDS]

For each setting it starts the client (with a PulseAudio server and a screen locker on the bus,
as a desktop has), waits until the page has loaded and settled, and then counts the CPU time of
the client's own process (where the monitor runs) and of the whole process tree (web content
and network processes included) over SECONDS (default 60). It does so on the bundled campus
page, which draws every snapshot it receives, and on a static page without the activity
function, where only the client's own work remains.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
import test_activity  # noqa: E402
from proctree import cpu_seconds, tree_cpu_seconds as tree_seconds  # noqa: E402


def measure(server, enabled, seconds, address, settle=10):
    settings = {"Tilewick.ServerURL": address,
                "Tilewick.ActivityMonitorEnabled": "true" if enabled else "false"}
    before = len(server.requests())
    client = harness.Client(settings=settings).start()
    try:
        harness.wait_until(lambda: len(server.requests()) > before, timeout=60, what="the page")
        time.sleep(settle)
        pid = client.process.pid
        own0, tree0, wall0 = cpu_seconds(pid), tree_seconds(pid), time.monotonic()
        time.sleep(seconds)
        own1, tree1, wall1 = cpu_seconds(pid), tree_seconds(pid), time.monotonic()
        wall = wall1 - wall0
        return 100 * (own1 - own0) / wall, 100 * (tree1 - tree0) / wall
    finally:
        client.cleanup()


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    test_activity.setUpModule()
    server = harness.CampusServer()
    try:
        # The campus page shows every snapshot (and posts it to its server for the tests); a
        # page without __onNativeActivity leaves only what the client itself spends.
        pages = [("campus page", server.url), ("static page", server.url + "/css/campus.css")]
        for name, address in pages:
            results = {}
            for enabled in (False, True):
                results[enabled] = measure(server, enabled, seconds, address)
                print("%s, monitor %s: client process %.3f %% of one core, process tree %.3f %%"
                      % ((name, "on " if enabled else "off") + results[enabled]), flush=True)
            print("%s: the monitor adds %.3f %% of one core to the client process, %.3f %% to "
                  "the tree" % (name, results[True][0] - results[False][0],
                                results[True][1] - results[False][1]), flush=True)
    finally:
        server.stop()
        test_activity.tearDownModule()


if __name__ == "__main__":
    main()
