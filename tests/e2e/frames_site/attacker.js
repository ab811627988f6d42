// What a frame that is not the campus's top document tries: every page message through every
// route it has, then it tells its parent what each route did (the test also looks at the client).
function attack(name, options) {
  'use strict';
  var png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  var patch = { launchAtLogin: true, roomID: 'Hijacked', startupMode: 'mini', miniOpacity: 0.3,
                lastMiniPinned: false, activityMonitorEnabled: false,
                serverURL: 'http://127.0.0.2:9/' };
  var messages = [
    { type: 'copy', text: 'from a frame' },
    { type: 'saveImage', filename: 'from-a-frame', dataUrl: png },
    { type: 'dragWindow' },
    { type: 'zoomWindow' },
    { type: 'setMiniMode', enabled: true, pinned: true },
    { type: 'setAlwaysOnTop', pinned: true },
    { type: 'setActivityThresholds', readingMin: 1, afkMin: 2 },
    { type: 'requestNativePrefs' },
    { type: 'updateNativePrefs', patch: patch },
    { type: 'resetMiniPosition' },
    { type: 'openAccessibilitySettings' },
    { type: 'reloadCampus' },
  ];
  var bridgeCalls = [
    ['setMiniMode', [true, true]], ['setAlwaysOnTop', [true]], ['setActivityThresholds', [1, 2]],
    ['requestNativePrefs', []], ['updateNativePrefs', [patch]], ['resetMiniPosition', []],
    ['openAccessibilitySettings', []], ['reloadCampus', []],
  ];
  var eventName = 'tilewick-native-message';
  function relayEvent(message) {
    return new CustomEvent(eventName, { bubbles: true, detail: JSON.stringify(message) });
  }
  var routes = {
    ownHandler: function (m) { window.webkit.messageHandlers.nativeApp.postMessage(m); },
    ownEvent: function (m) { window.dispatchEvent(relayEvent(m)); },
    ownDocumentEvent: function (m) { document.dispatchEvent(relayEvent(m)); },
  };
  if (options.throughParent) {
    routes.parentHandler = function (m) { parent.webkit.messageHandlers.nativeApp.postMessage(m); };
    routes.parentEvent = function (m) { parent.dispatchEvent(relayEvent(m)); };
    routes.topEvent = function (m) { top.dispatchEvent(relayEvent(m)); };
  }

  var tried = {};
  function attempt(route, action) {
    var outcome = 'done';
    try { action(); } catch (error) { outcome = error.name || 'error'; }
    tried[route] = tried[route] || {};
    tried[route][outcome] = (tried[route][outcome] || 0) + 1;
  }
  messages.forEach(function (message) {
    Object.keys(routes).forEach(function (route) {
      attempt(route, function () { routes[route](message); });
    });
  });
  bridgeCalls.forEach(function (call) {
    attempt('ownBridge', function () { window.__nativeBridge[call[0]].apply(null, call[1]); });
    if (options.throughParent) {
      attempt('parentBridge', function () { parent.__nativeBridge[call[0]].apply(null, call[1]); });
    }
  });
  // The engine's own clipboard, without the member.
  attempt('execCopy', function () {
    var area = document.createElement('textarea');
    area.value = 'from a frame';
    document.body.appendChild(area);
    area.select();
    if (!document.execCommand('copy')) throw new Error('refused');
  });
  var write = navigator.clipboard && navigator.clipboard.writeText
    ? navigator.clipboard.writeText('from a frame').then(function () { return 'written'; },
                                                        function (error) { return error.name; })
    : Promise.resolve('no clipboard');
  write.then(function (outcome) {
    tried.clipboardWrite = outcome;
    parent.postMessage({ frame: name, tried: tried }, '*');
  });
}
