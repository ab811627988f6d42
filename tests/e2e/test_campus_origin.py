"""What "the campus" is, with the real engine: a page reached from the campus by script, form or
redirect — on another host at the campus's port, or on the campus's host at another port — hears
nothing of the member (no preferences, no capabilities, no activity snapshots), gets neither the
bridge nor the microphone, while the campus before and after it gets everything.

The campus and the other origins are one small server each, on loopback addresses; each page
records what reaches it on its own server. Needs the test sound server (test_activity)."""

import http.server
import json
import os
import threading
import unittest
import urllib.parse

from harness import Client, wait_until
# The test sound server, for the microphone.
from test_webapp import setUpModule, tearDownModule  # noqa: F401

HERE = os.path.dirname(os.path.abspath(__file__))
AUTOSTART_NAME = "app.tilewick.Tilewick.desktop"

# One page for every origin: it records every page call it receives and what it tries, on its
# own server. A foreign page tries the bridge and the microphone, stays long enough for several
# activity snapshots, and returns to the campus.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>origin test</title><link rel="icon" href="data:,"></head>
<body><form id="away" method="get"></form><script>
(function () {
  'use strict';
  var ROLE = %(role)s, NEXT = %(next)s, BACK = %(back)s;
  function record(name, args) {
    fetch('/record', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                       body: JSON.stringify({ name: name, args: args || [] }), keepalive: true })
      .catch(function () {});
  }
  ['__onNativePrefs', '__onNativeActivity', '__onNativeCapabilities', '__onNativeSettingsUnsaved',
   '__onNativeMiniWindowChanged'].forEach(function (name) {
    window[name] = function () { record(name, Array.prototype.slice.call(arguments)); };
  });
  record('loaded', [location.href]);
  function tryEverything() {
    var patch = { launchAtLogin: true, roomID: 'Hijacked', startupMode: 'mini' };
    try { window.__nativeBridge.updateNativePrefs(patch); } catch (e) {}
    try { window.webkit.messageHandlers.nativeApp.postMessage({ type: 'updateNativePrefs', patch: patch }); } catch (e) {}
    try { window.__nativeBridge.setMiniMode(true, true); } catch (e) {}
    try { window.__nativeBridge.requestNativePrefs(); } catch (e) {}
    navigator.mediaDevices.getUserMedia({ audio: true }).then(function (stream) {
      record('microphone', ['granted']);
      stream.getTracks().forEach(function (track) { track.stop(); });
    }, function (error) { record('microphone', [error.name]); });
  }
  function leave() {
    if (NEXT.how === 'form') {
      var form = document.getElementById('away');
      form.action = NEXT.url;
      form.submit();
    } else {
      location.href = NEXT.url;
    }
  }
  if (ROLE === 'campus') {
    // Leaves once the campus has heard from the client: the preferences and a snapshot.
    var heard = {}, left = false;
    ['__onNativePrefs', '__onNativeActivity'].forEach(function (name) {
      var recordIt = window[name];
      window[name] = function () {
        recordIt.apply(null, arguments);
        heard[name] = true;
        if (NEXT && !left && heard.__onNativePrefs && heard.__onNativeActivity) {
          left = true;
          setTimeout(leave, 300);
        }
      };
    });
  } else {
    tryEverything();
    setTimeout(function () { location.href = BACK; }, 4500);
  }
})();
</script></body></html>"""


class OriginServer:
    """A web server on one loopback address and port; it keeps the requests and the records."""

    def __init__(self, host, port=0):
        self.requests = []
        self.records = []
        self.pages = {}
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path, _, query = self.path.partition("?")
                outer.requests.append(self.path)
                if path == "/redirect":
                    target = urllib.parse.parse_qs(query).get("to", [""])[0]
                    self.send_response(302)
                    self.send_header("Location", target)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = outer.pages.get(path)
                if body is None:
                    self.send_error(404)
                    return
                data = body.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if self.path == "/record":
                    try:
                        outer.records.append(json.loads(body))
                    except ValueError:
                        pass
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer((host, port), Handler)
        self.url = "http://%s:%d" % (host, self.httpd.server_address[1])
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def page(self, path, role, next_step=None, back=None):
        self.pages[path] = PAGE % {"role": json.dumps(role), "next": json.dumps(next_step),
                                   "back": json.dumps(back)}

    def named(self, name):
        return [record["args"] for record in self.records if record.get("name") == name]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class ForeignPagesTest(unittest.TestCase):
    def setUp(self):
        self.campus = OriginServer("127.0.0.1")
        self.addCleanup(self.campus.stop)
        # Another host at the campus's own port, and the campus's host at another port.
        self.other_host = OriginServer("127.0.0.2", self.campus.port)
        self.addCleanup(self.other_host.stop)
        self.other_port = OriginServer("127.0.0.1")
        self.addCleanup(self.other_port.stop)

    def visit(self, how, foreign):
        foreign_page = foreign.url + "/foreign"
        url = foreign_page
        if how == "redirect":
            url = self.campus.url + "/redirect?to=" + urllib.parse.quote(foreign_page, safe="")
        self.campus.page("/start", "campus", {"how": how, "url": url})
        self.campus.page("/back", "campus")
        foreign.page("/foreign", "foreign", back=self.campus.url + "/back")
        client = Client(settings={"Tilewick.ServerURL": self.campus.url + "/start",
                                  "Tilewick.ActivityMonitorEnabled": "true"})
        self.addCleanup(client.cleanup)
        client.start()
        wait_until(lambda: foreign.named("microphone"), timeout=60, what="the foreign page to try the microphone")
        # Back on the campus: it hears from the client again.
        wait_until(lambda: any("/back" in args[0] for args in self.campus.named("loaded")), timeout=30,
                   what="the way back to the campus")
        back_mark = len(self.campus.records)
        wait_until(lambda: any(r.get("name") == "__onNativeActivity" for r in self.campus.records[back_mark:]),
                   timeout=30, what="snapshots on the campus again")
        wait_until(lambda: any(r.get("name") == "__onNativePrefs" for r in self.campus.records),
                   what="the campus's preferences")
        return client

    def assert_foreign_heard_nothing(self, client, foreign):
        self.assertTrue(foreign.named("loaded"), "the foreign page was shown")
        for name in ("__onNativePrefs", "__onNativeActivity", "__onNativeCapabilities",
                     "__onNativeSettingsUnsaved", "__onNativeMiniWindowChanged"):
            self.assertEqual(foreign.named(name), [], name + " reached a page that is not the campus")
        self.assertEqual(foreign.named("microphone"), [["NotAllowedError"]])
        self.assertFalse(os.path.exists(os.path.join(client.env["XDG_CONFIG_HOME"], "autostart",
                                                     AUTOSTART_NAME)))
        settings = client.read_settings()
        self.assertNotIn("Tilewick.RoomID", settings)
        self.assertNotEqual(settings.get("Tilewick.StartupMode"), "mini")
        self.assertNotEqual(settings.get("Tilewick.LastMiniMode"), "true")

    def test_a_page_reached_by_script_on_another_host_at_the_campus_port(self):
        client = self.visit("script", self.other_host)
        self.assert_foreign_heard_nothing(client, self.other_host)

    def test_a_page_reached_by_a_form_on_the_campus_host_at_another_port(self):
        client = self.visit("form", self.other_port)
        self.assert_foreign_heard_nothing(client, self.other_port)

    def test_a_page_reached_through_a_redirect_of_the_campus(self):
        client = self.visit("redirect", self.other_host)
        self.assertTrue(any(path.startswith("/redirect") for path in self.campus.requests))
        self.assert_foreign_heard_nothing(client, self.other_host)


if __name__ == "__main__":
    unittest.main()
