// A whole game on a phone held upright, played by touch alone: a tap starts the
// page, taps on the screen pass the title, the credits and the taunt, the 3 and
// Enter buttons choose the level, a finger held on a direction slides the tank,
// Esc and Y end the game. Each screen on the way is pixel-identical to
// zemk-replay's with the same keys at the times the game took them. Then several
// fingers at once: each holds its own button, and one that slides off lets go.
// The field's bombs follow the time of day when the game takes the taunt's key, so
// the test taps at a moment whose field (and its neighbours in time) leaves a
// direction free for three cells; when the game takes the key a pass later, on
// another field, and the tank meets a bomb, the game goes on by touch to a new
// field and ends there.
// Usage: node page_touch_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const Clock = '12:00:00.00';
const ScriptKey = { Space: 'Space', Digit3: '3', Enter: 'Enter', ArrowLeft: 'Left', ArrowUp: 'Up', Escape: 'Esc', KeyY: 'Y' };
const Steps = { ArrowLeft: [0, -1], ArrowUp: [-1, 0] };
const work = tempDir('zemk-touch-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Before the page's script runs: the moment the game starts, and every key the
// page's controls press, on the page's clock.
const Recorder = `window.presses = [];
  (() => {
    let page;
    Object.defineProperty(window, 'zemkPage', { configurable: true, get: () => page, set: (p) => {
      page = p;
      const state = p.state, press = p.press;
      p.state = (s, text) => { if (s === 'running' && window.started === undefined) window.started = performance.now(); state(s, text); };
      p.press = (code, down) => { window.presses.push([performance.now() - window.started, code, down]); press(code, down); };
    } });
  })()`;

// The key script of the presses, each of those at the indices of `shifts` moved by its ms.
function script(presses, shifts = {}) {
  return presses.map(([ms, code, down], i) => `${Math.round(ms + (shifts[i] || 0))} ${down ? 'down' : 'up'} ${ScriptKey[code]}`)
    .join('\n') + '\n';
}

let runs = 0;
// zemk-replay's outputs for a key script: { shots: [...], state } at the given times.
function replayRun(keys, shotTimes, stateMs) {
  const name = path.join(work, `run-${++runs}`);
  fs.writeFileSync(`${name}.keys`, keys);
  const args = ['--keys', `${name}.keys`, '--clock', Clock, '--until', String(Math.round(Math.max(stateMs || 0, ...shotTimes)) + 1)];
  shotTimes.forEach((ms, i) => args.push('--shot', `${ms}:${name}-${i}.png`));
  if (stateMs) args.push('--state', `${Math.round(stateMs)}:${name}.json`);
  const r = spawnSync(replay, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
  return { shots: shotTimes.map((_, i) => readPng(`${name}-${i}.png`)),
           state: stateMs ? JSON.parse(fs.readFileSync(`${name}.json`, 'utf8')) : null };
}

// The directions in which the three cells from the tank are free of bombs.
function freeDirections(state) {
  return Object.keys(Steps).filter((code) => [1, 2, 3].every((n) => {
    const row = state.Minefield[+state.TankRow + Steps[code][0] * n];
    return row !== undefined && row[+state.TankCol + Steps[code][1] * n] === 0;
  }));
}

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'));
const checkpoints = [];  // [name, page time, canvas]
async function checkpoint(name) {
  const at = await browser.evaluate('performance.now() - window.started');
  const png = await browser.canvasPng();
  fs.writeFileSync(path.join(work, `page-${checkpoints.length}.png`), png);
  checkpoints.push([name, Math.round(at), readPng(png)]);
}
const button = (code) => `.pad [data-code="${code}"]`;
try {
  await browser.emulate(390, 844, 3, true);
  await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: Recorder });
  await browser.page('Page.navigate', { url: `${server.url}index.html?clock=${Clock}` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
  await browser.tapOn('#overlay');
  await browser.until("document.body.dataset.state === 'running'", 5000, 'a tap to start the game');
  check(true, 'a tap starts the game');

  await sleep(2300);
  await browser.tapOn('#screen', 100);
  await sleep(1500);
  await checkpoint('the credits');
  await browser.tapOn('#screen');
  await sleep(1000);
  const skillScreen = await browser.canvas();
  await browser.tapOn(button('Digit3'));
  await sleep(600);
  await checkpoint('the skill screen at level 3');
  await browser.tapOn(button('Enter'));
  await sleep(1500);
  await checkpoint('the taunt');

  // The moment of the taunt's tap: its field and those 30 ms around it leave one
  // direction free.
  const before = (await browser.evaluate('window.presses')).slice();
  const now = await browser.evaluate('performance.now() - window.started');
  const fields = new Map();
  const freeAt = (ms) => {
    const hundredth = Math.floor(ms / 10);
    if (!fields.has(hundredth)) {
      const at = hundredth * 10 + 5;
      fields.set(hundredth, freeDirections(replayRun(script([...before, [at, 'Space', true], [at + 80, 'Space', false]]), [], at + 2500).state));
    }
    return fields.get(hundredth);
  };
  const Around = [-30, -20, -10, 0, 10, 20, 30];
  const sure = (ms) => Around.map((d) => freeAt(ms + d)).reduce((a, b) => a.filter((c) => b.includes(c)));
  let aim = null;
  for (let ms = Math.floor(now / 10) * 10 + 405; ms < now + 4000 && !aim; ms += 10)
    if (sure(ms).length) aim = ms;
  if (!aim) throw new Error('no moment in the next four seconds leaves a direction free');
  const clockGap = await browser.evaluate(`performance.now() - window.started - ${Date.now()}`);
  const screen = await browser.centre('#screen');
  await sleep(Math.max(0, aim - (Date.now() + clockGap) - 3));
  await browser.touch('touchStart', [{ ...screen, id: 1 }]);
  await sleep(80);
  await browser.touch('touchEnd', []);
  const presses = await browser.evaluate('window.presses');
  const taunt = before.length;
  const tappedAt = presses[taunt][0];
  // A tap that missed its moment drives where the field of the tap's own moment is free.
  const direction = [...sure(tappedAt), ...freeAt(tappedAt), 'ArrowUp'][0];
  if (!sure(tappedAt).length) console.log(`the tap came at ${tappedAt.toFixed(1)} ms, not near ${aim} ms`);
  await sleep(2500);
  await checkpoint('the field');

  // Held past the first repeat and the second, not the third: three cells, or two
  // when the game takes the press later than the finger came.
  const at = await browser.centre(button(direction));
  await browser.touch('touchStart', [{ ...at, id: 1 }]);
  await sleep(620);
  await browser.touch('touchEnd', []);
  await sleep(3000);
  await checkpoint(`the tank after ${ScriptKey[direction]} held`);
  // The game may have taken the taunt's key a pass later than the tap, on another
  // field, where the tank met a bomb: then the bombs are shown, and taps on the
  // screen go on to the skill screen and a new field, where Esc and Y end the game.
  const dark = (picture) => picture.rgb.filter((c) => c === 0x555555).length;
  const exploded = dark(checkpoints[4][2]) > dark(checkpoints[3][2]) + 500;
  if (exploded) {
    console.log('the tank met a bomb: the game goes on to a new field');
    for (let i = 0; i < 8 && differences(await browser.canvas(), skillScreen) !== 0; ++i) {
      await browser.tapOn('#screen');
      await sleep(1500);
    }
    await browser.tapOn(button('Digit3'));
    await sleep(600);
    await browser.tapOn(button('Enter'));
    await sleep(1500);
    await browser.tapOn('#screen');
    await sleep(2500);
  }
  await browser.tapOn(button('Escape'));
  await sleep(600);
  if (!exploded) await checkpoint('the quit prompt');
  await browser.tapOn(button('KeyY'));
  await browser.until("document.body.dataset.state === 'ended'", 5000, 'Y to end the game');
  check((await browser.canvas()).rgb.every((c) => c === 0), 'Esc and Y end the game, on a black screen');

  // The page's screens against zemk-replay's with the same keys: the taunt's key as
  // the game took it, at the tap or a pass after it (up to a second later: the taunt
  // is drawn in long passes), and the held direction's release
  // as the game took it after its press. The page hands a key to the game at the
  // start of its next pass, a replay at the key's exact time: over a slide, a pass
  // that comes late takes a repeat late, and that decides between two cells and three.
  const keys = await browser.evaluate('window.presses');
  const times = checkpoints.map((c) => c[1]);
  const hold = keys.findIndex((k, i) => i > taunt && k[1] === direction && !k[2]);
  let best = null;
  const tauntShifts = [0];
  for (let d = 2; d <= 30; d += 2) tauntShifts.push(d, -d);
  for (let d = 32; d <= 1000; d += 2) tauntShifts.push(d);
  // One try for each field those moments lay (the seed changes every hundredth),
  // first against the screen after the slide, which tells the fields apart.
  const seeds = new Set();
  const fieldShifts = tauntShifts.filter((shift) => {
    const shifts = { [taunt]: shift, [taunt + 1]: shift };
    const seed = replayRun(script(keys.slice(0, taunt + 2), shifts), [], checkpoints[3][1]).state.RandomSeed;
    return !seeds.has(seed) && seeds.add(seed);
  });
  search: for (const tauntShift of fieldShifts) {
    for (const releaseShift of [0, -80, 80, -160, 160]) {
      const shifts = { [taunt]: tauntShift, [taunt + 1]: tauntShift, [hold]: releaseShift };
      const slid = replayRun(script(keys, shifts), [checkpoints[4][1]]).shots[0];
      if (best && differences(checkpoints[4][2], slid) !== 0) continue;
      const run = replayRun(script(keys, shifts), times, checkpoints[3][1]);
      const wrong = run.shots.map((shot, i) => differences(checkpoints[i][2], shot));
      if (!best || wrong.filter((n) => n).length < best.wrong.filter((n) => n).length) best = { shifts, wrong, run };
      if (wrong.every((n) => n === 0)) break search;
    }
  }
  checkpoints.forEach(([name, ms], i) =>
    check(best.wrong[i] === 0, `${name} at ${ms} ms: ${best.wrong[i] ? `${best.wrong[i]} pixels differ from` : 'pixel-identical to'} zemk-replay's`));
  const after = replayRun(script(keys, best.shifts), [], checkpoints[4][1]).state;
  const field = best.run.state;
  const moved = Math.abs(after.TankRow - field.TankRow) + Math.abs(after.TankCol - field.TankCol);
  if (exploded) check(moved >= 1, `the held ${ScriptKey[direction]} drove the tank ${moved} cell${moved === 1 ? '' : 's'}, onto a bomb`);
  else check(moved >= 2, `the held ${ScriptKey[direction]} slid the tank ${moved} cells (a press and its repeats)`);
  console.log(`the game as played by touch, as the game took the keys (the taunt's ${best.shifts[taunt]} ms after the tap, ` +
              `the release ${best.shifts[hold]} ms after the finger's):\n${script(keys, best.shifts)}`);

  // Several fingers: each holds its button; one that slides off lets go of it, one
  // that slides onto another button presses that one.
  await browser.evaluate('window.presses = []');
  const left = await browser.centre(button('ArrowLeft')), up = await browser.centre(button('ArrowUp'));
  const enter = await browser.centre(button('Enter'));
  await browser.touch('touchStart', [{ ...left, id: 1 }]);
  await browser.touch('touchStart', [{ ...left, id: 1 }, { ...enter, id: 2 }]);
  await browser.touch('touchMove', [{ ...left, id: 1 }, { x: enter.x, y: 400, id: 2 }]);
  await browser.touch('touchMove', [{ ...up, id: 1 }, { x: enter.x, y: 400, id: 2 }]);
  await browser.touch('touchEnd', [{ x: enter.x, y: 400, id: 2 }]);
  await browser.touch('touchEnd', []);
  const seen = (await browser.evaluate('window.presses')).map(([, code, down]) => `${code} ${down ? 'down' : 'up'}`).join(', ');
  check(seen === 'ArrowLeft down, Enter down, Enter up, ArrowLeft up, ArrowUp down, ArrowUp up',
        `two fingers: each holds its key, sliding off lets go, sliding on presses (${seen})`);
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
else console.log(`outputs kept in ${work}`);
process.exit(failed ? 1 : 0);
