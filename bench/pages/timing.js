// Reports when the page finished loading and first painted, in milliseconds since 1970, to
// /record on its server, so the side-by-side bench can compare them with the moment it started
// the browser. Shared by the bench's pages.
(function () {
  'use strict';
  function record(name, args) {
    fetch('/record', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                       body: JSON.stringify({ name: name, args: args }), keepalive: true })
      .catch(function () {});
  }
  var origin = performance.timeOrigin;
  var painted = false;
  function reportPaint(at, how) {
    if (painted) return;
    painted = true;
    record('bench-paint', [origin + at, how]);
  }
  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (entry) {
        if (entry.name === 'first-contentful-paint' || entry.name === 'first-paint') {
          reportPaint(entry.startTime, entry.name);
        }
      });
    }).observe({ type: 'paint', buffered: true });
  } catch (error) {
    // No paint timing: the first animation frame after load stands in for it.
  }
  window.addEventListener('load', function () {
    record('bench-load', [origin + performance.now()]);
    requestAnimationFrame(function () {
      setTimeout(function () { reportPaint(performance.now(), 'frame'); }, 0);
    });
  });
})();
