// The page installed and offline: its manifest parses with the icons an installed
// app needs and they are the tank drawn at those sizes, the favicon is served;
// after one visit the service worker keeps every file of the page, so that with
// the network gone (the server stopped, the page offline) a reload starts and
// plays the game, and so does a link with a key script; and a new version of the
// page is the one the next visit gets, and the one kept offline after it.
// Usage: node page_offline_test.mjs BUILD_WEB_DIR
import fs from 'node:fs';
import path from 'node:path';
import { Browser, SKIP, findChromium, readPng, removeDir, serve, tempDir } from './page_harness.mjs';

const [webDir] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed: skipped'); process.exit(SKIP); }
if (!fs.existsSync(path.join(webDir, 'zemk.wasm'))) { console.log('no browser build (no emscripten): skipped'); process.exit(SKIP); }

const checks = [];
function check(ok, what) {
  checks.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// The page's files in a folder of their own, which the test changes as a new build would.
const work = tempDir('zemk-offline-');
const site = path.join(work, 'site');
fs.mkdirSync(site);
for (const name of fs.readdirSync(webDir))
  if (name !== 'zemk-replay.js' && fs.statSync(path.join(webDir, name)).isFile()) fs.copyFileSync(path.join(webDir, name), path.join(site, name));

async function offline(browser, off) {
  await browser.page('Network.emulateNetworkConditions', { offline: off, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

// Loaded, started by a key, the title drawn: the game plays.
async function plays(browser, what) {
  await browser.until("document.body.dataset.state === 'waiting'", 20000, `${what}: the start overlay`);
  await browser.tap('Space', ' ', 32);
  await browser.until("document.body.dataset.state === 'running'", 5000, `${what}: the game to start`);
  await browser.until('zemkPage.screenImage().data[2] === 0xAA', 5000,
                      `${what}: the title`);
  return true;
}
const Kept = 'caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys()))).then((k) => ({ names, files: k.map((l) => l.map((r) => new URL(r.url).pathname.slice(1)).sort()) })))';

let server = await serve(site);
const port = server.port;
const browser = await Browser.launch(chromium, path.join(work, 'profile'));
try {
  await browser.page('Network.enable');
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the start overlay');

  // Installable: the manifest and its icons.
  const manifest = await browser.page('Page.getAppManifest');
  const data = JSON.parse(manifest.data || '{}');
  check(manifest.errors.length === 0 && data.name === 'ZEMK' && data.start_url && data.display,
        `the manifest parses (${manifest.errors.map((e) => e.message).join('; ') || 'no errors'})`);
  for (const size of [192, 512]) {
    const icon = (data.icons || []).find((i) => i.sizes === `${size}x${size}`);
    const file = icon && path.join(site, icon.src);
    const png = file && fs.existsSync(file) ? readPng(file) : null;
    // The tank's light-red margin is see-through: some pixels are, some are not.
    check(png && png.width === size && png.height === size && new Set(png.rgb).size > 4,
          `the manifest's ${size} x ${size} icon is a picture of that size`);
  }
  const favicon = await browser.evaluate("fetch(document.querySelector('link[rel=icon]').href).then((r) => r.status + ' ' + r.headers.get('content-type'))");
  check(favicon === '200 image/png', `the favicon is served (${favicon})`);

  // One visit, and the worker keeps every file of the page.
  await browser.until('navigator.serviceWorker.controller !== null', 20000, 'the service worker to take the page');
  const wanted = fs.readdirSync(site).filter((n) => n !== 'sw.js').sort();
  let kept = null;
  const end = Date.now() + 10000;
  while (Date.now() < end) {
    kept = await browser.evaluate(Kept);
    if (kept.files.length === 1 && wanted.every((n) => kept.files[0].includes(n))) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  check(kept.files.length === 1 && wanted.every((n) => kept.files[0].includes(n)),
        `after one visit the page's files are kept: ${kept.files[0]?.join(', ')}`);

  // The network gone: the server stopped and the page offline.
  server.close();
  await offline(browser, true);
  await browser.page('Page.reload');
  check(await plays(browser, 'offline'), 'offline, a reload starts and plays the game');
  const keys = encodeURIComponent('500 tap Space\n');
  await browser.page('Page.navigate', { url: `${server.url}index.html?clock=12:00:00.00&keys=${keys}` });
  await browser.until("document.body.dataset.state === 'running'", 20000, 'offline, a link to play');
  check(true, 'offline, a link with a key script plays');

  // A new version of the page: the next visit gets it, and keeps it for offline.
  const html = path.join(site, 'index.html');
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<title>', '<meta name="zemk-version" content="new">\n<title>'));
  const sw = path.join(site, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/var Version = '[^']*';/, "var Version = 'new';"));
  server = await serve(site, port);
  await offline(browser, false);
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000, 'the new version');
  check(await browser.evaluate("document.querySelector('meta[name=zemk-version]') !== null"), 'the next visit gets the new version');
  await browser.until(`${Kept}.then((k) => k.names.length === 1 && k.names[0] === 'zemk-new')`, 20000, 'the new version to replace the old copy');
  check(true, 'the new version\'s copy replaces the old one');
  server.close();
  await offline(browser, true);
  await browser.page('Page.reload');
  await plays(browser, 'the new version offline');
  check(await browser.evaluate("document.querySelector('meta[name=zemk-version]') !== null"), 'offline, the new version plays');
} catch (e) {
  check(false, `${e.message}\n${browser.stderr.slice(-1000)}`);
} finally {
  await browser.close();
  server.close();
}
const failed = checks.filter((ok) => !ok).length;
if (!failed) removeDir(work);
process.exit(failed ? 1 : 0);
