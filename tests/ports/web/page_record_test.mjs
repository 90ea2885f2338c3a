// Live games on the page in headless Chromium are recorded as they are played, and
// the page hands the recording out (zemk_recording_text): zemk-replay plays it as
// the same game, its screen after the last key pixel-identical to the page's, and
// "Play again" starts a new recording.
// Usage: node page_record_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const work = tempDir('zemk-record-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const checks = [];
function check(ok, what) {
  checks.push([ok, what]);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const KEYS = {
  Space: ['Space', ' ', 32], Enter: ['Enter', 'Enter', 13], Escape: ['Escape', 'Escape', 27],
  1: ['Digit1', '1', 49], 2: ['Digit2', '2', 50], 3: ['Digit3', '3', 51], N: ['KeyN', 'n', 78],
  Up: ['ArrowUp', 'ArrowUp', 38], Left: ['ArrowLeft', 'ArrowLeft', 37],
};
// Each game: [key, held ms, pause after ms]; every one ends on a field standing still.
const toField = (level) => [['Space', 80, 1200], ['Space', 80, 1200], [level, 80, 600], ['Enter', 80, 1800], ['Space', 80, 2500]];
const games = [
  ['a move on level 1', [...toField(1), ['Up', 300, 1500]]],
  ['the quit prompt answered N on level 2', [...toField(2), ['Escape', 80, 700], ['N', 80, 700], ['Left', 120, 1500]]],
  ['quick taps on the small board', [...toField(3), ['Up', 40, 60], ['Up', 40, 60], ['Left', 40, 1500]]],
];

// The recording so far, read from the page's memory as the page's own code would.
const RECORDING = `(() => {
  const at = Module._zemk_recording_text(), heap = Module.HEAPU8;
  let end = at;
  while (heap[end] !== 0) ++end;
  return new TextDecoder().decode(heap.subarray(at, end));
})()`;

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
const table = [];
try {
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
  for (const [i, [name, presses]] of games.entries()) {
    if (i === 0) {
      await browser.tap(...KEYS.Space);
      await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start');
      await sleep(1500);
    }
    for (const [key, held, pause] of presses) {
      await browser.key('keyDown', ...KEYS[key]);
      await sleep(held);
      await browser.key('keyUp', ...KEYS[key]);
      await sleep(pause);
    }
    const shown = await browser.canvas();
    const text = await browser.evaluate(RECORDING);
    check(text.startsWith('recording 1\nclock '), `${name}: the page hands out its recording`);
    const file = path.join(work, `game${i}.rec`);
    fs.writeFileSync(file, text);
    const times = text.split('\n').filter((l) => /^[0-9]/.test(l)).map((l) => parseFloat(l));
    const at = Math.ceil(times[times.length - 1]) + 1000;
    const shot = path.join(work, `game${i}.png`);
    const r = spawnSync(replay, ['--keys', file, '--until', String(at), '--shot', `${at}:${shot}`]);
    check(r.status === 0, `${name}: zemk-replay plays it${r.status === 0 ? '' : `: ${r.stderr}`}`);
    const apart = r.status === 0 ? differences(shown, readPng(shot)) : -1;
    check(apart === 0, `${name}: the replay's screen is the page's (${apart} pixels apart)`);
    table.push(`${name.padEnd(40)} page  fields ${text.split(' time ').length - 1}  equal ${apart === 0 ? 'yes' : 'no'}`);
    // The next game: Esc Y, then "Play again", which records anew.
    await browser.tap(...KEYS.Escape);
    await sleep(500);
    await browser.tap('KeyY', 'y', 89);
    await browser.until("document.body.dataset.state === 'ended'", 5000, 'the game to end');
    const ended = await browser.evaluate(RECORDING);
    fs.writeFileSync(file, ended);
    const whole = spawnSync(replay, ['--keys', file]);
    const last = String(whole.stdout).trim().split('\n').pop();
    check(/ end\n$/.test(ended) && /^exit 1 at /.test(last), `${name}: the whole recording ends as the game did (${last})`);
    await browser.evaluate("document.getElementById('again').click()");
    await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start again');
    const fresh = await browser.evaluate(RECORDING);
    check(!fresh.includes(' down '), `${name}: "Play again" starts a new recording`);
    await sleep(1500);
  }
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
console.log(table.join('\n'));
const failed = checks.filter(([ok]) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
