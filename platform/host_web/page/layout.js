// The page's layout and its own controls: the screen sized to the visible area
// (whole device pixels, or the largest 4:3 size that fits), on touch screens a pad
// and the game's keys beside or below it, the scale and mute buttons (both
// remembered), the line of the note that asks for a tap while the browser holds
// the sound back, and the worker that keeps the page for offline play.
'use strict';
(function (page) {
  var body = document.body, root = document.documentElement;
  var stage = document.getElementById('stage'), canvas = document.getElementById('screen');
  var note = document.getElementById('note');
  var scaleButton = document.getElementById('scale'), muteButton = document.getElementById('mute');
  var Gap = 8;

  var style = document.createElement('style');
  style.textContent =
    '.touch #keys-line, body:not(.touch) #touch-line, body:not(.touch) .pad { display: none; }' +
    '.pad { position: absolute; display: grid; gap: 4px; grid-auto-rows: 1fr; grid-template-columns: repeat(3, 1fr); touch-action: none; user-select: none;' +
    ' -webkit-user-select: none; -webkit-touch-callout: none; }' +
    '.pad button { width: 100%; height: 100%; padding: 0; border: 1px solid #666; border-radius: 8px;' +
    ' background: #222; color: #ddd; font-size: 15px; touch-action: none; }' +
    '.pad button.held { background: #555; }' +
    '#screen { touch-action: none; } #note { box-sizing: border-box; }' +
    '#sound-hint { color: #ff5; font-weight: bold; }';
  document.head.appendChild(style);

  // The controls: name (the button's text or label), key code, what it shows, place on its grid.
  function controls(id, list) {
    var box = document.createElement('div');
    box.id = id;
    box.className = 'pad';
    list.forEach(function (c) {
      var b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.dataset.code = c[1];
      b.textContent = c[2] || c[0];
      if (c[2]) b.setAttribute('aria-label', c[0]);
      if (c[3]) b.style.gridArea = c[3];
      box.appendChild(b);
    });
    body.appendChild(box);
    return box;
  }
  var pad = controls('dpad', [['Up', 'ArrowUp', '\u25b2', '1 / 2'], ['Left', 'ArrowLeft', '\u25c0', '2 / 1'],
                              ['Right', 'ArrowRight', '\u25b6', '2 / 3'], ['Down', 'ArrowDown', '\u25bc', '3 / 2']]);
  var keys = controls('keys', [['Enter', 'Enter'], ['Esc', 'Escape'], ['Y', 'KeyY'], ['N', 'KeyN'], ['1', 'Digit1'],
                               ['2', 'Digit2'], ['3', 'Digit3'], ['4', 'Digit4']]);
  var hint = document.createElement('div');
  hint.id = 'sound-hint';
  hint.textContent = 'Tap or press a key for sound';
  hint.hidden = true;
  note.insertBefore(hint, note.firstChild);

  function stored(name) {
    try { return localStorage.getItem('zemk.' + name); } catch (e) { return null; }
  }
  function store(name, value) {
    try { localStorage.setItem('zemk.' + name, value); } catch (e) { /* a page without storage forgets */ }
  }

  function place(el, left, top, width, height) {
    el.style.left = left + 'px';
    el.style.top = top + 'px';
    if (width !== undefined) el.style.width = width + 'px';
    if (height !== undefined) el.style.height = height + 'px';
  }

  // The screen's size in an area: whole device pixels for each screen pixel while
  // they fill two thirds of it (or as the player chose), else the largest 4:3 fit.
  function screenSize(width, height) {
    var dpr = window.devicePixelRatio || 1;
    var whole = Math.floor(Math.min(width * dpr / 640, height * dpr / 480));
    var wholeFills = 640 * 480 * whole * whole / (dpr * dpr) >= width * height * 2 / 3;
    var mode = stored('scale') || (wholeFills ? 'whole' : 'fit');
    scaleButton.textContent = mode === 'fit' ? 'Scale: fit' : 'Scale: whole pixels';
    if (mode === 'whole' && whole >= 1) return [640 * whole / dpr, 480 * whole / dpr];
    var w = Math.floor(Math.min(width, height * 4 / 3) * dpr) / dpr;
    return [w, Math.floor(w * 3 / 4 * dpr) / dpr];
  }

  function snap(x) {
    var dpr = window.devicePixelRatio || 1;
    return Math.max(0, Math.floor(x * dpr) / dpr);
  }

  function noteHeight() {
    return note.hidden ? 0 : note.getBoundingClientRect().height;
  }

  function layout() {
    var width = root.clientWidth, height = root.clientHeight;
    var full = !!document.fullscreenElement, touch = body.classList.contains('touch');
    var landscape = width > height;
    note.hidden = full;
    note.style.right = '';
    var size, left, top, u;
    if (touch && landscape) {
      // The pad on the left, the keys on the right, the note above the pad.
      u = Math.max(48, Math.min(64, Math.floor(((width - height * 4 / 3) / 2 - 2 * Gap) / 3)));
      var side = 3 * u + 2 * Gap;
      size = screenSize(width - 2 * side, height);
      left = snap(side + (width - 2 * side - size[0]) / 2);
      top = snap((height - size[1]) / 2);
      place(pad, Gap, height - 3 * u - Gap, 3 * u, 3 * u);
      place(keys, width - side + Gap, height - 3 * u - Gap, 3 * u, 3 * u);
      keys.style.gridTemplateColumns = 'repeat(3, 1fr)';
      place(note, 0, 0, side);
    } else if (touch) {
      // The screen on top, the note under it, the pad and the keys at the bottom.
      u = Math.max(48, Math.min(64, Math.floor((width - 4 * Gap) / 7)));
      place(note, 0, 0, width);
      var controlsTop = height - 3 * u - Gap;
      size = screenSize(width, controlsTop - Gap - noteHeight());
      left = snap((width - size[0]) / 2);
      top = 0;
      place(note, 0, top + size[1], width);
      place(pad, Gap, controlsTop, 3 * u, 3 * u);
      place(keys, width - 4 * u - Gap, controlsTop + u, 4 * u, 2 * u);
      keys.style.gridTemplateColumns = 'repeat(4, 1fr)';
    } else {
      place(note, 0, 0, width);
      var below = noteHeight();
      size = screenSize(width, height - below);
      left = snap((width - size[0]) / 2);
      top = snap((height - below - size[1]) / 2);
      note.style.top = top + size[1] + 'px';
    }
    canvas.style.width = size[0] + 'px';
    canvas.style.height = size[1] + 'px';
    place(stage, left, top);
  }

  scaleButton.addEventListener('click', function (e) {
    e.target.blur();
    store('scale', scaleButton.textContent === 'Scale: fit' ? 'whole' : 'fit');
    layout();
  });

  function showMute() {
    muteButton.textContent = page.muted ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-pressed', page.muted ? 'true' : 'false');
    page.soundChanged();
  }
  muteButton.addEventListener('click', function (e) {
    e.target.blur();
    page.muted = !page.muted;
    store('muted', page.muted ? '1' : '');
    showMute();
  });

  // The line shows once the browser has kept the sound back for a moment (a resume
  // it allows takes a few milliseconds).
  var hintTimer = 0;
  page.soundChanged = function () {
    clearTimeout(hintTimer);
    var held = !page.muted && /suspended|interrupted/.test(page.soundState());
    if (!held) show(false);
    else hintTimer = setTimeout(function () { show(true); }, 250);
    function show(shown) {
      if (hint.hidden !== shown) return;
      hint.hidden = !shown;
      layout();
    }
  };
  // A gesture lets the sound start.
  function gesture() {
    if (!page.muted && page.soundState() !== 'resting' && page.soundState() !== 'running') page.resumeAudio();
  }
  window.addEventListener('pointerup', gesture);
  window.addEventListener('keydown', gesture);

  // Fingers on the controls and the screen: each holds the key under it, so a
  // finger held repeats as a held key does, and one that slides onto another
  // button presses that one instead. The screen is a key for "any key" screens.
  var fingers = {};  // pointerId: code held or null
  var holders = {};  // code: fingers on it
  function codeAt(x, y, type) {
    var el = document.elementFromPoint(x, y);
    if (!el) return null;
    if (el === canvas) return type === 'mouse' ? null : 'Space';
    var button = el.closest('.pad [data-code]');
    return button ? button.dataset.code : null;
  }
  function mark(code, held) {
    var b = document.querySelector('.pad [data-code="' + code + '"]');
    if (b) b.classList.toggle('held', held);
  }
  function hold(code) {
    if (!code) return;
    holders[code] = (holders[code] || 0) + 1;
    if (holders[code] === 1) {
      mark(code, true);
      page.press(code, true);
    }
  }
  function letGo(code) {
    if (!code || !holders[code]) return;
    if (--holders[code] === 0) {
      mark(code, false);
      page.press(code, false);
    }
  }
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch' && !body.classList.contains('touch')) {
      body.classList.add('touch');
      layout();
    }
    var code = codeAt(e.clientX, e.clientY, e.pointerType);
    if (!code) return;
    e.preventDefault();
    if (e.target.hasPointerCapture && e.target.hasPointerCapture(e.pointerId)) e.target.releasePointerCapture(e.pointerId);
    letGo(fingers[e.pointerId]);
    fingers[e.pointerId] = code;
    hold(code);
  });
  window.addEventListener('pointermove', function (e) {
    if (!(e.pointerId in fingers)) return;
    var code = codeAt(e.clientX, e.clientY, e.pointerType);
    if (code === fingers[e.pointerId]) return;
    letGo(fingers[e.pointerId]);
    fingers[e.pointerId] = code;
    hold(code);
  });
  function lift(e) {
    if (!(e.pointerId in fingers)) return;
    letGo(fingers[e.pointerId]);
    delete fingers[e.pointerId];
  }
  window.addEventListener('pointerup', lift);
  window.addEventListener('pointercancel', lift);
  window.addEventListener('blur', function () {
    fingers = {};
    holders = {};
    document.querySelectorAll('.pad .held').forEach(function (b) { b.classList.remove('held'); });
  });
  // An assistive tool's press of a button (no pointer): a tap of its key.
  body.addEventListener('click', function (e) {
    var button = e.target.closest && e.target.closest('.pad [data-code]');
    if (button && e.detail === 0) {
      page.press(button.dataset.code, true);
      page.press(button.dataset.code, false);
    }
  });
  body.addEventListener('contextmenu', function (e) {
    if (e.target === canvas || e.target.closest('.pad')) e.preventDefault();
  });

  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) body.classList.add('touch');
  page.muted = stored('muted') === '1';
  showMute();
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', function () { navigator.serviceWorker.register('sw.js').catch(function () {}); });
  }
})(zemkPage);
