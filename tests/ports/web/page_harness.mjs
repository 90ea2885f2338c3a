// Helpers of the page's tests: a static server for build-web/ on 127.0.0.1, headless
// Chromium as Debian ships it, and PNG files read into RGB pixels.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const SKIP = 77;

// The Chromium on PATH, or null.
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// Serves the folder on 127.0.0.1, on the port given or an unused one; resolves to
// { url, port, close } (close also ends the connections kept open, so that nothing
// is served after it).
export function serve(folder, port = 0) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, port: server.address().port,
                close: () => { server.close(); server.closeAllConnections(); } });
    });
  });
}

// The switches every run of Chromium gets: headless, quiet, a profile of its own.
export function chromiumArgs(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--force-device-scale-factor=1', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Removes a folder a browser used; what its last processes still write is not an error.
export function removeDir(dir) {
  try {
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch { /* left for the system's temporary folder cleaning */ }
}

// Runs Chromium to its end; resolves to { status, stdout, stderr }.
export function runChromium(chromium, args, timeoutMs) {
  return new Promise((resolve) => {
    const child = spawn(chromium, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '', stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
}

// A PNG file (or its bytes) as { width, height, rgb: Uint32Array of 0xRRGGBB }
// (8-bit RGB or RGBA, not interlaced).
export function readPng(file) {
  const data = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${file}: not 8-bit RGB(A)`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 255;
    }
  }
  const rgb = new Uint32Array(width * height);
  for (let i = 0; i < width * height; ++i)
    rgb[i] = (rows[i * channels] << 16) | (rows[i * channels + 1] << 8) | rows[i * channels + 2];
  return { width, height, rgb };
}

// How many pixels of the screen differ from the reference when shown at `scale`
// (each screen pixel a scale x scale square) with its top left corner at (left, top).
export function differences(shot, reference, scale = 1, left = 0, top = 0) {
  if (left + reference.width * scale > shot.width || top + reference.height * scale > shot.height)
    return reference.width * reference.height * scale * scale;
  let n = 0;
  for (let y = 0; y < reference.height * scale; ++y)
    for (let x = 0; x < reference.width * scale; ++x)
      if (shot.rgb[(top + y) * shot.width + left + x] !== reference.rgb[Math.floor(y / scale) * reference.width + Math.floor(x / scale)]) ++n;
  return n;
}

// The fewest differences over the places the page may have put the screen (it
// centres the screen in the window above the player's note).
export function bestDifferences(shot, reference, scale) {
  let best = Infinity;
  for (let top = 0; top <= Math.min(64, shot.height - reference.height * scale); ++top)
    for (let left = 0; left <= Math.min(64, shot.width - reference.width * scale); ++left) {
      // A quick look at the first row before the whole picture.
      let row = 0;
      for (let x = 0; x < reference.width * scale && row === 0; x += scale)
        if (shot.rgb[top * shot.width + left + x] !== reference.rgb[x / scale]) row = 1;
      if (row === 0) best = Math.min(best, differences(shot, reference, scale, left, top));
    }
  return best === Infinity ? differences(shot, reference, scale) : best;
}

// Chromium driven through the DevTools protocol on a pipe (--remote-debugging-pipe):
// one page, commands awaited by their answers.
export class Browser {
  static async launch(chromium, profile, extraArgs = []) {
    const child = spawn(chromium, [...chromiumArgs(profile), '--remote-debugging-pipe', ...extraArgs, 'about:blank'],
                        { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child);
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    browser.session = sessionId;
    await browser.page('Page.enable');
    await browser.page('Runtime.enable');
    return browser;
  }

  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.waiting = new Map();
    this.stderr = '';
    let buffered = '';
    child.stdio[2].on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    child.stdio[4].on('data', (d) => {
      buffered += d;
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        const answer = this.waiting.get(message.id);
        if (answer) {
          this.waiting.delete(message.id);
          if (message.error) answer.reject(new Error(`${answer.method}: ${message.error.message}`));
          else answer.resolve(message.result);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // A command to the page.
  page(method, params = {}) { return this.send(method, params, this.session); }

  // The value of a JavaScript expression in the page (awaited if it is a promise).
  async evaluate(expression) {
    const r = await this.page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Waits until the expression is true; throws after timeoutMs. An expression that
  // throws counts as not yet true: while the page loads, document.body and the
  // page's own objects may not be there.
  async until(expression, timeoutMs, what = expression) {
    const end = Date.now() + timeoutMs;
    let lastError = null;
    while (Date.now() < end) {
      try {
        if (await this.evaluate(expression)) return;
        lastError = null;
      } catch (error) {
        lastError = error;
      }
      await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error(`timed out waiting for ${what}${lastError ? ` (${lastError.message})` : ''}`);
  }

  // A key press or release as a keyboard would send it.
  key(type, code, key, keyCode, modifiers = 0) {
    return this.page('Input.dispatchKeyEvent', { type, code, key, windowsVirtualKeyCode: keyCode, modifiers,
                                                 text: type === 'keyDown' && key.length === 1 ? key : undefined });
  }
  async tap(code, key, keyCode, heldMs = 60) {
    await this.key('keyDown', code, key, keyCode);
    await new Promise((r) => setTimeout(r, heldMs));
    await this.key('keyUp', code, key, keyCode);
  }

  // The page's viewport as a device's: CSS pixels, device pixels per CSS pixel, and
  // touch (a phone's screen: touch events, coarse pointer) or a mouse.
  async emulate(width, height, dpr, touch) {
    await this.page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile: touch });
    await this.page('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
  }

  // Fingers: type touchStart, touchMove or touchEnd with the points still on the
  // screen ({ x, y, id } in CSS pixels; touchEnd lists those that stay).
  touch(type, touchPoints) { return this.page('Input.dispatchTouchEvent', { type, touchPoints }); }

  // The centre of the element the selector finds, in CSS pixels.
  async centre(selector) {
    return this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
                                   return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  }

  // A finger on the element for heldMs.
  async tapOn(selector, heldMs = 80, id = 1) {
    const at = await this.centre(selector);
    await this.touch('touchStart', [{ ...at, id }]);
    await new Promise((r) => setTimeout(r, heldMs));
    await this.touch('touchEnd', []);
  }

  // The window as the player sees it, as readPng gives it (device pixels).
  async screenshot() {
    const { data } = await this.page('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // The page's 640x480 screen as its canvas holds it, a PNG file's bytes. The canvas
  // draws through an OffscreenCanvas, which the page reads (zemkPage.screenImage).
  async canvasPng() {
    const url = await this.evaluate(`(async () => {
      const copy = new OffscreenCanvas(640, 480);
      copy.getContext('2d').putImageData(zemkPage.screenImage(), 0, 0);
      const png = await copy.convertToBlob({ type: 'image/png' });
      return new Promise((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.readAsDataURL(png);
      });
    })()`);
    return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  }

  // The same, as readPng gives it.
  async canvas() { return readPng(await this.canvasPng()); }

  // Asks Chromium to quit and waits until it has; kills it if it will not.
  async close() {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
  }
}
