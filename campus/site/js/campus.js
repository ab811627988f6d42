// Tilewick campus page: a small stand-in for the real campus that follows the desktop client's
// page contract. Everything the client calls into the page is posted to /record on this page's
// own server, so tests can read what arrived from its log, and the latest calls are kept in
// window.__records for a look from the inspector.
(function () {
  'use strict';

  // ---- Records -----------------------------------------------------------------------------
  // Bounded: the client calls the page every second for as long as it runs, and a record of
  // each call kept for good would grow the page by megabytes a day.
  const KEPT_RECORDS = 200;
  window.__records = [];

  function record(name, args) {
    const entry = { name: name, args: Array.prototype.slice.call(args || []) };
    window.__records.push(entry);
    if (window.__records.length > KEPT_RECORDS) window.__records.splice(0, window.__records.length - KEPT_RECORDS);
    let body;
    try {
      body = JSON.stringify(entry);
    } catch (error) {
      body = JSON.stringify({ name: name, args: ['<unserialisable>'] });
    }
    try {
      fetch('/record', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body,
        keepalive: true,
      }).catch(() => {});
    } catch (error) {
      // A page opened from a file has nowhere to post; the in-page record is enough.
    }
  }

  const $ = (id) => document.getElementById(id);
  const bridge = () => window.__nativeBridge;

  // ---- Address -----------------------------------------------------------------------------
  const MAPS = ['hq', 'valley', 'beach', 'rooftop'];
  const COLS = 40;
  const ROWS = 24;
  const TILE = 8;

  function clampInt(text, low, high, fallback) {
    const value = parseInt(text, 10);
    if (!Number.isFinite(value)) return fallback;
    return Math.min(high, Math.max(low, value));
  }

  const query = new URLSearchParams(location.search);
  const state = {
    room: query.get('room') || 'main',
    map: MAPS.includes(query.get('map')) ? query.get('map') : 'hq',
    x: clampInt(query.get('x'), 0, COLS - 1, 20),
    y: clampInt(query.get('y'), 0, ROWS - 1, 12),
    rawX: query.get('x'),
    rawY: query.get('y'),
    building: false,
    mini: false,
    pinned: false,
    prefs: null,
    activity: null,
    capabilities: null,
  };

  function showAddress() {
    $('roomName').textContent = state.room;
    $('mapName').textContent = state.map;
    $('posX').textContent = state.rawX ?? String(state.x);
    $('posY').textContent = state.rawY ?? String(state.y);
    $('miniRoom').textContent = state.room;
    $('miniMap').textContent = '📍 ' + state.map + ' (' + state.x + ', ' + state.y + ')';
    for (const tab of document.querySelectorAll('.map-tab-btn')) {
      tab.classList.toggle('is-active', tab.dataset.map === state.map);
    }
  }

  let toastTimer = 0;
  function toast(text) {
    const element = $('toast');
    element.textContent = text;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { element.textContent = ''; }, 2600);
  }

  // ---- Pixel map ---------------------------------------------------------------------------
  const PALETTES = {
    hq: { ground: ['#6b4a35', '#74503a'], wall: '#3b3050', accent: '#e1af78', prop: '#8f6a4d', deco: '#5d8a5a' },
    valley: { ground: ['#3f7a46', '#46844c'], wall: '#2f5c37', accent: '#4f8fc0', prop: '#254a2b', deco: '#d9c27a' },
    beach: { ground: ['#d8c189', '#e0c993'], wall: '#3f7fb8', accent: '#a57a4c', prop: '#6fb1de', deco: '#e0706a' },
    rooftop: { ground: ['#3c3a5a', '#423f63'], wall: '#151426', accent: '#f2e0cd', prop: '#7fc0c8', deco: '#e0706a' },
  };

  // Deterministic noise so every map looks the same on every load.
  function noise(x, y, seed) {
    let h = (x * 374761393 + y * 668265263 + seed * 2147483647) | 0;
    h = (h ^ (h >>> 13)) * 1274126177;
    return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
  }

  function drawTile(context, x, y, color) {
    context.fillStyle = color;
    context.fillRect(x * TILE, y * TILE, TILE, TILE);
  }

  function drawMap() {
    // The mini window shows only the widget: the map is hidden there and not drawn.
    if (state.mini) return;
    const canvas = $('mapCanvas');
    const context = canvas.getContext('2d');
    const palette = PALETTES[state.map];
    const seed = MAPS.indexOf(state.map) + 1;
    for (let y = 0; y < ROWS; ++y) {
      for (let x = 0; x < COLS; ++x) {
        drawTile(context, x, y, palette.ground[(x + y) % 2]);
        const n = noise(x, y, seed);
        if (n > 0.93) {
          context.fillStyle = palette.deco;
          context.fillRect(x * TILE + 3, y * TILE + 3, 2, 2);
        }
      }
    }
    if (state.map === 'hq') {
      for (let x = 0; x < COLS; ++x) drawTile(context, x, 0, palette.wall), drawTile(context, x, 1, palette.wall);
      for (let row = 4; row < ROWS - 3; row += 5) {
        for (let col = 3; col < COLS - 4; col += 8) {
          for (let dx = 0; dx < 4; ++dx) drawTile(context, col + dx, row, palette.prop);
          drawTile(context, col + 1, row - 1, palette.accent);
        }
      }
    } else if (state.map === 'valley') {
      for (let y = 14; y < 21; ++y) {
        for (let x = 24; x < 36; ++x) {
          if ((x - 30) ** 2 / 36 + (y - 17.5) ** 2 / 12 <= 1) drawTile(context, x, y, palette.accent);
        }
      }
      for (let i = 0; i < 26; ++i) {
        const x = Math.floor(noise(i, 1, 9) * COLS);
        const y = Math.floor(noise(i, 2, 9) * 12);
        drawTile(context, x, y, palette.prop);
        drawTile(context, x, y + 1, '#5a3d2b');
      }
    } else if (state.map === 'beach') {
      for (let y = 0; y < 7; ++y) {
        for (let x = 0; x < COLS; ++x) drawTile(context, x, y, (x + y) % 3 ? palette.wall : palette.prop);
      }
      for (let y = 7; y < ROWS; ++y) drawTile(context, 18, y, palette.accent), drawTile(context, 19, y, palette.accent);
    } else {
      for (let y = 0; y < 8; ++y) {
        for (let x = 0; x < COLS; ++x) {
          drawTile(context, x, y, palette.wall);
          if (noise(x, y, 77) > 0.9) {
            context.fillStyle = palette.accent;
            context.fillRect(x * TILE + 4, y * TILE + 4, 1, 1);
          }
        }
      }
      for (let y = 13; y < 19; ++y) {
        for (let x = 8; x < 18; ++x) drawTile(context, x, y, palette.prop);
      }
      for (let x = 4; x < COLS; x += 9) drawTile(context, x, 8, palette.deco);
    }
    if (state.building) {
      context.strokeStyle = 'rgba(255, 255, 255, 0.12)';
      context.lineWidth = 1;
      for (let x = 0; x <= COLS; ++x) context.strokeRect(x * TILE + 0.5, 0, 0, ROWS * TILE);
      for (let y = 0; y <= ROWS; ++y) context.strokeRect(0, y * TILE + 0.5, COLS * TILE, 0);
    }
    // A shadow and a marker above the head keep the tiny avatar easy to find.
    const left = state.x * TILE;
    const top = state.y * TILE;
    context.fillStyle = 'rgba(0, 0, 0, 0.35)';
    context.fillRect(left, top + 7, 8, 2);
    context.fillStyle = '#f2e0cd';
    context.fillRect(left + 3, top - 4, 2, 2);
    context.fillRect(left + 2, top - 5, 4, 1);
    drawAvatar(context, left, top, 1);
  }

  // An 8x8 sprite: hair, face, shirt.
  const AVATAR = [
    '..hhhh..',
    '.hhhhhh.',
    '.hffffh.',
    '.feffef.',
    '..ffff..',
    '.ssssss.',
    '.ssssss.',
    '..l..l..',
  ];
  const AVATAR_COLORS = { h: '#5a3d2b', f: '#f2c9a0', e: '#1b1a27', s: '#e1af78', l: '#3b3050' };

  function drawAvatar(context, left, top, scale) {
    AVATAR.forEach((line, row) => {
      [...line].forEach((key, col) => {
        const color = AVATAR_COLORS[key];
        if (!color) return;
        context.fillStyle = color;
        context.fillRect(left + col * scale, top + row * scale, scale, scale);
      });
    });
  }

  function drawMiniAvatar() {
    const context = $('miniAvatar').getContext('2d');
    context.clearRect(0, 0, 16, 16);
    drawAvatar(context, 0, 0, 2);
  }

  function moveTo(x, y) {
    state.x = Math.min(COLS - 1, Math.max(0, x));
    state.y = Math.min(ROWS - 1, Math.max(0, y));
    state.rawX = null;
    state.rawY = null;
    showAddress();
    drawMap();
  }

  // ---- Modals ------------------------------------------------------------------------------
  function openModal(id) {
    $(id).hidden = false;
  }

  function closeAllModals() {
    for (const modal of document.querySelectorAll('.modal')) modal.hidden = true;
  }

  for (const closer of document.querySelectorAll('[data-close]')) {
    closer.addEventListener('click', closeAllModals);
  }
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      closeAllModals();
      return;
    }
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const step = steps[event.key];
    if (step) {
      event.preventDefault();
      moveTo(state.x + step[0], state.y + step[1]);
    }
  });

  // ---- Tools -------------------------------------------------------------------------------
  const TOOLS = {
    btnOpenWorldAtlas: ['🗺️ 世界总览与团建召集', '四张地图：办公总部、青苔谷、海滨木栈道、星空露台。'],
    btnCmdPalette: ['⌘ 全局瞬移与快捷指令', '输入地图名即可瞬移（演示页面）。'],
    btnOpenJournal: ['📒 探索印章手账', '今天还没有收集到印章。'],
    btnOpenPhotoCam: ['📷 拍摄像素拍立得', '把当前地图存成一张 PNG 照片。'],
    btnOpenAdminModal: ['🛡️ 管理员后台与考勤统计', '本演示园区没有成员数据。'],
  };

  for (const [id, [title, text]] of Object.entries(TOOLS)) {
    $(id).addEventListener('click', () => {
      record('click', [id]);
      $('toolTitle').textContent = title;
      $('toolText').textContent = text;
      $('btnSavePhoto').hidden = id !== 'btnOpenPhotoCam';
      openModal('modalTool');
    });
  }

  $('btnBuilderToggle').addEventListener('click', () => {
    record('click', ['btnBuilderToggle']);
    state.building = !state.building;
    $('campusApp').classList.toggle('is-building', state.building);
    drawMap();
  });

  // The download goes through a programmatic anchor click, which the desktop client turns into
  // its own save dialog; a plain browser downloads the file.
  $('btnSavePhoto').addEventListener('click', () => {
    const anchor = document.createElement('a');
    anchor.download = 'tilewick-' + state.map;
    anchor.href = $('mapCanvas').toDataURL('image/png');
    anchor.click();
    toast('📷 已拍下 ' + state.map);
  });

  for (const tab of document.querySelectorAll('.map-tab-btn')) {
    tab.addEventListener('click', () => {
      record('click', ['map-tab', tab.dataset.map]);
      state.map = tab.dataset.map;
      showAddress();
      drawMap();
    });
  }

  $('mapCanvas').addEventListener('click', (event) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const scale = Math.min(rect.width / (COLS * TILE), rect.height / (ROWS * TILE));
    const left = rect.left + (rect.width - COLS * TILE * scale) / 2;
    const top = rect.top + (rect.height - ROWS * TILE * scale) / 2;
    moveTo(Math.floor((event.clientX - left) / (TILE * scale)),
           Math.floor((event.clientY - top) / (TILE * scale)));
  });

  $('btnCopyInvite').addEventListener('click', () => {
    record('click', ['btnCopyInvite']);
    const link = 'tilewick://open?' + new URLSearchParams({
      room: state.room, map: state.map, x: String(state.x), y: String(state.y),
    }).toString();
    const clipboard = navigator.clipboard;
    const written = clipboard && typeof clipboard.writeText === 'function'
      ? clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
    written.then(() => toast('🔗 邀请链接已复制'), () => toast('🔗 ' + link));
  });

  $('btnEnterMini').addEventListener('click', () => {
    if (bridge()) bridge().setMiniMode(true, state.pinned);
    else toast('悬浮小窗只在桌面客户端中可用');
  });
  $('btnMiniPin').addEventListener('click', () => bridge()?.setAlwaysOnTop(!state.pinned));
  $('btnMiniExpand').addEventListener('click', () => bridge()?.setMiniMode(false, state.pinned));
  // Keyboard shortcuts for the window modes: Alt+Shift+M shrinks into the pinned mini window
  // (the bridge's default pin), Alt+Shift+F grows back, Alt+Shift+T toggles the pin,
  // Alt+Shift+R puts the mini window back into its corner.
  document.addEventListener('keydown', (event) => {
    if (!event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey || !bridge()) return;
    const actions = {
      KeyM: () => bridge().setMiniMode(true),
      KeyF: () => bridge().setMiniMode(false),
      KeyT: () => bridge().setAlwaysOnTop(!state.pinned),
      KeyR: () => bridge().resetMiniPosition(),
    };
    if (!actions[event.code]) return;
    event.preventDefault();
    actions[event.code]();
  });

  // ---- Settings panel ----------------------------------------------------------------------
  const form = $('settingsForm');

  $('btnOpenAppSettings').addEventListener('click', () => {
    record('click', ['btnOpenAppSettings']);
    openModal('modalSettings');
    if (bridge()) {
      bridge().requestNativePrefs();
    } else {
      $('settingsNote').textContent = '未在桌面客户端中运行，设置不可用。';
    }
  });

  function sendPatch(patch) {
    if (!bridge()) return;
    bridge().updateNativePrefs(patch);
    $('settingsNote').textContent = '已发送：' + Object.keys(patch).join(', ');
  }

  for (const name of ['launchAtLogin', 'lastMiniPinned', 'activityMonitorEnabled']) {
    form.elements[name].addEventListener('change', (event) => sendPatch({ [name]: event.target.checked }));
  }
  form.elements.startupMode.addEventListener('change', (event) => sendPatch({ startupMode: event.target.value }));
  form.elements.miniOpacity.addEventListener('input', (event) => {
    $('opacityValue').textContent = Number(event.target.value).toFixed(2);
  });
  form.elements.miniOpacity.addEventListener('change', (event) => sendPatch({ miniOpacity: Number(event.target.value) }));
  $('btnApplyRoomServer').addEventListener('click', () => {
    sendPatch({ roomID: form.elements.roomID.value, serverURL: form.elements.serverURL.value });
  });
  $('btnApplyThresholds').addEventListener('click', () => {
    bridge()?.setActivityThresholds(form.elements.readingMin.value, form.elements.afkMin.value);
    toast('⏱ 阈值已发送');
  });
  $('btnResetMini').addEventListener('click', () => bridge()?.resetMiniPosition());
  $('btnAccessibility').addEventListener('click', () => bridge()?.openAccessibilitySettings());
  $('btnReloadCampus').addEventListener('click', () => bridge()?.reloadCampus());

  function showPrefs(prefs) {
    state.prefs = prefs;
    if (!prefs || typeof prefs !== 'object') return;
    $('settingsNote').textContent = '客户端 ' + (prefs.appVersion ?? '?') + ' 的偏好';
    const set = (name, apply) => {
      if (prefs[name] !== undefined && form.elements[name]) apply(form.elements[name], prefs[name]);
    };
    set('launchAtLogin', (input, value) => { input.checked = !!value; });
    set('lastMiniPinned', (input, value) => { input.checked = !!value; });
    set('activityMonitorEnabled', (input, value) => { input.checked = !!value; });
    set('startupMode', (input, value) => { input.value = String(value); });
    set('miniOpacity', (input, value) => {
      input.value = String(value);
      $('opacityValue').textContent = Number(value).toFixed(2);
    });
    if (document.activeElement !== form.elements.roomID) set('roomID', (input, value) => { input.value = String(value); });
    if (document.activeElement !== form.elements.serverURL) set('serverURL', (input, value) => { input.value = String(value); });

    if (typeof prefs.defaultServerURL === 'string') form.elements.serverURL.placeholder = prefs.defaultServerURL;

    // What the form cannot change, in words.
    const readout = $('prefsReadout');
    readout.textContent = '';
    const facts = [
      ['默认服务器', typeof prefs.defaultServerURL === 'string' && prefs.defaultServerURL ? prefs.defaultServerURL : '—'],
      ['键盘计数', prefs.accessibilityTrusted === true ? '可用' : '不可用（没有可读取按键的来源）'],
    ];
    for (const [term, detail] of facts) {
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      dd.textContent = detail;
      readout.append(dt, dd);
    }
  }

  // ---- Activity and window state -------------------------------------------------------------
  const STATE_NAMES = {
    typing: '打字中', reading: '阅读中', active: '活跃', meeting: '会议中', idle: '空闲', afk: '离开',
  };

  function showActivity(snapshot) {
    if (!snapshot || typeof snapshot !== 'object') return;
    state.activity = snapshot;
    const known = Object.prototype.hasOwnProperty.call(STATE_NAMES, snapshot.state);
    const label = known ? STATE_NAMES[snapshot.state] : '未知';
    const chipClass = 'chip chip-' + (known ? snapshot.state : 'unknown');
    for (const id of ['activityChip', 'miniState']) {
      $(id).className = chipClass;
      $(id).textContent = label;
    }
    const app = snapshot.appName ? snapshot.appName + ' · ' + snapshot.appCategory : '—';
    $('activityApp').textContent = app;
    $('miniApp').textContent = app;
    $('activityKpm').textContent = String(snapshot.kpm ?? 0);
    $('activityIdle').textContent = String(snapshot.idleSec ?? 0) + 's';
    $('activityMic').textContent = snapshot.micInUse ? '使用中' : '否';
  }

  function showWindowState() {
    const root = document.documentElement;
    let text = state.mini ? '悬浮小窗' : '完整窗口';
    if (state.mini && state.pinned) text += ' · 置顶';
    if (root.classList.contains('is-macos-fullscreen')) text += ' · 全屏';
    $('windowState').textContent = text;
    $('btnMiniPin').classList.toggle('is-on', state.pinned);
  }

  // ---- Page functions the desktop client calls -------------------------------------------------
  window.__closeAllModals = function () {
    record('__closeAllModals', arguments);
    closeAllModals();
  };

  window.__onNativeMiniWindowChanged = function (isMini, pinned) {
    record('__onNativeMiniWindowChanged', arguments);
    const leftMini = state.mini && !isMini;
    state.mini = !!isMini;
    state.pinned = !!pinned;
    showWindowState();
    // The map canvas was hidden in the mini window; some engines show it blank until it is
    // drawn again, so it is drawn once it is laid out at its full size.
    if (leftMini) requestAnimationFrame(() => drawMap());
  };

  window.__onNativePrefs = function (prefs) {
    record('__onNativePrefs', arguments);
    showPrefs(prefs);
  };

  window.__onNativeActivity = function (snapshot) {
    record('__onNativeActivity', arguments);
    showActivity(snapshot);
  };

  // What the desktop client lets this page use; calls need the engine's WebRTC.
  window.__onNativeCapabilities = function (capabilities) {
    record('__onNativeCapabilities', arguments);
    if (!capabilities || typeof capabilities !== 'object') return;
    state.capabilities = capabilities;
    const notes = [];
    if (capabilities.webrtc === false) notes.push('语音通话不可用：此网页引擎未带 WebRTC');
    if (capabilities.notifications === false) notes.push('桌面通知不可用');
    $('hostNote').textContent = ['离线演示园区 · 在 Tilewick 桌面客户端中运行'].concat(notes).join(' · ');
  };

  // The client cannot save its settings (read-only folder, full disk): say so where it shows.
  window.__onNativeSettingsUnsaved = function (message) {
    record('__onNativeSettingsUnsaved', arguments);
    $('hostNote').textContent = String(message);
  };

  // ---- Start ---------------------------------------------------------------------------------
  const hosted = document.documentElement.classList.contains('is-macos-app');
  $('hostNote').textContent = '离线演示园区 · ' + (hosted ? '在 Tilewick 桌面客户端中运行' : '在浏览器中运行');
  if (window.__initialMiniState) {
    state.mini = !!window.__initialMiniState.isMini;
    state.pinned = !!window.__initialMiniState.pinned;
  }
  showAddress();
  showWindowState();
  drawMap();
  drawMiniAvatar();
  record('pageLoaded', [location.search, document.documentElement.className]);
})();
