// What the browser tests stand on: the test folder's packages (npm ci into the
// build folder), tools/serve-web on a free loopback port, a proxy that can cut
// every connection, raw socket requests as a stranger makes them, the
// system's Chromium, the reader's own screens from qwshot, and waits on the
// page's terminal that end as soon as it shows what is expected.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const CHROMIUM = '/usr/bin/chromium';
const WAIT_MS = 15000;

// Why the tests cannot run here, or null. Outside CI a missing tool skips them.
export function missingTool() {
  const onPath = (name) =>
    (process.env.PATH || '').split(':').some((dir) => dir && fs.existsSync(path.join(dir, name)));
  if (!fs.existsSync(CHROMIUM)) return `${CHROMIUM} (apt-get install chromium)`;
  for (const tool of ['node', 'npm']) if (!onPath(tool)) return `${tool} (apt-get install ${tool})`;
  return null;
}

// puppeteer-core from tests/web/package-lock.json, installed under the build
// folder; again only when the lock file changes.
export function loadPuppeteer(buildDir) {
  const dir = path.join(buildDir, 'web-test');
  const lock = path.join(SOURCE_DIR, 'tests', 'web', 'package-lock.json');
  const installedLock = path.join(dir, 'package-lock.json');
  const same = fs.existsSync(installedLock) && fs.readFileSync(installedLock).equals(fs.readFileSync(lock));
  if (!same || !fs.existsSync(path.join(dir, 'node_modules', 'puppeteer-core'))) {
    fs.mkdirSync(dir, { recursive: true });
    fs.copyFileSync(path.join(SOURCE_DIR, 'tests', 'web', 'package.json'), path.join(dir, 'package.json'));
    fs.copyFileSync(lock, installedLock);
    execFileSync('npm', ['ci', '--ignore-scripts', '--no-audit', '--no-fund', '--loglevel=error'], {
      cwd: dir,
      stdio: ['ignore', 'inherit', 'inherit'],
    });
  }
  return createRequire(path.join(dir, 'package.json'))('puppeteer-core');
}

export function scratchDir(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `qw-web-${what}-`));
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A promise with a deadline: it rejects, naming what it waited for, when
// the promise has not settled within ms.
export function within(what, promise, ms = WAIT_MS) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`gave up after ${ms} ms waiting for ${what}`)), ms);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

export async function until(what, check, ms = WAIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));  // a poll of the server's or system's state
  }
}

