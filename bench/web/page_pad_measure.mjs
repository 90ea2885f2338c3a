// Measures what a game pad connected and left alone costs the page in headless
// Chromium: the CPU all of Chromium's processes use on the credits (a still
// screen) without a pad and with a scripted pad connected (navigator.getGamepads
// replaced), and how often the page reads the pads.
// Usage: node bench/web/page_pad_measure.mjs [BUILD_WEB_DIR]   (scripts/web.sh builds it)
import fs from 'node:fs';
import path from 'node:path';
import { Browser, findChromium, removeDir, serve, tempDir } from '../../tests/ports/web/page_harness.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed'); process.exit(1); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU seconds of a process and all its descendants (USER_HZ ticks).
function cpuSeconds(pid) {
  const children = new Map();
  let own = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cpu = (Number(fields[11]) + Number(fields[12])) / 100;
      if (Number(entry) === pid) own = cpu;
      if (!children.has(Number(fields[1]))) children.set(Number(fields[1]), []);
      children.get(Number(fields[1])).push({ pid: Number(entry), cpu });
    } catch { /* gone */ }
  }
  let total = own;
  const visit = (p) => { for (const c of children.get(p) || []) { total += c.cpu; visit(c.pid); } };
  visit(pid);
  return total;
}

async function cpuPercent(browser, seconds) {
  const c0 = cpuSeconds(browser.child.pid), t0 = Date.now();
  await sleep(seconds * 1000);
  return (100 * (cpuSeconds(browser.child.pid) - c0)) / ((Date.now() - t0) / 1000);
}

const server = await serve(webDir);
const work = tempDir('zemk-pad-measure-');
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
try {
  await browser.page('Page.addScriptToEvaluateOnNewDocument', {
    source: 'window.padReads = 0; window.padList = [null]; navigator.getGamepads = () => { ++padReads; return padList.slice(); };',
  });
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000);
  await browser.tap('Space', ' ', 32);
  await sleep(1000);
  await browser.tap('Space', ' ', 32);
  await sleep(3000);  // the title's last note dies away, the audio output rests
  for (let round = 0; round < 2; ++round) {
    console.log(`credits, no pad:        ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);
    await browser.evaluate(`(() => {
      const buttons = [];
      for (let i = 0; i < 17; ++i) buttons.push({ pressed: false, value: 0 });
      padList[0] = { index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      window.dispatchEvent(new Event('gamepadconnected'));
    })()`);
    const reads = await browser.evaluate('padReads');
    const cpu = await cpuPercent(browser, 10);
    const rate = ((await browser.evaluate('padReads')) - reads) / 10;
    console.log(`credits, pad connected: ${cpu.toFixed(2)} % of a core, ${rate.toFixed(0)} reads a second`);
    await browser.evaluate("padList[0] = null; window.dispatchEvent(new Event('gamepaddisconnected'))");
    await sleep(500);
  }
} finally {
  await browser.close();
  server.close();
  removeDir(work);
}
