// The page in headless Chromium, started from an address with a clock, a key
// script and a stop time: its screenshots are pixel-identical to zemk-replay's at
// the same moments, at scale 1 and, every pixel a sharp 2 x 2 square, at scale 2
// (the windows leave room for the key line under the screen).
// The page runs the script on the scripted host's clock, so the moments match
// exactly; Chromium's virtual time lets the page's sleeps pass at once.
// Usage: node page_shots_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR KEYS_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { SKIP, bestDifferences, chromiumArgs, findChromium, readPng, removeDir, runChromium, serve, tempDir } from './page_harness.mjs';

const [replay, webDir, keysDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

// name, key script, stop time, window size, screen scale
const cases = [
  ['title', 'walk.keys', 1000, [640, 600], 1],
  ['credits', 'walk.keys', 2000, [640, 600], 1],
  ['skill screen', 'walk.keys', 5200, [640, 600], 1],
  ['field', 'walk.keys', 8000, [640, 600], 1],
  ['explosion', 'explosion.keys', 9500, [640, 600], 1],
  ['field at scale 2', 'walk.keys', 10000, [1300, 1100], 2],
];

const work = tempDir('zemk-page-');
const server = await serve(path.resolve(webDir));
let failures = 0;
try {
  for (const [name, keysFile, until, [width, height], scale] of cases) {
    const keys = fs.readFileSync(path.join(keysDir, keysFile), 'utf8');
    const reference = path.join(work, `${until}-reference.png`);
    const r = spawnSync(replay, ['--keys', path.join(keysDir, keysFile), '--clock', '12:00:00.00', '--until', String(until),
                                 '--shot', `${until}:${reference}`], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
    const shot = path.join(work, `${name.replace(/ /g, '-')}.png`);
    const url = `${server.url}index.html?clock=12:00:00.00&keys=${encodeURIComponent(keys)}&until=${until}`;
    const started = Date.now();
    const run = await runChromium(chromium, [...chromiumArgs(path.join(work, `profile-${until}-${scale}`)),
                                             `--window-size=${width},${height}`, `--virtual-time-budget=${until + 20000}`,
                                             `--screenshot=${shot}`, url], 240000);
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (!fs.existsSync(shot)) {
      console.log(`FAIL ${name}: no screenshot (chromium status ${run.status}) ${run.stderr.slice(-500)}`);
      ++failures;
      continue;
    }
    const got = readPng(shot), want = readPng(reference);
    const wrong = bestDifferences(got, want, scale);
    if (wrong !== 0) {
      console.log(`FAIL ${name}: ${wrong} of ${want.width * want.height * scale * scale} pixels differ (${shot})`);
      ++failures;
    } else {
      console.log(`ok   ${name} at ${until} ms, scale ${scale}: pixel-identical (${seconds} s)`);
    }
  }
} finally {
  server.close();
  if (!failures) removeDir(work);
}
process.exit(failures ? 1 : 0);