// tools/serve-web on a free port with these options (or options made for
// the port), run from an empty folder of its own (where a file written by a
// reader would show).
export async function startServer(buildDir, readers, options = []) {
  const port = await freePort();
  if (typeof options === 'function') options = options(port);
  const cwd = scratchDir('server');
  const child = spawn(path.join(SOURCE_DIR, 'tools', 'serve-web'), [...options, String(port)], {
    cwd,
    env: { ...process.env, QW_BUILD: buildDir, QW_READERS: String(readers) },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  let exited = false;
  child.once('exit', () => (exited = true));
  const url = `http://127.0.0.1:${port}/`;
  await until('the server to answer', async () => {
    if (exited) throw new Error('tools/serve-web ended before it served');
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  }, 120000);  // the first start runs npm ci
  return {
    url,
    port,
    cwd,
    pid: child.pid,
    // The server's resident memory in bytes.
    memory() {
      const status = fs.readFileSync(`/proc/${child.pid}/status`, 'utf8');
      return Number(status.match(/VmRSS:\s+(\d+)/)[1]) * 1024;
    },
    // The readers running under it now, by process id.
    readers() {
      return fs
        .readdirSync('/proc')
        .filter((entry) => /^\d+$/.test(entry))
        .filter((entry) => {
          try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            return stat.includes('(quillwire)') && Number(fields[1]) === child.pid && fields[0] !== 'Z';
          } catch {
            return false;
          }
        })
        .map(Number);
    },
    untilReaders(count) {
      return until(`${count} readers under the server`, () => this.readers().length === count);
    },
    stop() {
      if (!exited) child.kill('SIGTERM');
      return until('the server to end', () => exited);
    },
  };
}

// A loopback proxy in front of a server, as a reverse proxy or a network
// would be: cut() drops every connection through it (no closing handshake),
// while refusing it drops each new one at once, and while it is a black hole
// its connections stay open and nothing passes, until it is not, when what
// was held goes on in order (as a network's retransmissions would bring it).
// Its connections to the target come from the address `from`.
export async function startProxy({ from = '127.0.0.1' } = {}) {
  const pairs = new Set();
  const held = [];
  const proxy = { target: 0, refusing: false, connections: 0, hole: false };
  const pass = (to, chunk) => (proxy.hole ? held.push([to, chunk]) : to.write(chunk));
  const server = net.createServer((client) => {
    if (proxy.refusing || !proxy.target) return client.destroy();
    ++proxy.connections;
    const upstream = net.connect({ port: proxy.target, host: '127.0.0.1', localAddress: from });
    const pair = [client, upstream];
    pairs.add(pair);
    const drop = () => {
      client.destroy();
      upstream.destroy();
      pairs.delete(pair);
    };
    client.on('error', drop).on('close', drop);
    upstream.on('error', drop).on('close', drop);
    client.on('data', (chunk) => pass(upstream, chunk));
    upstream.on('data', (chunk) => pass(client, chunk));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  proxy.port = server.address().port;
  proxy.url = `http://127.0.0.1:${proxy.port}/`;
  proxy.blackHole = (on) => {
    proxy.hole = on;
    if (on) return;
    for (const [to, chunk] of held.splice(0)) if (!to.destroyed) to.write(chunk);
  };
  proxy.cut = () => {
    for (const [client, upstream] of pairs) {
      client.resetAndDestroy();
      upstream.resetAndDestroy();
    }
    pairs.clear();
  };
  proxy.close = () => {
    proxy.cut();
    return new Promise((resolve) => server.close(resolve));
  };
  return proxy;
}

// A WebSocket handshake sent by hand, with whatever Host and Origin a
// stranger puts in it: the HTTP status, and the socket when it is 101.
export function rawUpgrade(port, { host = `127.0.0.1:${port}`, origin = `http://127.0.0.1:${port}`, from } = {}) {
  return within(`the answer to a handshake on port ${port}`, new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port,
      localAddress: from,
      path: '/',
      headers: {
        Host: host,
        Origin: origin,
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64'),
      },
    });
    request.on('upgrade', (response, socket, head) => {
      if (head.length) socket.unshift(head);  // the server's first frames, read with the answer
      resolve({ status: response.statusCode, socket });
    });
    request.on('response', (response) => {
      response.resume();
      resolve({ status: response.statusCode, socket: null });
    });
    request.on('error', reject);
    request.end();
  }));
}

// A frame as a client sends it: masked, with this opcode (1 text, 2 binary).
export function clientFrame(opcode, payload) {
  const body = Buffer.from(payload);
  const length = body.length < 126 ? [body.length] : [126, body.length >> 8, body.length & 0xff];
  const mask = crypto.randomBytes(4);
  const masked = body.map((byte, i) => byte ^ mask[i % 4]);
  return Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | length[0], ...length.slice(1)]), mask, masked]);
}

// The server's frames on a socket, one at a time: { opcode, payload }, or
// null once the socket has closed.
export function serverFrames(socket) {
  let buffer = Buffer.alloc(0);
  let ended = false;
  const frames = [];
  const waiting = [];
  const hand = () => {
    while (waiting.length && (frames.length || ended)) waiting.shift()(frames.shift() || null);
  };
  socket.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      let length = buffer.length >= 2 ? buffer[1] & 0x7f : -1;
      let at = 2;
      if (length === 126) [length, at] = buffer.length >= 4 ? [buffer.readUInt16BE(2), 4] : [-1, 0];
      else if (length === 127) [length, at] = buffer.length >= 10 ? [Number(buffer.readBigUInt64BE(2)), 10] : [-1, 0];
      if (length < 0 || buffer.length < at + length) break;
      frames.push({ opcode: buffer[0] & 0x0f, payload: buffer.subarray(at, at + length) });
      buffer = buffer.subarray(at + length);
    }
    hand();
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    ended = true;
    hand();
  });
  return {
    next(what, ms = WAIT_MS) {
      return within(what, new Promise((resolve) => {
        waiting.push(resolve);
        hand();
      }), ms);
    },
  };
}

