// A shared game watched in the page, in headless Chromium: the page says it is a
// replay and shows its progress; x4 plays it faster and "Skip quiet" runs through the
// stretches without a key; at its end it says it is the viewer's turn and the
// viewer's keys play on; "Play from here" takes the keys at once and the script's
// later keys no longer act; an old ?clock=&keys= address gets the same controls; a
// damaged link is named on the page; Share gives a link that zemk-replay --link
// plays as the page played it.
// Usage: node page_watch_test.mjs NATIVE_ZEMK_REPLAY BUILD_WEB_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, differences, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [replay, webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const work = tempDir('zemk-watch-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// zemk-replay's screen at `ms`, from a key script or a link.
function replayShot(source, ms) {
  const file = path.join(work, `ref-${checks.length}-${ms}.png`);
  const args = ['--until', String(ms), '--shot', `${ms}:${file}`];
  if (typeof source === 'object') args.push('--link', source.link);
  else {
    fs.writeFileSync(path.join(work, 'keys.txt'), source);
    args.push('--keys', path.join(work, 'keys.txt'));
  }
  const r = spawnSync(replay, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`zemk-replay failed: ${r.stderr}`);
  return readPng(file);
}
// The share link the page makes of a key script: opened from ?keys=, Share.
async function tokenOf(browser, script) {
  await browser.page('Page.navigate', { url: `${server.url}index.html?keys=${encodeURIComponent(script)}&until=1` });
  await browser.until("document.body.dataset.state === 'stopped'", 20000, 'the page of the keys');
  await browser.evaluate("document.querySelector('#share').click()");
  const link = await browser.evaluate("document.getElementById('share-link').value");
  return link.slice(link.indexOf('?r=') + 3);
}

const SPACE = ['Space', ' ', 32];
const credits = replayShot('500 tap Space\n', 3000);
const skill = replayShot('500 tap Space\n2000 tap Space\n', 3000);

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=900,700']);
// The controls' clicks run as a person's would, the clipboard aside (headless has none to give).
const progress = async () => {
  const text = await browser.evaluate("document.getElementById('watch-progress').textContent");
  const [played, total] = text.split(' / ').map((t) => { const [m, s] = t.split(':'); return Number(m) * 60 + Number(s); });
  return { text, played, total };
};
const click = (selector) => browser.evaluate(`document.querySelector(${JSON.stringify(selector)}).click()`);
const buttonNamed = (name) => `[...document.querySelectorAll('#watch button')].find((b) => b.textContent === ${JSON.stringify(name)})`;
const note = () => browser.evaluate("document.getElementById('watch-note').textContent");
async function open(query) {
  await browser.page('Page.navigate', { url: `${server.url}index.html?${query}` });
  await browser.until("document.getElementById('watch-progress') && !document.getElementById('watch-progress').hidden",
                      20000, 'the watch controls');
}
try {
  // Watched at x4 to its end.
  await open(`r=${await tokenOf(browser, '500 tap Space\n12000 tap Space\n')}`);
  check(/replay/i.test(await browser.evaluate('document.body.innerText')), 'the page says "replay"');
  check(await browser.evaluate(`!!${buttonNamed('Play from here')} && !!document.querySelector('button#share')`),
        'it has "Play from here" and Share');
  await sleep(1200);
  let p = await progress();
  check(p.total === 12 && p.played >= 1 && p.played <= 3, `its progress reads ${p.text} after a second`);
  await browser.evaluate(`${buttonNamed('x4')}.click()`);
  const before = await progress();
  await sleep(1500);
  p = await progress();
  check(p.played - before.played >= 3, `at x4 it went from ${before.text} to ${p.text} in 1.5 s`);
  await browser.until(`/your turn/i.test(document.getElementById('watch-note').textContent)`, 10000, 'the end');
  check(/ended: your turn/i.test(await note()), `at its end it says: "${await note()}"`);
  await sleep(300);
  let wrong = differences(await browser.canvas(), skill);
  check(wrong === 0, `the screen at its end is zemk-replay's (${wrong} pixels differ)`);
  await browser.tap('Digit3', '3', 51);
  await sleep(600);
  wrong = differences(await browser.canvas(), skill);
  check(wrong > 0, 'then the viewer\'s key plays on (3 changes the skill screen)');

  // Skipping the long title up to a second before its key.
  await open(`r=${await tokenOf(browser, '9000 tap Space\n')}`);
  await browser.evaluate(`${buttonNamed('Skip quiet')}.click()`);
  await sleep(1500);
  p = await progress();
  check(p.played >= 7, `"Skip quiet" ran through the title: ${p.text} after 1.5 s`);
  await browser.until(`/your turn/i.test(document.getElementById('watch-note').textContent)`, 10000, 'the end');
  await sleep(300);
  wrong = differences(await browser.canvas(), replayShot('9000 tap Space\n', 11000));
  check(wrong === 0, `skipped, the run is the same: the credits as zemk-replay draws them (${wrong} pixels differ)`);

  // Play from here, on the credits: the script's Space at 4 s never comes.
  await open(`r=${await tokenOf(browser, '500 tap Space\n4000 tap Space\n')}`);
  await browser.until("document.getElementById('watch-progress').textContent.startsWith('0:02')", 10000, '2 s of it');
  await browser.tap('KeyA', 'a', 65);
  check(/this is a replay/i.test(await note()), `a key pressed while it plays: "${await note()}"`);
  await browser.evaluate(`${buttonNamed('Play from here')}.click()`);
  await browser.until(`/your turn/i.test(document.getElementById('watch-note').textContent)`, 5000, 'the hand-over');
  check(await browser.evaluate(`${buttonNamed('x4')}.hidden`), 'taken over, the watch controls are gone');
  await sleep(3000);
  wrong = differences(await browser.canvas(), credits);
  check(wrong === 0, `after 5 s the credits stay: the script's key did not act (${wrong} pixels differ)`);
  await browser.tap(...SPACE);
  await sleep(600);
  wrong = differences(await browser.canvas(), skill);
  check(wrong === 0, `the viewer's Space shows the skill screen (${wrong} pixels differ)`);

  // Share: a link of the game the page plays, which zemk-replay --link plays alike.
  await click('#share');
  const link = await browser.evaluate("document.getElementById('share-link').value");
  check(link.startsWith(`${server.url}index.html?r=`), `Share shows a link: ${link}`);
  check(await browser.evaluate("document.getElementById('share-file').download === 'zemk-recording.txt' && " +
                               "document.getElementById('share-file').href.startsWith('blob:')"),
        'and a download of the recording');
  wrong = differences(replayShot({ link }, 3000), credits);
  check(wrong === 0, `zemk-replay --link plays it as the page did (${wrong} pixels differ)`);

  // An address of before: the same controls.
  await open(`clock=12:00:00.00&keys=${encodeURIComponent('500 tap Space\n2000 tap Space\n')}`);
  check(/replay/i.test(await browser.evaluate('document.body.innerText')), 'an old ?clock=&keys= address says "replay" too');
  p = await progress();
  check(p.total === 2, `with its progress (${p.text})`);

  // A damaged link.
  await browser.page('Page.navigate', { url: `${server.url}index.html?r=AXn-oATi` });
  await browser.until("document.body.dataset.state === 'error'", 20000, 'the error');
  const shown = await browser.evaluate("document.getElementById('ended-text').textContent");
  check(/the link is damaged/.test(shown), `a damaged link is named on the page: "${shown}"`);
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
