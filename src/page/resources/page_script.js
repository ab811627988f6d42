// Tilewick page script: adapts the campus page to life inside the desktop window.
// Injected at document start into the top frame, before any of the page's own scripts, on every
// load. Everything lives inside this function; the page only sees the names assigned below.
(function () {
  'use strict';

  // Looked up on every use: a document can replace its root element, and the classes have to
  // land on whichever root is current when native code reports a state.
  function rootElement() {
    return document.documentElement;
  }

  function setRootClass(name, present) {
    const root = rootElement();
    if (root) root.classList.toggle(name, present);
  }

  // 1. Let the page's styles know they run inside the desktop client.
  setRootClass('is-macos-app', true);

  // 2. Posting. Messages travel as JSON text in a private event on this window, which the
  // client's own relay hears and hands on together with this document's address; the relay lives
  // in the top document alone, so frames cannot post. JSON has no text for NaN and the
  // infinities, so they travel as tagged texts, and so does any text that could be taken for a
  // tag; the relay undoes both. In a plain browser the event goes nowhere. What the page may
  // replace later is taken now.
  const relayEventName = 'tilewick-native-message';
  const numberTag = '\u0000number:';
  const textTag = '\u0000text:';
  const stringify = JSON.stringify;
  const RelayEvent = CustomEvent;
  const dispatchToRelay = EventTarget.prototype.dispatchEvent.bind(window);

  function tagged(key, value) {
    if (typeof value === 'number' && !Number.isFinite(value)) return numberTag + value;
    if (typeof value === 'string' && value.charCodeAt(0) === 0) return textTag + value;
    return value;
  }

  // Throws when the payload has no JSON text (a cycle, a BigInt).
  function send(payload) {
    const text = stringify(payload, tagged);
    dispatchToRelay(new RelayEvent(relayEventName, { detail: text === undefined ? 'null' : text }));
  }

  function post(payload) {
    try {
      send(payload);
      return true;
    } catch (error) {
      return false;
    }
  }

  // Pages also post with the message handler's usual name; here it leads through the same relay,
  // and a payload without JSON text throws, as a message that cannot be transferred does.
  if (window.webkit === undefined) {
    window.webkit = { messageHandlers: { nativeApp: { postMessage: send } } };
  }

  function copyMessage(text) {
    return { type: 'copy', text: String(text ?? '') };
  }

  // 3. Clipboard writes. The web clipboard needs permissions a desktop window rarely has, so the
  // text also goes to native code, which owns the real clipboard. The page's own writeText still
  // runs (keeping whatever the page relies on), but its rejections must not surface as errors.
  const clipboard = navigator.clipboard;
  if (clipboard && typeof clipboard.writeText === 'function') {
    const previousWriteText = clipboard.writeText.bind(clipboard);
    clipboard.writeText = function (text) {
      post(copyMessage(text));
      try {
        return Promise.resolve(previousWriteText(text)).then(
          () => undefined,
          () => undefined);
      } catch (error) {
        return Promise.resolve();
      }
    };
  } else {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: {
        writeText(text) {
          post(copyMessage(text));
          return Promise.resolve();
        },
      },
    });
  }

  // 4. Image downloads. A web view has no download shelf: a programmatic click on an anchor that
  // downloads an image data URL is handed to native code, which shows a save dialog instead.
  // Anything else, or a post that failed, keeps the anchor's normal behaviour.
  const previousClick = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    const filename = this.getAttribute('download');
    const href = this.href;
    if (filename && typeof href === 'string' && href.startsWith('data:image/')) {
      if (post({ type: 'saveImage', filename: filename, dataUrl: href })) return;
    }
    return previousClick.call(this);
  };

  // 5. Drag regions. The window has no native title bar over the page, so presses on the page's
  // own title areas move (or, double-pressed in the title spacer, zoom) the window. Controls keep
  // their presses, and in the mini window a thin border is left to the window's resize handles.
  const interactiveSelector = 'button, input, select, a';
  const miniBorder = { left: 7, right: 7, top: 6, bottom: 7 };
  const fullModeTopEdge = 8;

  function insideRegion(element, id) {
    return !!element && (element.id === id || !!element.closest('#' + id));
  }

  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;

    const target = event.target;
    const element = target && typeof target.closest === 'function' ? target : null;
    if (element && element.closest(interactiveSelector)) return;

    const root = rootElement();
    const isMini = !!root && root.classList.contains('is-macos-mini');
    const x = event.clientX;
    const y = event.clientY;
    if (isMini && (x <= miniBorder.left || x >= window.innerWidth - miniBorder.right ||
                   y <= miniBorder.top || y >= window.innerHeight - miniBorder.bottom)) {
      return;
    }

    const onTopEdge = !isMini && y <= fullModeTopEdge;
    const onTitleSpacer = insideRegion(element, 'macosTitleDragSpacer');
    const onMiniTopBar = insideRegion(element, 'miniWidgetTopBar');
    if (!onTopEdge && !onTitleSpacer && !onMiniTopBar) return;

    event.preventDefault();
    event.stopPropagation();
    post({ type: onTitleSpacer && event.detail === 2 ? 'zoomWindow' : 'dragWindow' });
  }, true);

  // 6. The bridge through which the page asks native code for things. Each method answers
  // whether the post went out. Threshold arguments fall back to the page's defaults (10 and 15
  // minutes) when falsy; native code bounds whatever number arrives.
  window.__nativeBridge = {
    setMiniMode(enabled, pinned = true) {
      return post({ type: 'setMiniMode', enabled: !!enabled, pinned: !!pinned });
    },
    setAlwaysOnTop(pinned) {
      return post({ type: 'setAlwaysOnTop', pinned: !!pinned });
    },
    setActivityThresholds(readingMin, afkMin) {
      return post({
        type: 'setActivityThresholds',
        readingMin: Number(readingMin || 10),
        afkMin: Number(afkMin || 15),
      });
    },
    requestNativePrefs() {
      return post({ type: 'requestNativePrefs' });
    },
    updateNativePrefs(patch) {
      return post({ type: 'updateNativePrefs', patch: patch || {} });
    },
    resetMiniPosition() {
      return post({ type: 'resetMiniPosition' });
    },
    openAccessibilitySettings() {
      return post({ type: 'openAccessibilitySettings' });
    },
    reloadCampus() {
      return post({ type: 'reloadCampus' });
    },
  };

  // 7. Window state reported by native code. The last mini state is kept on the window so that
  // page code starting after the report can still read it.
  window.__setMacOSFullScreen = function (isFull) {
    setRootClass('is-macos-fullscreen', !!isFull);
  };

  window.__setNativeMiniWindow = function (isMini, pinned) {
    const state = { isMini: !!isMini, pinned: !!pinned };
    window.__initialMiniState = state;
    setRootClass('is-macos-mini', state.isMini);
    if (typeof window.__onNativeMiniWindowChanged === 'function') {
      window.__onNativeMiniWindowChanged(state.isMini, state.pinned);
    }
  };

  // 8. Notification permission. The client never asks the member: it grants the campus before
  // the first script and refuses every other page, so whatever the engine does not report as
  // granted is refused, and reads so. The engine's own requestPermission() answers "denied"
  // without a click in the page even where the permission is granted, so a campus asking at
  // load would be told no while it may notify; the answer here is the permission as it reads.
  if (typeof Notification === 'function') {
    if (Notification.permission !== 'granted') {
      Object.defineProperty(Notification, 'permission', {
        configurable: true,
        enumerable: true,
        get: () => 'denied',
      });
    }
    Notification.requestPermission = function (callback) {
      const answer = Notification.permission === 'granted' ? 'granted' : 'denied';
      if (typeof callback === 'function') callback(answer);
      return Promise.resolve(answer);
    };
  }
})();
