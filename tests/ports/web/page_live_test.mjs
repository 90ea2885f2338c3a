// The page as a player meets it, in headless Chromium, its keys sent as a keyboard
// sends them: "press a key" starts the game, a Space held on the title shows the
// credits and they stay, the credits and the skill screen look
// exactly as zemk-replay draws them, an arrow moves the tank, the game's keys never
// scroll the page, Esc Y ends with the black screen and its line, "Play again"
// starts anew, and Alt+Enter switches full screen without the game seeing Enter.
// Usage: node page_live_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const work = tempDir('zemk-live-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// zemk-replay's screen at `ms` after the key script.
function replayShot(keys, ms) {
  const file = path.join(work, `ref-${ms}.png`);
  fs.writeFileSync(path.join(work, 'keys.txt'), keys);
  const r = spawnSync(replay, ['--keys', path.join(work, 'keys.txt'), '--until', String(ms), '--shot', `${ms}:${file}`]);
  if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
  return readPng(file);
}

const SPACE = ['Space', ' ', 32];
const checks = [];
function check(ok, what) {
  checks.push([ok, what]);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const credits = replayShot('500 tap Space\n', 3000);
const skill = replayShot('500 tap Space\n2000 tap Space\n', 4000);
const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
try {
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
  check(await browser.evaluate("!document.getElementById('overlay').hidden"), 'the page waits with "press a key"');
  await browser.evaluate(`window.lastKey = null;
    window.addEventListener('keydown', (e) => { window.lastKey = { code: e.code, prevented: e.defaultPrevented }; })`);

  await browser.tap(...SPACE);
  await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start');
  check(await browser.evaluate("document.getElementById('overlay').hidden"), 'a key starts the game');

  // The title, then the credits and the skill screen, as zemk-replay draws them.
  const sameAs = (picture) => async () => differences(await browser.canvas(), picture) === 0;
  async function waitFor(test, ms) {
    const end = Date.now() + ms;
    while (Date.now() < end) { if (await test()) return true; await sleep(50); }
    return false;
  }
  // Held 350 ms late in the title tune's long note: the credits come and stay,
  // since the keyboard repeats only half a second after the press.
  await sleep(2300);
  await browser.key('keyDown', ...SPACE);
  await sleep(350);
  await browser.key('keyUp', ...SPACE);
  check(await waitFor(sameAs(credits), 5000), 'Space on the title shows the credits, pixel-identical');
  await sleep(1500);
  check(differences(await browser.canvas(), credits) === 0, 'a Space held shorter than the repeat delay leaves the credits up');
  await browser.tap(...SPACE);
  check(await waitFor(sameAs(skill), 5000), 'Space on the credits shows the skill screen, pixel-identical');

  await browser.tap('Digit1', '1', 49);
  await sleep(400);
  await browser.tap('Enter', 'Enter', 13);
  await sleep(1500);
  await browser.tap(...SPACE);  // the taunt
  await sleep(2500);            // the field is laid
  const field = await browser.canvas();
  await browser.tap('ArrowUp', 'ArrowUp', 38);
  check(await waitFor(async () => differences(await browser.canvas(), field) > 0, 2000), 'an arrow moves the tank');
  check(await browser.evaluate("window.lastKey.code === 'ArrowUp' && window.lastKey.prevented"), 'the page does not act on the game\'s keys');
  for (const key of [['PageDown', 'PageDown', 34], SPACE, ['ArrowDown', 'ArrowDown', 40]]) await browser.tap(...key, 20);
  check(await browser.evaluate('window.scrollX === 0 && window.scrollY === 0'), 'the page never scrolls');

  // Alt+Enter: full screen, and the game does not take the Enter.
  await browser.key('keyDown', 'AltLeft', 'Alt', 18, 1);
  await browser.key('keyDown', 'Enter', 'Enter', 13, 1);
  await browser.key('keyUp', 'Enter', 'Enter', 13, 1);
  await browser.key('keyUp', 'AltLeft', 'Alt', 18, 0);
  check(await waitFor(() => browser.evaluate('document.fullscreenElement !== null'), 2000), 'Alt+Enter switches to full screen');
  check(await waitFor(() => browser.evaluate("document.getElementById('note').hidden"), 2000), 'the note gives way in full screen');
  await browser.evaluate('document.exitFullscreen()');

  // Esc Y: the game's own end.
  await sleep(1500);
  await browser.tap('Escape', 'Escape', 27);
  await sleep(500);
  await browser.tap('KeyY', 'y', 89);
  await browser.until("document.body.dataset.state === 'ended'", 5000, 'the game to end');
  const last = await browser.canvas();
  check(last.rgb.every((c) => c === 0), 'the screen is black after Esc Y');
  check(await browser.evaluate("!document.getElementById('ended').hidden && /has ended/.test(document.getElementById('ended').textContent)"),
        'a line says the game has ended');
  await browser.evaluate("document.getElementById('again').click()");
  await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start again');
  check(await waitFor(async () => (await browser.canvas()).rgb[0] === 0x0000AA, 5000), '"Play again" starts the title again');
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter(([ok]) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
