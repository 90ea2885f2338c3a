// The page opened from a file (file://) in headless Chromium, where the browser
// refuses it its zemk.wasm: instead of a black screen it says, in words a person
// reads on the screen, that it must be served and how (scripts/web.sh serve). Served,
// it says nothing of the kind and waits for a key.
// Usage: node page_file_test.mjs BUILD_WEB_DIR
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { Browser, SKIP, findChromium, removeDir, serve, tempDir } from './page_harness.mjs';

const [webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

// The message is on the page, on top of everything at its middle, with some size.
const shown = `(() => {
  const e = document.getElementById('unserved');
  if (!e || e.hidden) return false;
  const r = e.getBoundingClientRect();
  return r.width > 100 && r.height > 40 && e.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
})()`;
const text = "document.getElementById('unserved')?.innerText ?? ''";

const work = tempDir('zemk-file-');
const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const server = await serve(path.resolve(webDir));
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
try {
  const file = pathToFileURL(path.join(path.resolve(webDir), 'index.html')).href;
  await browser.page('Page.navigate', { url: file });
  await browser.until("document.readyState === 'complete'", 10000, 'the page to load');
  await new Promise((r) => setTimeout(r, 1000));  // the game's code has tried to load by now
  check(await browser.evaluate(shown), `${file}: a message is shown on the screen`);
  const words = await browser.evaluate(text);
  check(/must be served/.test(words) && /scripts\/web\.sh serve/.test(words) && /any static web server/i.test(words),
        `it says the page must be served, by scripts/web.sh serve or any static web server: "${words.replace(/\s+/g, ' ')}"`);

  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the served page to wait for a key');
  check(!(await browser.evaluate(shown)), 'served, the page does not show it');
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
