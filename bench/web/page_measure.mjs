// Measures the page in headless Chromium against floor pages in the same browser
// build: a blank page, a page that writes its whole 640x480 canvas at 60 frames a
// second, and that page sounding a tone besides. The CPU of every Chromium process
// (grouped by process type) over windows of the title with its tune, the credits, the
// field standing still, and the tank sliding with an arrow held and with taps; and the
// delay from the key that starts the game to its first picture, and from a key in the
// field to the canvas.
// Each repetition starts a fresh browser for ZEMK and one for the floors.
// Where the windows are placed: the title's from 1 s after the key that starts it;
// a still screen's once the page's audio output has come to rest (a second after
// the last sound) and 3 s more have passed: about 2.5 s after the output rests the
// browser itself redraws for a second (its tab's audio indicator going off, in the
// browser process), once after every sound, whatever the page does. The credits are
// measured twice: from 1 s after the output rests, which takes that in, and in the
// window after. The sliding windows start with the first key.
// Usage: node bench/web/page_measure.mjs [BUILD_WEB_DIR] [REPETITIONS] [SECONDS]
import fs from 'node:fs';
import path from 'node:path';
import { Browser, findChromium, removeDir, serve, tempDir } from '../../tests/ports/web/page_harness.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const repetitions = Number(process.argv[3] || 3);
const seconds = Number(process.argv[4] || 10);
const chromium = findChromium();
if (!chromium) { console.log('chromium is not installed'); process.exit(1); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ticks = 100;  // USER_HZ

// A key script takes the tank of this time of day's level 1 field along a free path
// to the top row, which level 1 keeps free of bombs: there the player's keys take
// over and slide the tank back and forth.
const clock = '21:47:05.12';
const toTopRow = ['500 tap Space', '2000 tap Space', '3000 tap 1', '3500 tap Enter', '4500 tap Space', '5000 tap Up',
                  '5500 tap Up', '6000 tap Left', '6500 tap Up', '7000 tap Up', '7500 tap Up', '8000 tap Up'].join('\n');
const keyCodes = { ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37, ArrowRight: 39, Space: 32, Digit1: 49, Enter: 13 };
const keyNames = { Space: ' ', Digit1: '1' };

// The 60 fps page, also sounding a quiet tone from its first key on: what the browser
// spends on frames and an audible tab together, as a slide or the title has both.
const toneScript = `<script>
addEventListener('keydown', () => {
  const audio = new AudioContext(), tone = audio.createOscillator(), gain = audio.createGain();
  gain.gain.value = 0.05;
  tone.connect(gain).connect(audio.destination);
  tone.start();
}, { once: true });
</script>`;
const floors = {
  'blank.html': '<!DOCTYPE html><html><body style="margin:0;background:#000"></body></html>',
  'canvas60.html': `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="screen" width="640" height="480" style="display:block;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const image = new ImageData(640, 480), words = new Uint32Array(image.data.buffer);
let n = 0;
function frame() {
  words.fill(0xFF000000 | (n++ & 1 ? 0xAA0000 : 0x0000AA));
  context.putImageData(image, 0, 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`,
};
floors['canvas60tone.html'] = floors['canvas60.html'].replace('</body>', `${toneScript}</body>`);
const floorNames = Object.keys(floors).map((file) => file.replace('.html', ''));

// The kind of a Chromium process: browser, renderer, gpu, audio, utility.
function processKind(pid) {
  try {
    const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const type = /--type=([\w-]+)/.exec(cmd);
    if (!type) return 'browser';
    if (type[1] === 'gpu-process') return 'gpu';
    if (type[1] === 'utility') return /audio/i.test(/--utility-sub-type=(\S+)/.exec(cmd)?.[1] || '') ? 'audio' : 'utility';
    return type[1];
  } catch {
    return 'gone';
  }
}
const kinds = ['browser', 'renderer', 'gpu', 'audio', 'utility'];

// CPU seconds of a process and its descendants, by kind (a process that ended is not counted).
function cpuByKind(root) {
  const children = new Map(), cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch { /* gone */ }
  }
  const out = new Map();
  const visit = (p) => {
    out.set(p, { kind: processKind(p), cpu: cpu.get(p) || 0 });
    for (const c of children.get(p) || []) visit(c);
  };
  visit(root);
  return out;
}

// Percent of a core over the window, in all and by kind.
// Also the pictures a second the page counts in window.pictures, where it does.
const pictures = (browser) => browser.evaluate('window.pictures || 0');
async function cpuWindow(browser, s = seconds) {
  const before = cpuByKind(browser.child.pid), t0 = Date.now(), shown = await pictures(browser);
  await sleep(s * 1000);
  const after = cpuByKind(browser.child.pid), wall = (Date.now() - t0) / 1000;
  const used = { all: 0, pictures: ((await pictures(browser)) - shown) / wall };
  for (const k of kinds) used[k] = 0;
  for (const [pid, p] of after) {
    const share = (100 * (p.cpu - (before.get(pid)?.cpu || 0))) / wall;
    used.all += share;
    if (p.kind in used) used[p.kind] += share;
  }
  return used;
}

