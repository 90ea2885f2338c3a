'use strict';
// Share and watch, in the line under the screen: the Share button gives a link of the game so far (copied, shown,
// and the recording to download); a page opened from a link says it is a replay,
// shows its progress, lets the viewer watch it faster or skip the stretches where no
// key is down, and hands the keys over on "Play from here" or at its end.
(function () {
  var params = new URLSearchParams(location.search);
  var fromLink = params.has('r') || params.has('keys');
  var style = document.createElement('style');
  style.textContent =
    '#watch { display: flex; flex-wrap: wrap; gap: 4px; align-items: center; justify-content: center; ' +
    'margin-top: 4px; }' +
    '#watch button { font: inherit; padding: 1px 6px; }' +
    '#watch button[aria-pressed="true"] { background: #ff5; color: #000; }' +
    '#watch-label { color: #ff5; font-weight: bold; }' +
    '#watch-note { flex-basis: 100%; }' +
    '#share-panel { position: fixed; top: 6px; right: 6px; z-index: 6; width: min(32em, 94vw); padding: 10px; ' +
    'box-sizing: border-box; background: #222; color: #ddd; border: 1px solid #666; font: 14px/1.4 sans-serif; }' +
    '#share-panel input { width: 100%; box-sizing: border-box; font: 12px monospace; }' +
    '#share-panel a { color: #ff5; }';
  document.head.appendChild(style);

  function element(tag, attributes, text) {
    var e = document.createElement(tag);
    for (var name in attributes) e.setAttribute(name, attributes[name]);
    if (text) e.textContent = text;
    return e;
  }
  function button(text, attributes) {
    return element('button', Object.assign({ type: 'button' }, attributes || {}), text);
  }
  // A click leaves the keys to the game, not to the button.
  function onClick(b, action) {
    b.addEventListener('click', function (e) {
      e.currentTarget.blur();
      action();
      if (window.zemkPage && zemkPage.wake) zemkPage.wake();
    });
  }

  var bar = element('div', { id: 'watch' });
  var label = element('span', { id: 'watch-label', hidden: '' }, 'Watching a replay');
  var progress = element('span', { id: 'watch-progress', hidden: '', 'aria-live': 'off' });
  var speeds = [1, 2, 4].map(function (n) { return button('x' + n, { 'aria-pressed': String(n === 1), hidden: '' }); });
  var skip = button('Skip quiet', { 'aria-pressed': 'false', hidden: '', title: 'Skip the stretches where no key is pressed' });
  var take = button('Play from here', { hidden: '' });
  var share = button('Share', { id: 'share' });
  var note = element('span', { id: 'watch-note', hidden: '' });
  [label, progress].concat(speeds, [skip, take, note]).forEach(function (e) { bar.appendChild(e); });
  // Under the screen, in the line of the keys, so that it never covers the game: Share
  // beside the page's buttons, the watch controls on a line of their own.
  var line = document.getElementById('note') || document.body;
  line.appendChild(document.createTextNode(' '));
  line.appendChild(share);
  if (fromLink) line.appendChild(bar);
  // The line's height changed: the page lays the screen out again.
  function relayout() { window.dispatchEvent(new Event('resize')); }
  relayout();

  var speed = 1, skipping = false, watching = false, over = false;
  function ask() { if (Module.calledRun) Module._zemk_watch(speed, skipping ? 1 : 0); }
  speeds.forEach(function (b, i) {
    onClick(b, function () {
      speed = [1, 2, 4][i];
      speeds.forEach(function (o) { o.setAttribute('aria-pressed', String(o === b)); });
      ask();
    });
  });
  onClick(skip, function () {
    skipping = !skipping;
    skip.setAttribute('aria-pressed', String(skipping));
    ask();
  });
  onClick(take, function () { if (Module.calledRun) Module._zemk_play_from_here(); });

  function clock(ms) {
    var s = Math.floor(Math.max(0, ms) / 1000);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }
  function say(text) {
    note.textContent = text;
    if (note.hidden !== !text) {
      note.hidden = !text;
      relayout();
    }
  }
  function show(on) {
    if (label.hidden !== !on) {
      [label, progress, skip, take].concat(speeds).forEach(function (e) { e.hidden = !on; });
      relayout();
    }
  }

  // The replay's progress, a few times a second.
  function update() {
    if (!Module.calledRun || !Module._zemk_watch_status) return;
    var at = Module._zemk_watch_status() >> 3;
    var played = Module.HEAPF64[at], total = Module.HEAPF64[at + 1];
    var live = Module.HEAPF64[at + 2] !== 0, replaying = Module.HEAPF64[at + 3] !== 0;
    if (replaying && !live) {
      watching = true;
      show(true);
      progress.textContent = clock(Math.min(played, total)) + ' / ' + clock(total);
    } else if (watching && !over) {
      over = true;
      show(false);
      say(played + 1 < total ? 'Your turn: the keys are yours from here.'
                             : 'The replay has ended: your turn, the keys are yours.');
    } else if (!replaying && over) {
      say('');
    }
  }
  if (fromLink) setInterval(update, 250);

  // Keys pressed while the replay plays go nowhere: say why.
  window.addEventListener('keydown', function (e) {
    if (watching && !over && !e.repeat) say('This is a replay: press "Play from here" to take the keys.');
  });

  // A C string of the game's memory (ccall cannot be used while the game sleeps).
  function cString(at) {
    var end = at;
    while (Module.HEAPU8[end]) ++end;
    return new TextDecoder().decode(Module.HEAPU8.subarray(at, end));
  }

  var panel = null;
  function closePanel() {
    if (panel) panel.remove();
    panel = null;
  }
  onClick(share, function () {
    if (panel) return closePanel();
    if (!Module.calledRun) return;
    var token = cString(Module._zemk_share_link());
    var text = cString(Module._zemk_share_text());
    var link = location.origin + location.pathname + '?r=' + token;
    // A key script of an old address keeps its clock; a recording has its own.
    if (!/^recording /m.test(text) && params.has('clock')) link += '&clock=' + encodeURIComponent(params.get('clock'));
    panel = element('div', { id: 'share-panel', role: 'dialog', 'aria-label': 'Share this game' });
    var status = element('p', { id: 'share-status' }, 'A link of the game so far (' + link.length + ' characters):');
    var field = element('input', { id: 'share-link', readonly: '', value: link, 'aria-label': 'Share link' });
    var file = element('a', { id: 'share-file', download: 'zemk-recording.txt' }, 'Download the recording');
    file.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    var close = button('Close');
    onClick(close, closePanel);
    [status, field, element('p'), close].forEach(function (e) { panel.appendChild(e); });
    panel.children[2].appendChild(file);
    document.body.appendChild(panel);
    field.addEventListener('focus', function () { field.select(); });
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () {
        status.textContent = 'Copied to the clipboard (' + link.length + ' characters):';
      }, function () {
        status.textContent = 'Copy this link (' + link.length + ' characters):';
      });
    } else {
      status.textContent = 'Copy this link (' + link.length + ' characters):';
    }
  });
})();
