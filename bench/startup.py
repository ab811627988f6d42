"""Start-up figures of the client on the bundled campus page.

For each run: the time from starting the process to the campus page reporting its first
finished load (the page script hands the window mode to the page once the load has finished,
and the bundled page records it to its server), then the proportional memory (PSS) of the
client's whole process tree (UI, web and network processes) 10 s later. Prints the medians.

    python3 tests/e2e/session.py build python3 bench/startup.py [runs]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import CampusServer, Client, wait_until  # noqa: E402
from proctree import tree_pss_mib  # noqa: E402


def one_run(server):
    client = Client(settings={"Tilewick.ServerURL": server.url})
    client.env.pop("ASAN_OPTIONS", None)
    before = len(server.records("__onNativeMiniWindowChanged"))
    start = time.monotonic()
    client.start()
    wait_until(lambda: len(server.records("__onNativeMiniWindowChanged")) > before, timeout=60,
               interval=0.01, what="the first finished load")
    loaded = time.monotonic() - start
    time.sleep(10)
    memory = tree_pss_mib(client.process.pid)
    client.cleanup()
    return loaded, memory


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    server = CampusServer()
    try:
        results = [one_run(server) for _ in range(runs)]
    finally:
        server.stop()
    for loaded, memory in results:
        print("run: first load finished after %.2f s, process tree PSS %.1f MiB" % (loaded, memory))
    print("median over %d runs: first load finished after %.2f s; PSS 10 s later %.1f MiB" % (
        runs, statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)))


if __name__ == "__main__":
    main()
