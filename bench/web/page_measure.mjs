// Measures the page in headless Chromium: the CPU all of Chromium's processes use
// while the game waits (credits, the field standing still) and while the title
// plays, and the delay from a key event to the canvas (the picture handed over,
// and the frame that shows it).
// Usage: node bench/web/page_measure.mjs [BUILD_WEB_DIR]   (scripts/web.sh builds it)
import fs from 'node:fs';
import path from 'node:path';
import { Browser, findChromium, removeDir, serve, tempDir } from '../../tests/ports/web/page_harness.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed'); process.exit(1); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ticks = 100;  // USER_HZ

// CPU seconds of a process and all its descendants.
function cpuSeconds(pid) {
  let total = 0;
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), cpu: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch { /* gone */ }
  }
  const visit = (p) => { for (const c of children.get(p) || []) { total += c.cpu; visit(c.pid); } };
  visit(pid);
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    total += (Number(fields[11]) + Number(fields[12])) / ticks;
  } catch { /* gone */ }
  return total;
}

async function cpuPercent(browser, seconds) {
  const c0 = cpuSeconds(browser.child.pid), t0 = Date.now();
  await sleep(seconds * 1000);
  return (100 * (cpuSeconds(browser.child.pid) - c0)) / ((Date.now() - t0) / 1000);
}

const server = await serve(webDir);
const work = tempDir('zemk-measure-');
const browser = await Browser.launch(chromium, path.join(work, 'profile'), ['--window-size=800,600']);
const SPACE = ['Space', ' ', 32];
try {
  await browser.page('Page.navigate', { url: `${server.url}index.html` });
  await browser.until("document.body.dataset.state === 'waiting'", 20000);
  await sleep(2000);
  console.log(`waiting for the first key: ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);
  await browser.tap(...SPACE);
  await sleep(1000);
  console.log(`title with its tune:       ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);
  await browser.tap(...SPACE);
  await sleep(3000);  // the title's last note dies away, the audio output rests
  console.log(`credits (idle):            ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);
  console.log(`credits, 10 s on:          ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);
  await browser.tap(...SPACE);
  await sleep(800);
  await browser.tap('Digit1', '1', 49);
  await sleep(400);
  await browser.tap('Enter', 'Enter', 13);
  await sleep(1500);
  await browser.tap(...SPACE);
  await sleep(3000);
  console.log(`field, tank standing:      ${(await cpuPercent(browser, 10)).toFixed(2)} % of a core`);

  // Key to canvas: Up and Down in turn (the start cell's neighbours hold no bomb).
  await browser.evaluate(`window.delays = []; window.pending = null;
    window.addEventListener('keydown', (e) => { window.pending = e.timeStamp; }, true);
    const show = zemkPage.show;
    window.shows = [];
    zemkPage.show = function (rgba, first, rows) {
      show(rgba, first, rows);
      window.shows.push(performance.now());
      if (window.pending !== null) {
        const t0 = window.pending, shown = performance.now() - t0;
        window.pending = null;
        requestAnimationFrame(() => window.delays.push([shown, performance.now() - t0]));
      }
    };`);
  const slides = [];
  for (let i = 0; i < 20; ++i) {
    await browser.evaluate('window.shows = []; 1');
    await browser.key('keyDown', i % 2 ? 'ArrowDown' : 'ArrowUp', i % 2 ? 'ArrowDown' : 'ArrowUp', i % 2 ? 40 : 38);
    await sleep(60);
    await browser.key('keyUp', i % 2 ? 'ArrowDown' : 'ArrowUp', i % 2 ? 'ArrowDown' : 'ArrowUp', i % 2 ? 40 : 38);
    await sleep(700);
    const shows = await browser.evaluate('window.shows');
    if (shows.length > 1) slides.push(shows[shows.length - 1] - shows[0]);
  }
  const delays = await browser.evaluate('window.delays');
  const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return `median ${s[Math.floor(s.length / 2)].toFixed(2)} ms, max ${s[s.length - 1].toFixed(2)} ms`;
  };
  console.log(`key to canvas (${delays.length} presses): picture handed over ${stats(delays.map((d) => d[0]))}; ` +
              `next frame ${stats(delays.map((d) => d[1]))}`);
  // A slide is 56 steps of a 5 ms pause and the tone driver's port accesses: 313 ms of machine time.
  console.log(`a slide from its first picture to its last: ${stats(slides)}`);
} finally {
  await browser.close();
  server.close();
  removeDir(work);
}
