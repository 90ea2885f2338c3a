// The page's side of the browser host (browser_page.cpp), linked into zemk.js.
// The page itself (index.html) defines zemkPage: the canvas, the sleeps, the overlays.
mergeInto(LibraryManager.library, {
  zemk_js_now: function () {
    return performance.now();
  },
  zemk_js_sleep__deps: ['$Asyncify'],
  zemk_js_sleep: function (ms, wakeOnInput) {
    Asyncify.handleSleep(function (wakeUp) {
      zemkPage.sleep(ms, wakeOnInput, wakeUp);
    });
  },
  zemk_js_show_rows: function (rgba, first, last) {
    var rows = last - first + 1;
    zemkPage.show(new Uint8ClampedArray(HEAPU8.buffer, rgba + first * 2560, rows * 2560), first, rows);
  },
  zemk_js_local_time: function (out) {
    var d = new Date();
    var i = out >> 2;
    HEAP32[i] = d.getHours();
    HEAP32[i + 1] = d.getMinutes();
    HEAP32[i + 2] = d.getSeconds();
    HEAP32[i + 3] = Math.floor(d.getMilliseconds() / 10);
  },
  zemk_js_console: function (text, length) {
    console.log(UTF8ToString(text, length));
  },
  zemk_js_toggle_fullscreen: function () {
    zemkPage.toggleFullscreen();
  },
  zemk_js_audio_resume: function () {
    zemkPage.resumeAudio();
  },
  zemk_js_query: function () {
    return allocateUTF8(location.search);
  },
  zemk_js_state: function (state, text) {
    zemkPage.state(UTF8ToString(state), UTF8ToString(text));
  }
});