const press = (browser, code, autoRepeat = false) =>
  browser.page('Input.dispatchKeyEvent', { type: 'keyDown', code, key: keyNames[code] || code,
                                           windowsVirtualKeyCode: keyCodes[code], autoRepeat,
                                           text: keyNames[code] });
const release = (browser, code) =>
  browser.page('Input.dispatchKeyEvent', { type: 'keyUp', code, key: keyNames[code] || code, windowsVirtualKeyCode: keyCodes[code] });
const tap = async (browser, code) => { await press(browser, code); await sleep(60); await release(browser, code); };

// An arrow held for ms, repeating as a PC keyboard does (after 500 ms, then every 100 ms).
async function hold(browser, code, ms) {
  await press(browser, code);
  for (let t = 500; t < ms; t += 100) {
    await sleep(t === 500 ? 500 : 100);
    await press(browser, code, true);
  }
  await sleep(ms % 100 || 100);
  await release(browser, code);
}

// Until the page's audio output rests (or there is none), then ms more.
async function atRest(browser, ms = 3000) {
  await browser.until("zemkPage.soundState() !== 'running'", 15000, 'the audio output to rest');
  await sleep(ms);
}

// Records, from the next key down, when the next picture reaches the canvas and the frame after.
const watchKeyToPicture = `window.keyToPicture = null;
  window.addEventListener('keydown', (e) => {
    const t0 = e.timeStamp, show = zemkPage.show;
    zemkPage.show = function (...args) {
      show.apply(this, args);
      zemkPage.show = show;
      const shown = performance.now() - t0;
      requestAnimationFrame(() => { window.keyToPicture = [shown, performance.now() - t0]; });
    };
  }, { capture: true, once: true }); 1`;

async function measureZemk(server, work, rep) {
  const browser = await Browser.launch(chromium, path.join(work, `zemk${rep}`), ['--window-size=800,600']);
  const r = {};
  try {
    await browser.page('Page.navigate', { url: `${server.url}index.html` });
    await browser.until("document.body.dataset.state === 'waiting'", 20000);
    await sleep(2000);
    r.waiting = await cpuWindow(browser);
    await browser.evaluate(watchKeyToPicture);
    await tap(browser, 'Space');
    await browser.until('window.keyToPicture', 5000, 'the first picture');
    r.firstKey = await browser.evaluate('window.keyToPicture');
    await sleep(1000);
    r.title = await cpuWindow(browser);
    await tap(browser, 'Space');
    await atRest(browser, 1000);
    r.creditsAtRest = await cpuWindow(browser);
    r.credits = await cpuWindow(browser);
    await tap(browser, 'Space');
    await atRest(browser);
    r.skill = await cpuWindow(browser);
  } finally {
    await browser.close();
  }
  return r;
}

async function measureField(server, work, rep, r) {
  const browser = await Browser.launch(chromium, path.join(work, `field${rep}`), ['--window-size=800,600']);
  try {
    await browser.page('Page.navigate', { url: `${server.url}index.html?clock=${clock}&keys=${encodeURIComponent(toTopRow)}` });
    await browser.until("document.body.dataset.state === 'running'", 20000);
    await sleep(8500);
    await atRest(browser);
    r.field = await cpuWindow(browser);
    // Left and right along the top row: Right stops at the edge, so the tank drifts
    // right and never reaches the exit on the left.
    await browser.evaluate(`window.pictures = 0; { const show = zemkPage.show;
      zemkPage.show = function (...args) { show.apply(this, args); ++window.pictures; }; } 1`);
    let busy = true;
    const held = cpuWindow(browser).then((u) => { busy = false; return u; });
    for (let left = true; busy; left = !left) await hold(browser, left ? 'ArrowLeft' : 'ArrowRight', 1500);
    r.held = await held;
    await atRest(browser);
    await browser.evaluate(`window.shows = []; { const show = zemkPage.show;
      zemkPage.show = function (...args) { show.apply(this, args); window.shows.push(performance.now()); }; } 1`);
    busy = true;
    r.slides = [];
    r.keyToCanvas = [];
    const tapped = cpuWindow(browser).then((u) => { busy = false; return u; });
    for (let left = true; busy; left = !left) {
      await browser.evaluate('window.shows = []; ' + watchKeyToPicture);
      await tap(browser, left ? 'ArrowLeft' : 'ArrowRight');
      await sleep(500);
      const shows = await browser.evaluate('window.shows');
      if (shows.length > 1) r.slides.push(shows[shows.length - 1] - shows[0]);
      const delay = await browser.evaluate('window.keyToPicture');
      if (delay) r.keyToCanvas.push(delay);
    }
    r.tapped = await tapped;
  } finally {
    await browser.close();
  }
  return r;
}

