// The reveal after a victory on the large board, as a player watching the page sees
// it: the page plays the golden victory up to the "bomb positions" message, the
// player presses Space, and at every painted frame the bombs drawn so far are read
// off the canvas with the board's background: the background flickers through
// several colors while the bombs appear one after another, then the board stands
// on red with every bomb.
// Usage: node page_reveal_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR VICTORY_KEYS
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir, victoryKeys] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const Clock = '21:47:05.12';
const RevealKeyMs = 22200;  // the Space that ends "bomb positions"
const work = tempDir('zemk-reveal-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The script without the key that starts the reveal and those after it: the page
// plays it, then hands the game to the keyboard.
const keys = fs.readFileSync(victoryKeys, 'utf8').split('\n')
  .filter((line) => !(parseInt(line, 10) >= RevealKeyMs)).join('\n') + '\n';
fs.writeFileSync(path.join(work, 'keys.txt'), keys);
const waiting = path.join(work, 'waiting.png');
const r = spawnSync(replay, ['--keys', path.join(work, 'keys.txt'), '--clock', Clock, '--until', String(RevealKeyMs),
                             '--shot', `${RevealKeyMs - 100}:${waiting}`]);
if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);

// Samples, at every frame the page paints for `ms`, the background beside the last
// row's first cell and the number of dark grey pixels (the bombs' bodies and the tank).
const Sampler = (ms) => `window.samples = [];
  (() => {
    const start = performance.now();
    const frame = () => {
      const all = zemkPage.screenImage().data;
      let dark = 0;
      for (let i = 0; i < all.length; i += 4) if (all[i] === 0x55 && all[i + 1] === 0x55 && all[i + 2] === 0x55) ++dark;
      const b = (353 * 640 + 49) * 4;
      window.samples.push({ background: (all[b] << 16) | (all[b + 1] << 8) | all[b + 2], dark });
      if (performance.now() - start < ${ms}) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  })()`;

const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
try {
  await browser.page('Page.navigate', { url: `${server.url}index.html?clock=${Clock}&keys=${encodeURIComponent(keys)}` });
  await browser.until("document.body.dataset.state === 'running'", 30000, 'the game to start');
  const want = readPng(waiting);
  const end = Date.now() + 60000;
  let shown = false;
  while (!shown && Date.now() < end) {
    await sleep(250);
    shown = differences(await browser.canvas(), want) === 0;
  }
  check(shown, 'the page plays the victory up to "bomb positions", as zemk-replay draws it');
  if (shown) {
    await sleep(1500);  // the message is drawn a while before the game reads the key
    await browser.evaluate(Sampler(1500));
    await browser.tap('Space', ' ', 32);
    await sleep(2000);
    const samples = JSON.parse(await browser.evaluate('JSON.stringify(window.samples)'));
    const last = samples[samples.length - 1];
    const during = samples.filter((s) => s.dark < last.dark);
    const backgrounds = new Set(during.map((s) => s.background));
    const counts = new Set(samples.map((s) => s.dark));
    console.log(`${samples.length} frames; ${counts.size} bomb counts; backgrounds while the bombs appear: ` +
                [...backgrounds].map((c) => c.toString(16).padStart(6, '0')).join(' '));
    check(backgrounds.size >= 5, 'the background flickers through at least 5 colors while the bombs appear');
    check(counts.size >= 6, 'the bombs appear one after another over several frames');
    check(samples.every((s, i) => i === 0 || s.dark >= samples[i - 1].dark), 'no bomb once shown goes away');
    check(last.background === 0xAA0000, 'then the board stands on red');
  }
} finally {
  server.close();
  await browser.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
