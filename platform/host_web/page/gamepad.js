// Game pads on the page. The browser tells of a pad only once it is connected (and
// used); from then on, and only while a pad is connected, the pads are read every
// frame's time and each change of a pad of the standard mapping goes to the game
// (zemk_gamepad), which makes keys of it as the desktop does. A pad that goes lets
// go of what it held. With no pad the page reads nothing and stays asleep.
'use strict';
(function () {
  var Buttons = 17;  // the standard mapping's buttons, the guide button the last
  var sent = {};     // by pad index: the state last given to the game
  var reading = false;
  // A frame's time between reads. A timer, not an animation frame: asking for
  // animation frames keeps the browser drawing frames all the while.
  var ReadMs = 16;

  function travel(button) { return button ? button.value || (button.pressed ? 1 : 0) : 0; }

  function read() {
    reading = false;
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var connected = false, changed = false, pressed = false, seen = {};
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || !pad.connected) continue;
      connected = true;
      if (pad.mapping !== 'standard' || !Module.calledRun) continue;  // no map for it: left alone
      seen[pad.index] = true;
      var bits = 0;
      for (var b = 0; b < Math.min(Buttons, pad.buttons.length); ++b) if (pad.buttons[b].pressed) bits |= 1 << b;
      var state = [bits, pad.axes[0] || 0, pad.axes[1] || 0, travel(pad.buttons[6]), travel(pad.buttons[7])];
      var before = sent[pad.index];
      if (before && before.join() === state.join()) continue;
      if (bits & ~(before ? before[0] : 0)) pressed = true;
      sent[pad.index] = state;
      changed = true;
      Module._zemk_gamepad(pad.index, state[0], state[1], state[2], state[3], state[4]);
    }
    for (var index in sent) {
      if (seen[index]) continue;
      delete sent[index];
      changed = true;
      Module._zemk_gamepad_gone(Number(index));
    }
    if (pressed) zemkPage.start();  // any button is a key
    if (changed) zemkPage.wake();
    if (connected) readSoon();
  }

  function readSoon() {
    if (reading) return;
    reading = true;
    setTimeout(read, ReadMs);
  }

  window.addEventListener('gamepadconnected', readSoon);
  window.addEventListener('gamepaddisconnected', readSoon);
})();
