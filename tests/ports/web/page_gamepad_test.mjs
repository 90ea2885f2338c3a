// Game pads on the page, in headless Chromium with navigator.getGamepads scripted:
// the page reads no pad before one is connected, a pad's button starts the game, the
// stick and the d-pad move the tank exactly as the arrow keys do in zemk-replay, a
// pad unplugged while the d-pad is held lets the arrow go (the tank takes one step,
// no repeats), a pad of no standard mapping is left alone, and with the last pad
// gone the page stops reading.
// Usage: node page_gamepad_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const work = tempDir('zemk-pad-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const checks = [];
function check(ok, what) {
  checks.push([ok, what]);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Title, credits, level 1 and Enter, the taunt: the field of 12:00:00.00 is ready at
// 7600, its first cells up and left safe; then the player's keys (and pads) take over.
const toField = '500 tap Space\n3500 tap Space\n5000 tap 1\n5500 tap Enter\n7000 tap Space\n';
function replayShot(keys, ms) {
  const file = path.join(work, `ref-${ms}.png`);
  fs.writeFileSync(path.join(work, 'keys.txt'), keys);
  const r = spawnSync(replay, ['--keys', path.join(work, 'keys.txt'), '--clock', '12:00:00.00', '--until', String(ms),
                               '--shot', `${ms}:${file}`]);
  if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
  return readPng(file);
}

// The page's view of the pads, set by the test: pads plugged in and out with the
// browser's events, their buttons and axes set by hand, and the reads counted.
const scriptedPads = `
  window.testPads = { list: [null, null, null, null], reads: 0 };
  navigator.getGamepads = function () { ++testPads.reads; return testPads.list.slice(); };
  testPads.plug = function (index, mapping) {
    const buttons = [];
    for (let i = 0; i < 17; ++i) buttons.push({ pressed: false, touched: false, value: 0 });
    const pad = { index, id: 'test pad', connected: true, mapping, timestamp: 0, buttons, axes: [0, 0, 0, 0] };
    testPads.list[index] = pad;
    const e = new Event('gamepadconnected');
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
  testPads.unplug = function (index) {
    const pad = testPads.list[index];
    testPads.list[index] = null;
    pad.connected = false;
    const e = new Event('gamepaddisconnected');
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
  testPads.button = function (index, button, down) {
    const b = testPads.list[index].buttons[button];
    b.pressed = down;
    b.value = down ? 1 : 0;
  };
  testPads.axis = function (index, axis, value) { testPads.list[index].axes[axis] = value; };`;

const fieldShot = replayShot(toField, 8500);
const up = replayShot(`${toField}7600 tap Up\n`, 9000);
const upLeft = replayShot(`${toField}7600 tap Up\n8400 tap Left\n`, 10000);
const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
const pads = (code) => browser.evaluate(`(() => { ${code} })()`);
const sameAs = (picture) => async () => differences(await browser.canvas(), picture) === 0;
async function waitFor(test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (await test()) return true; await sleep(50); }
  return false;
}
try {
  await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: scriptedPads });

  // "Press a key to start": a pad's button is a key.
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
  await sleep(500);
  check(await pads('return testPads.reads === 0'), 'with no pad connected the page reads none');
  await pads("testPads.plug(0, 'standard'); testPads.button(0, 0, true)");
  await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start');
  check(true, 'the A button starts the game');

  // The field, reached by a key script; then the pad drives.
  await browser.page('Page.navigate', { url: `${server.url}index.html?clock=12:00:00.00&keys=${encodeURIComponent(toField)}` });
  await browser.until("document.body.dataset.state === 'running'", 20000, 'the page to run its key script');
  await sleep(8600);  // the field is ready, the script's last key long done
  await pads("testPads.plug(1, ''); testPads.axis(1, 1, -1)");  // no standard mapping: no keys
  await sleep(400);
  check(await pads('return testPads.reads > 0'), 'a connected pad is read');
  await pads("testPads.plug(0, 'standard'); testPads.axis(0, 1, -0.3)");  // under half: nothing
  await sleep(400);
  check(await sameAs(fieldShot)(), 'a stick under half its travel and a pad of no standard mapping move nothing');
  await pads('testPads.axis(0, 1, -0.9)');
  await sleep(150);
  await pads('testPads.axis(0, 1, 0)');
  check(await waitFor(sameAs(up), 3000), 'the stick pushed up moves the tank up, as the Up key does');

  // The d-pad held, and the pad unplugged before the keyboard would repeat it.
  await pads('testPads.button(0, 14, true)');
  await sleep(200);
  await pads('testPads.unplug(0)');
  await sleep(2000);  // long past the repeat delay
  check(differences(await browser.canvas(), upLeft) === 0, 'd-pad Left then an unplug: one step left and no more');

  await pads('testPads.unplug(1)');
  await sleep(300);
  const reads = await pads('return testPads.reads');
  await sleep(1000);
  check(await pads(`return testPads.reads === ${reads}`), 'with the last pad gone the page stops reading');
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter(([ok]) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
