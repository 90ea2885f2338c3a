// The page on a phone held upright and sideways (touch, 3 device pixels per CSS
// pixel), in a large desktop window, on a laptop at 125 % and in a small window:
// the screen, the key line and (on touch screens only) the pad and the game's keys
// are all inside the visible area and apart; in fit mode the 4:3 screen takes at
// least 90 % of the width (upright) or height; whole pixels are whole device pixels;
// the default is fit where whole pixels would fill less than two thirds of the area,
// and the player's choice is remembered.
// Usage: node page_fit_test.mjs BUILD_WEB_DIR [FOLDER_FOR_SCREENSHOTS]
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, findChromium, removeDir, serve, tempDir } from './page_harness.mjs';

const [webDir, shotsDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const Names = ['Up', 'Down', 'Left', 'Right', 'Enter', 'Esc', 'Y', 'N', '1', '2', '3', '4'];
// name, CSS width and height, device pixels per CSS pixel, touch, default scale, the side fit fills
const cases = [
  ['phone upright', 390, 844, 3, true, 'fit', 'width'],
  ['phone sideways', 844, 390, 3, true, 'whole pixels', 'height'],
  ['desktop window', 1920, 955, 1, false, 'fit', 'height'],
  ['laptop at 125 %', 1536, 764, 1.25, false, 'fit', 'height'],
  ['small window', 800, 600, 1, false, 'whole pixels', 'height'],
];

const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where the page put everything, in CSS pixels.
const Measure = `(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, t: r.top, w: r.width, h: r.height }; };
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const controls = [...document.querySelectorAll('button')].filter(shown)
    .map((b) => ({ name: b.getAttribute('aria-label') || b.textContent.trim(), ...box(b) }));
  return { vw: innerWidth, vh: innerHeight, screen: box(document.getElementById('screen')),
           note: box(document.getElementById('note')), controls,
           scale: document.getElementById('scale').textContent };
})()`;

const inside = (b, m) => b.l >= -0.01 && b.t >= -0.01 && b.l + b.w <= m.vw + 0.01 && b.t + b.h <= m.vh + 0.01;
const apart = (a, b) => a.l + a.w <= b.l + 0.01 || b.l + b.w <= a.l + 0.01 || a.t + a.h <= b.t + 0.01 || b.t + b.h <= a.t + 0.01;
const size = (b) => `${+b.w.toFixed(1)} x ${+b.h.toFixed(1)}`;

const work = tempDir('zemk-fit-');
const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'));
try {
  for (const [name, width, height, dpr, touch, defaultScale, side] of cases) {
    await browser.emulate(width, height, dpr, touch);
    await browser.page('Page.navigate', { url: `${server.url}index.html` });
    await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
    await browser.evaluate('localStorage.clear()');
    await browser.page('Page.reload');
    await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
    // The game running, as the player sees it.
    if (touch) await browser.tapOn('#overlay');
    else await browser.tap('Space', ' ', 32);
    await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start');
    await sleep(1500);

    let m = await browser.evaluate(Measure);
    check(m.vw === width && m.vh === height, `${name}: the visible area is ${width} x ${height} (${m.vw} x ${m.vh})`);
    check(m.scale === `Scale: ${defaultScale}`, `${name}: ${defaultScale} by default (${m.scale})`);
    if (m.scale !== 'Scale: fit') {
      await browser.evaluate("document.getElementById('scale').click()");
      m = await browser.evaluate(Measure);
    }
    const s = m.screen;
    const filled = side === 'width' ? s.w / m.vw : s.h / m.vh;
    check(inside(s, m) && filled >= 0.9 && Math.abs(s.w * 3 - s.h * 4) <= 4 / dpr,
          `${name}, fit: the 4:3 screen (${size(s)}) is inside and fills ${(filled * 100).toFixed(1)} % of the ${side}`);
    check(inside(m.note, m) && apart(m.note, s), `${name}: the key line (${size(m.note)}) is visible beside the screen`);
    const pads = m.controls.filter((c) => Names.includes(c.name));
    if (touch) {
      const named = Names.every((n) => pads.some((c) => c.name === n));
      const fit = pads.every((c) => inside(c, m) && c.w >= 44 && c.h >= 44 && apart(c, s) && apart(c, m.note));
      const separate = pads.every((a, i) => pads.every((b, j) => i === j || apart(a, b)));
      const smallest = Math.min(...pads.map((c) => Math.min(c.w, c.h)));
      check(named && pads.length === Names.length && fit && separate,
            `${name}: the ${Names.length} touch controls are visible, at least 44 px (${smallest}), clear of the screen and each other`);
      const below = pads.every((c) => c.t >= s.t + s.h), besides = pads.every((c) => c.l + c.w <= s.l || c.l >= s.l + s.w);
      check(side === 'width' ? below : besides, `${name}: the controls are ${side === 'width' ? 'below' : 'beside'} the screen`);
    } else {
      check(pads.length === 0, `${name}: no touch controls with a mouse and keyboard`);
    }
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, `${name.replace(/\W+/g, '-')}-fit.png`), await browser.screenshot());

    // Whole pixels: each screen pixel a whole number of device pixels; remembered.
    await browser.evaluate("document.getElementById('scale').click()");
    await browser.page('Page.reload');
    await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
    m = await browser.evaluate(Measure);
    // Layout rounds to 1/64 CSS pixel.
    const k = Math.round((m.screen.w * dpr) / 640);
    check(m.scale === 'Scale: whole pixels' && k >= 1 && Math.abs(m.screen.w * dpr - 640 * k) < 0.1 &&
          Math.abs(m.screen.h * dpr - 480 * k) < 0.1 && inside(m.screen, m),
          `${name}, whole pixels, kept after a reload: ${k} device pixels a pixel (${size(m.screen)})`);
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, `${name.replace(/\W+/g, '-')}-whole.png`), await browser.screenshot());
  }
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
removeDir(work);
process.exit(failed ? 1 : 0);