// A visitor by hand: the handshake, then the seat asked for ("new" or
// "resume SECRET"). The answer: the seat's secret, or the close code.
export async function rawVisit(port, words = 'new', options = {}) {
  const { status, socket } = await rawUpgrade(port, options);
  if (status !== 101) return { status, socket: null };
  const frames = serverFrames(socket);
  socket.write(clientFrame(1, words));
  for (;;) {
    const frame = await frames.next(`the answer to "${words.split(' ')[0]}"`);
    if (!frame) return { status, socket, closed: 1006 };
    if (frame.opcode === 8) return { status, socket, frames, closed: frame.payload.readUInt16BE(0) };
    if (frame.opcode === 1) {
      const [say, secret] = frame.payload.toString().split(' ');
      if (say === 'seat') return { status, socket, frames, secret };
    }
  }
}

// How a socket the server holds open ends: resolves on its close.
export function closed(socket, what = 'the server to close a socket', ms = WAIT_MS) {
  return within(what, new Promise((resolve) => {
    if (socket.destroyed) return resolve();
    socket.on('error', () => {});
    socket.once('close', resolve);
    socket.resume();  // what the server sends is read, so its end is seen
  }), ms);
}

export async function launchBrowser(puppeteer) {
  const profile = scratchDir('profile');
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args,
    protocolTimeout: 60000,  // any one call to the browser
  });
  browser.process().once('exit', () => fs.rmSync(profile, { recursive: true, force: true, maxRetries: 3 }));
  return browser;
}

// The screen the reader waits on after these key bursts (DOS key bytes, as
// qwshot takes them): rows of text and rows of attribute bytes.
// An F2 among them saves under the typed name, from cwd (by default a folder
// made for the purpose and removed with what it holds).
export function readerScreen(buildDir, bursts, cwd) {
  const dir = scratchDir('screen');
  const out = path.join(dir, 'screen.txt');
  const inside = path.join(dir, 'inside');
  fs.mkdirSync(inside);
  execFileSync(path.join(buildDir, 'tools', 'qwshot'), [out, ...bursts], { cwd: cwd || inside });
  const lines = fs.readFileSync(out, 'utf8').split('\n');
  fs.rmSync(dir, { recursive: true, force: true });
  return {
    rows: lines.slice(0, 25),
    attrs: lines.slice(25, 50).map((line) => Array.from({ length: 80 }, (_, i) => parseInt(line.substr(i * 2, 2), 16))),
  };
}

// The PC palette from its one home, screen/pc_colors.h.
export function pcPalette() {
  const header = fs.readFileSync(path.join(SOURCE_DIR, 'screen', 'pc_colors.h'), 'utf8');
  const body = header.match(/PC_PALETTE\[16\]\s*=\s*\{([^}]*)\}/)[1];
  return body.match(/0x[0-9A-Fa-f]{6}/g).map(Number);
}

// What the page's terminal holds: each row's text, and each cell's colours
// as the page's theme draws them (0xRRGGBB).
export function pageScreen(page) {
  return page.evaluate(() => {
    // An entry of the 256-colour palette's fixed part (the cube, the greys)
    // is one colour everywhere: black and white come as 16 and 231.
    const fixed = (n) => {
      if (n >= 232) return 0x010101 * (8 + 10 * (n - 232));
      const levels = [0, 95, 135, 175, 215, 255];
      const i = n - 16;
      return (levels[Math.floor(i / 36)] << 16) | (levels[Math.floor(i / 6) % 6] << 8) | levels[i % 6];
    };
    const term = window.quillwireTerminal;
    const buffer = term.buffer.active;
    const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
    const theme = term.options.theme;
    const hex = (name) => parseInt(theme[name].slice(1), 16);
    const drawn = (rgb, palette, index, fallback) => {
      if (rgb) return index;
      if (!palette) return hex(fallback);
      if (index > 15) return fixed(index);
      const name = names[index & 7];
      return hex(index > 7 ? `bright${name[0].toUpperCase()}${name.slice(1)}` : name);
    };
    const rows = [];
    const cells = [];
    for (let y = 0; y < term.rows; ++y) {
      const line = buffer.getLine(y);
      rows.push(line ? line.translateToString(false, 0, term.cols) : '');
      const row = [];
      for (let x = 0; x < term.cols; ++x) {
        const cell = line?.getCell(x);
        row.push({
          fg: cell ? drawn(cell.isFgRGB(), cell.isFgPalette(), cell.getFgColor(), 'foreground') : -1,
          bg: cell ? drawn(cell.isBgRGB(), cell.isBgPalette(), cell.getBgColor(), 'background') : -1,
        });
      }
      cells.push(row);
    }
    return { rows, cells };
  });
}

