// The page's stop time in real time, in headless Chromium without virtual time, as
// a person opening index.html?until=MS meets it: the run is held to the wall clock
// up to its stop, then the page reaches its "stopped" state without an error, and
// the canvas keeps the last picture, pixel-identical to zemk-replay's at that moment.
// A stop on the title (its sleep ends inside a wait of the game) and one after a key
// script (the game polls the keyboard).
// Usage: node page_stop_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

// name, key script (null: no keys= in the address), stop time in ms
const cases = [
  ['the title, no key script', null, 1500],
  ['the credits, after a key script', '1000 tap Space\n', 2000],
];

// What the page records from its first line: its errors, and when its state changed.
const recorder = `
  window.pageErrors = [];
  window.addEventListener('error', (e) => window.pageErrors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.pageErrors.push(String(e.reason)));
  window.stateTimes = {};
  new MutationObserver(() => { window.stateTimes[document.body.dataset.state] = performance.now(); })
    .observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });`;

const work = tempDir('zemk-stop-');
const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

function replayShot(keys, until) {
  const file = path.join(work, `reference-${until}.png`);
  const args = ['--until', String(until), '--shot', `${until}:${file}`];
  if (keys !== null) {
    fs.writeFileSync(path.join(work, 'keys.txt'), keys);
    args.push('--keys', path.join(work, 'keys.txt'));
  }
  const r = spawnSync(replay, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
  return readPng(file);
}

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
try {
  await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: recorder });
  for (const [name, keys, until] of cases) {
    const reference = replayShot(keys, until);
    const query = `until=${until}${keys === null ? '' : `&keys=${encodeURIComponent(keys)}`}`;
    await browser.page('Page.navigate', { url: `${server.url}index.html?${query}` });
    try {
      await browser.until("document.body.dataset.state === 'stopped' || window.pageErrors.length > 0", until + 20000,
                          'the page to stop');
    } catch (e) {
      check(false, `${name}: ${e.message}`);
    }
    const page = await browser.evaluate('({ state: document.body.dataset.state, errors: window.pageErrors, times: window.stateTimes })');
    check(page.state === 'stopped' && page.errors.length === 0,
          `${name}: ?${query} reaches "stopped" (state "${page.state}"${page.errors.length ? `, ${page.errors.join('; ')}` : ''})`);
    if (page.state === 'stopped') {
      const at = page.times.stopped;
      check(at >= until, `${name}: stopped ${Math.round(at)} ms after the page opened, not before ${until} ms`);
    }
    await new Promise((r) => setTimeout(r, 300));
    const wrong = differences(await browser.canvas(), reference);
    check(wrong === 0, `${name}: the canvas keeps the picture of ${until} ms, pixel-identical to zemk-replay's (${wrong} pixels differ)`);
  }
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
