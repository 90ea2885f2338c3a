// The page's sound, read where it enters the audio graph (each block the page's
// audio node hands on): the title's tune reaches it; the mute button stops the
// samples reaching it, is remembered over a reload, and lets them through again.
// While the browser holds the sound back (here: until the page has had a gesture)
// a page opened from a link says so, and the first tap lets the sound start.
// Usage: node page_sound_test.mjs BUILD_WEB_DIR
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, findChromium, removeDir, serve, tempDir } from './page_harness.mjs';

const [webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Before the page's script: every block an audio node's handler fills is measured
// (its loudest sample) on its way into the graph.
const Tap = `window.blocks = [];
  (() => {
    const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
    Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', { configurable: true,
      get() { return handler.get.call(this); },
      set(fill) {
        handler.set.call(this, function (e) {
          fill.call(this, e);
          const out = e.outputBuffer.getChannelData(0);
          let loudest = 0;
          for (let i = 0; i < out.length; ++i) loudest = Math.max(loudest, Math.abs(out[i]));
          window.blocks.push(loudest);
        });
      } });
  })()`;

// How many blocks reached the graph over ms, and how many of them were not silent.
async function heard(browser, ms) {
  await browser.evaluate('window.blocks = []');
  await sleep(ms);
  const blocks = await browser.evaluate('window.blocks');
  return { blocks: blocks.length, sound: blocks.filter((b) => b > 0).length };
}
const hintShown = "!document.getElementById('sound-hint').hidden && /tap or press a key for sound/i.test(document.getElementById('sound-hint').textContent)";
const Mute = "document.getElementById('mute')";

const work = tempDir('zemk-sound-');
const server = await serve(path.resolve(webDir));
// The policy of a browser that lets a page sound only after a gesture on it.
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--autoplay-policy=document-user-activation-required']);
try {
  await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: Tap });
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');
  await browser.tap('Space', ' ', 32);
  await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start');
  let h = await heard(browser, 800);
  check(h.sound > 0, `the title's tune reaches the audio graph (${h.sound} of ${h.blocks} blocks)`);
  check(!(await browser.evaluate(hintShown)), 'no word about the sound while it plays');

  // Mute, as a player clicks it.
  const at = await browser.centre('#mute');
  for (const type of ['mousePressed', 'mouseReleased'])
    await browser.page('Input.dispatchMouseEvent', { type, ...at, button: 'left', clickCount: 1 });
  await sleep(100);
  h = await heard(browser, 1000);
  check(h.blocks > 0 && h.sound === 0, `muted, only silence reaches the graph (${h.blocks} blocks, ${h.sound} with sound)`);
  check(await browser.evaluate(`${Mute}.getAttribute('aria-pressed') === 'true'`), 'the mute button shows it is on');

  await browser.page('Page.reload');
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay after a reload');
  await browser.tap('Space', ' ', 32);
  await browser.until("document.body.dataset.state === 'running'", 5000, 'the game to start again');
  h = await heard(browser, 800);
  check(h.blocks > 0 && h.sound === 0 && await browser.evaluate(`${Mute}.getAttribute('aria-pressed') === 'true'`),
        `after a reload it is still muted (${h.blocks} blocks, ${h.sound} with sound)`);
  check(!(await browser.evaluate(hintShown)), 'no word about the sound while muted');
  await browser.evaluate(`${Mute}.click()`);
  h = await heard(browser, 800);
  check(h.sound > 0, `unmuted, the tune reaches the graph again (${h.sound} of ${h.blocks} blocks)`);

  // A link: the page plays at once, without the gesture a browser wants for sound.
  const keys = encodeURIComponent('500 tap Space\n');
  await browser.page('Page.navigate', { url: `${server.url}index.html?clock=12:00:00.00&keys=${keys}` });
  await browser.until("document.body.dataset.state === 'running'", 20000, 'the link to play');
  await browser.until(hintShown, 3000, 'the word that a tap lets the sound play');
  check(await browser.evaluate("zemkPage.soundState() === 'suspended'"), 'opened from a link, "tap or press a key for sound" while the browser holds it back');
  await browser.tapOn('#sound-hint');
  await browser.until("zemkPage.soundState() === 'running'", 3000, 'a tap to let the sound play');
  check(!(await browser.evaluate(hintShown)), 'a tap lets the sound play and the word goes');
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
removeDir(work);
process.exit(failed ? 1 : 0);