async function measureFloors(server, work, rep) {
  const browser = await Browser.launch(chromium, path.join(work, `floor${rep}`), ['--window-size=800,600']);
  const r = {};
  try {
    for (const name of floorNames) {
      await browser.page('Page.navigate', { url: `${server.url}${name}.html` });
      if (name === 'canvas60tone') await sleep(500), await tap(browser, 'Space');  // once its script listens
      await sleep(2000);
      r[name] = await cpuWindow(browser);
    }
  } finally {
    await browser.close();
  }
  return r;
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const range = (xs) => `${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)}`;
const byKind = (runs) => kinds.map((k) => `${k} ${median(runs.map((u) => u[k])).toFixed(1)}`).join(', ');

const work = tempDir('zemk-measure-');
for (const [name, text] of Object.entries(floors)) fs.writeFileSync(path.join(work, name), text);
const server = await serve(webDir);
const floorServer = await serve(work);
try {
  const zemk = [], floor = [];
  for (let rep = 0; rep < repetitions; ++rep) {
    zemk.push(await measureField(server, work, rep, await measureZemk(server, work, rep)));
    floor.push(await measureFloors(floorServer, work, rep));
  }
  const rows = [
    ['waiting for the first key', 'waiting', 'blank', 1.5],
    ['title with its tune', 'title', 'canvas60', 0.4],
    ['credits, from 1 s after the sound rests', 'creditsAtRest', 'blank', 1.5],
    ['credits, the window after', 'credits', 'blank', 1.5],
    ['skill screen', 'skill', 'blank', 1.5],
    ['field, tank standing', 'field', 'blank', 1.5],
    ['sliding, arrow held', 'held', 'canvas60', 0.5],
    ['sliding, arrow tapped', 'tapped', 'canvas60', 0.5],
  ];
  console.log(`${repetitions} runs of ${seconds} s a state; % of a core, median (range) over the runs, all Chromium processes`);
  console.log('| state | ZEMK | floor page | ratio | goal |');
  console.log('| --- | --- | --- | --- | --- |');
  for (const [label, state, against, goal] of rows) {
    const z = zemk.map((r) => r[state].all), f = floor.map((r) => r[against].all);
    const ratio = median(z) / median(f);
    console.log(`| ${label} | ${median(z).toFixed(2)} % (${range(z)}) | ${median(f).toFixed(2)} % (${against}) | ` +
                `${ratio.toFixed(2)} x | ${ratio <= goal ? 'met' : 'MISSED'} (<= ${goal} x) |`);
  }
  console.log('By process kind (median % of a core):');
  for (const [label, state] of rows) console.log(`  ${label}: ${byKind(zemk.map((r) => r[state]))}`);
  for (const name of floorNames) console.log(`  floor ${name}: ${byKind(floor.map((r) => r[name]))}`);
  const tone = median(floor.map((r) => r.canvas60tone.all));
  console.log(`beside the 60 fps page that also sounds a tone (${tone.toFixed(2)} %): ` +
              [['title', 'title'], ['sliding held', 'held'], ['sliding tapped', 'tapped']]
                .map(([label, state]) => `${label} ${(median(zemk.map((r) => r[state].all)) / tone).toFixed(2)} x`).join(', '));
  for (const state of ['held', 'tapped'])
    console.log(`pictures a second while sliding, arrow ${state}: ${median(zemk.map((r) => r[state].pictures)).toFixed(1)}`);
  const ms = (xs) => `median ${median(xs).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`;
  const first = zemk.map((r) => r.firstKey);
  console.log(`first key to first picture (${first.length} runs): handed to the canvas ${ms(first.map((d) => d[0]))}; ` +
              `next frame ${ms(first.map((d) => d[1]))} (goal <= 50 ms)`);
  const delays = zemk.flatMap((r) => r.keyToCanvas), slides = zemk.flatMap((r) => r.slides);
  if (delays.length)
    console.log(`arrow key to canvas (${delays.length} taps): handed over ${ms(delays.map((d) => d[0]))}; ` +
                `next frame ${ms(delays.map((d) => d[1]))}`);
  // A slide is 56 steps of a 5 ms pause and the tone driver's port accesses: 313 ms of machine time.
  if (slides.length) console.log(`a slide from its first picture to its last (${slides.length}): ${ms(slides)}`);
} finally {
  server.close();
  floorServer.close();
  removeDir(work);
}