// Waits until the page's terminal shows these rows; on timeout the error
// shows the rows that differ.
export async function untilScreen(page, rows, what) {
  try {
    await page.waitForFunction(
      (want) => {
        const term = window.quillwireTerminal;
        if (!term) return false;
        const buffer = term.buffer.active;
        return want.every((row, y) => buffer.getLine(y)?.translateToString(false, 0, term.cols) === row);
      },
      { timeout: WAIT_MS, polling: 50 },  // not 'raf': a page in the background draws no frames
      rows,
    );
  } catch (error) {
    const got = (await pageScreen(page).catch(() => ({ rows: [] }))).rows;
    const diff = rows
      .map((row, y) => (got[y] === row ? null : `row ${y + 1}\n  want |${row}|\n  got  |${got[y]}|`))
      .filter(Boolean)
      .join('\n');
    throw new Error(`${what}: the page never showed the reader's screen\n${diff}\n(${error.message})`);
  }
}

export async function untilNotice(page, text, ms = WAIT_MS) {
  try {
    await page.waitForFunction(
      (want) => !document.getElementById('notice').hidden && document.getElementById('notice-text').textContent === want,
      { timeout: ms, polling: 50 },
      text,
    );
  } catch (error) {
    const shown = await page.evaluate(() => (document.getElementById('notice').hidden ? 'no notice' : document.getElementById('notice-text').textContent)).catch(() => '?');
    throw new Error(`gave up waiting for the notice "${text}" (shown: ${shown}; ${error.message})`);
  }
}

// A page of the magazine, closed after use(page) however that ends.
export async function withMagazine(browser, url, use) {
  const page = await openMagazine(browser, url);
  try {
    return await use(page);
  } finally {
    await page.close();
  }
}

export async function openMagazine(browser, url, viewport = { width: 1024, height: 720 }) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.setViewport(viewport);
  await within(`the page at ${url} to load`, page.goto(url, { timeout: WAIT_MS }), WAIT_MS + 1000);
  // The terminal is made once its library and font have loaded; polled, not on
  // frames, which a page in the background does not draw.
  await within(`the page's terminal at ${url}`,
    page.waitForFunction(() => window.quillwireTerminal, { timeout: WAIT_MS, polling: 50 }), WAIT_MS + 1000);
  return page;
}

// The reader's screen after these key bursts as qwshot draws it: a PNG of
// 640x400, eight by sixteen pixels a cell.
export function readerPicture(buildDir, bursts) {
  const dir = scratchDir('picture');
  const out = path.join(dir, 'screen.png');
  const inside = path.join(dir, 'inside');
  fs.mkdirSync(inside);
  execFileSync(path.join(buildDir, 'tools', 'qwshot'), [out, ...bursts], { cwd: inside });
  const png = fs.readFileSync(out);
  fs.rmSync(dir, { recursive: true, force: true });
  return png;
}

// The page's screen, as a screenshot in device pixels, against qwshot's
// picture: each glyph pixel must be a square of scale x scale device pixels
// of the picture's colour, its corner at (left, top) device pixels. Both
// PNGs are decoded by the browser itself, in a blank page. The cells that
// differ, as [column, row], from the first.
export async function differingCells(browser, shot, picture, { left, top, scale }) {
  const blank = await browser.newPage();
  try {
    return await blank.evaluate(async (shotBase64, pictureBase64, left, top, scale) => {
      const pixels = async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const page = await pixels(shotBase64);
      const want = await pixels(pictureBase64);
      const at = (image, x, y) => (y * image.width + x) * 4;
      const same = (a, i, b, j) => [0, 1, 2].every((c) => Math.abs(a.data[i + c] - b.data[j + c]) <= 2);
      const differing = [];
      for (let row = 0; row < 25; ++row) {
        for (let col = 0; col < 80; ++col) {
          let ok = true;
          for (let y = 0; y < 16 && ok; ++y) {
            for (let x = 0; x < 8 && ok; ++x) {
              const j = at(want, col * 8 + x, row * 16 + y);
              for (let dy = 0; dy < scale && ok; ++dy)
                for (let dx = 0; dx < scale && ok; ++dx) {
                  const px = left + (col * 8 + x) * scale + dx;
                  const py = top + (row * 16 + y) * scale + dy;
                  ok = px < page.width && py < page.height && same(page, at(page, px, py), want, j);
                }
            }
          }
          if (!ok) differing.push([col, row]);
        }
      }
      return differing;
    }, shot.toString('base64'), picture.toString('base64'), left, top, scale);
  } finally {
    await blank.close();
  }
}
