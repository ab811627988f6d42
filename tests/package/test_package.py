"""The Debian package that scripts/package builds into dist/, installed as a user installs it
(apt-get install ./dist/tilewick_*.deb), started against the loopback campus, and purged again
so that the machine is left with exactly the packages it had. Runs inside session.py's
session, on its own: while the package is installed, /usr/bin/tilewick and its D-Bus service
are there for anything to find, so no other test may run at the same time."""

import glob
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import ClientTestCase, run, wait_until  # noqa: E402
from proctree import web_process_files  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
APP_ID = "app.tilewick.Tilewick"
INSTALLED = "/usr/bin/tilewick"


def as_root(*command):
    return ([] if os.geteuid() == 0 else ["sudo", "-n"]) + list(command)


def apt_get(*arguments):
    subprocess.run(as_root("apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *arguments),
                   cwd=ROOT, check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                   stdout=subprocess.DEVNULL)


def installed_packages():
    listing = run("dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Abbrev}\n")
    return {line.split()[0] for line in listing.splitlines() if line.split()[1:2] == ["ii"]}


def build_id(path):
    notes = run("readelf", "-n", path)
    return re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)


class InstalledPackageTest(ClientTestCase):

    @classmethod
    def setUpClass(cls):
        if subprocess.run(["dpkg-query", "-W", "tilewick"], capture_output=True).returncode == 0:
            raise unittest.SkipTest("a tilewick package is already installed on this machine; "
                                    "the test would replace it")
        packages = glob.glob(os.path.join(ROOT, "dist", "tilewick_*.deb"))
        if len(packages) != 1:
            raise AssertionError("expected one dist/tilewick_*.deb (run scripts/package), found %s"
                                 % packages)
        cls.package = packages[0]
        cls.version = os.path.basename(cls.package).split("_")[1]
        super().setUpClass()
        before = installed_packages()
        try:
            # The relative ./ path is what tells apt-get that it names a file.
            apt_get("install", "--no-install-recommends", "./" + os.path.relpath(cls.package, ROOT))
        finally:
            # The package and whatever its installation brought along, and nothing else.
            cls.added = sorted(installed_packages() - before)
        if not cls.added:
            raise AssertionError("apt-get installed nothing")

    @classmethod
    def tearDownClass(cls):
        try:
            apt_get("purge", *cls.added)
            left = set(cls.added) & installed_packages()
            if left:
                raise AssertionError("still installed: %s" % sorted(left))
        finally:
            super().tearDownClass()

    def test_installed_files(self):
        self.assertEqual(run(INSTALLED, "--version"), "Tilewick %s\n" % self.version)
        files = set(run("dpkg", "-L", "tilewick").split())
        for path in ("/usr/bin/tilewick",
                     "/usr/share/applications/%s.desktop" % APP_ID,
                     "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                     "/usr/share/dbus-1/services/%s.service" % APP_ID,
                     "/usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                     "/usr/share/icons/hicolor/symbolic/apps/%s-symbolic.svg" % APP_ID,
                     "/usr/share/icons/hicolor/512x512/apps/%s.png" % APP_ID,
                     "/usr/share/man/man1/tilewick.1.gz",
                     "/usr/share/gnome-shell/extensions/active-window@tilewick.app/extension.js",
                     "/usr/share/gnome-shell/extensions/active-window-43@tilewick.app/metadata.json",
                     "/usr/share/doc/tilewick/copyright"):
            self.assertIn(path, files)
        with open("/usr/share/dbus-1/services/%s.service" % APP_ID, encoding="utf-8") as service:
            self.assertIn("Exec=/usr/bin/tilewick --gapplication-service", service.read())

        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color",
                                 "/usr/share/metainfo/%s.metainfo.xml" % APP_ID],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual([l for l in result.stdout.splitlines() if re.match(r"[EW]: ", l)], [])

        # Stripped, with the debug symbols in the -dbgsym package under the binary's build id.
        sections = run("readelf", "-S", "-W", INSTALLED)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)
        identifier = build_id(INSTALLED)
        symbols = os.path.join(os.path.dirname(self.package),
                               "tilewick-dbgsym_%s" % os.path.basename(self.package).split("_", 1)[1])
        contents = run("dpkg-deb", "-c", symbols)
        self.assertIn("./usr/lib/debug/.build-id/%s/%s.debug" % (identifier[:2], identifier[2:]),
                      contents)

    def test_the_installed_client_starts_against_the_loopback_campus(self):
        client = self.start_client(executable=INSTALLED)
        request = self.wait_for_request(lambda r: r["path"] == "/" and r["query"] == "room=main",
                                        what="the installed client's campus request")
        self.assertIn("Tilewick/", request["userAgent"])
        window = client.window_id()
        self.wait_for_record("__onNativeMiniWindowChanged")
        self.assertIn("_NET_WM_ICON(CARDINAL) = ", run("xprop", "-id", window, "_NET_WM_ICON"))
        self.assertEqual(os.readlink("/proc/%d/exe" % client.process.pid), INSTALLED)
        module = "/usr/lib/%s/tilewick/web-extensions/tilewick-page-calls.so" % run(
            "dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
        self.assertIn(module, set(run("dpkg", "-L", "tilewick").split()))
        wait_until(lambda: module in web_process_files(client.process.pid),
                   what="the web process to load the installed page-call module")


if __name__ == "__main__":
    unittest.main()
