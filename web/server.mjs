// The magazine's web server: the page's files, held in memory, and one
// `quillwire --web` for each visitor over a WebSocket, with a bound on
// everything a stranger can send or hold: the size of a message, the time a
// silent connection or an idle reader is kept, the seats, the readers and
// the connections without a seat that one address may hold, and the hosts
// and origins that may open a reader.
//
//   node server.mjs --reader PATH [options] [PORT]
// The page's files are read from this file's own folder (tools/serve-web
// makes it); the options are in OPTIONS below and in docs/web/README.md.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { WebSocketServer } from 'ws';

import { CLOSE, MESSAGE_MAX, SAY_NEW, SAY_PING, SAY_PONG, SAY_RESUME, SAY_SEAT } from './protocol.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));

// The only paths served, each with its type; anything else is a 404, and no
// folder is ever listed.
const FILES = {
  '/index.html': 'text/html; charset=utf-8',
  '/quillwire.js': 'text/javascript; charset=utf-8',
  '/quillwire.css': 'text/css; charset=utf-8',
  '/protocol.js': 'text/javascript; charset=utf-8',
  '/pc_theme.js': 'text/javascript; charset=utf-8',
  '/xterm.mjs': 'text/javascript; charset=utf-8',
  '/xterm.css': 'text/css; charset=utf-8',
  '/quillwire-vga.woff2': 'font/woff2',
  '/quillwire-vga.LICENSE': 'text/plain; charset=utf-8',
  '/DejaVuSansMono.ttf': 'font/ttf',
  '/DejaVuSansMono.LICENSE': 'text/plain; charset=utf-8',
};
// The screen's font is one of the two, whichever the build had.
const OPTIONAL = new Set(['/quillwire-vga.woff2', '/quillwire-vga.LICENSE', '/DejaVuSansMono.ttf', '/DejaVuSansMono.LICENSE']);

// Sent with every answer: scripts and styles only from here, the socket only
// back to here, no framing by another site, no referrer, no type guessing.
const SECURITY_HEADERS = {
  'Content-Security-Policy':
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
    "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'X-Frame-Options': 'DENY',
  'Referrer-Policy': 'no-referrer',
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const USAGE = 'usage: server.mjs --reader PATH [--address A] [--readers N] [--per-address N] ' +
  '[--idle SECONDS] [--grace SECONDS] [--host H]... [--origin O]... [--forwarded] [--temporary] [PORT]';

// Each option: its key in the settings, and how its value is read.
const OPTIONS = {
  '--reader': ['reader', text],
  '--address': ['address', text],
  '--readers': ['readers', count(1, 10000)],
  '--per-address': ['perAddress', count(1, 10000)],
  '--idle': ['idle', count(1, 86400)],
  '--grace': ['grace', count(0, 86400)],
  '--host': ['hosts', text, 'list'],
  '--origin': ['origins', text, 'list'],
  '--forwarded': ['forwarded', null],
  '--temporary': ['temporary', null],
};

// Ten seconds to say which seat a connection wants, at most.
const HELLO_MS = 10000;
// A connection that sends no request within this is closed.
const FIRST_REQUEST_MS = 5000;
// Connections from one address that hold no seat yet, past the pages it may
// hold (each may be opening its socket at once): a browser fetches a page's
// files on six.
const WAITING_MORE = 8;
// The page's pings are answered at most this often.
const PONG_EVERY_MS = 500;
// A visitor who broke the rules has this long to take the close frame.
const CLOSE_WAIT_MS = 1000;
// A reader that will not end on SIGTERM within this is killed.
const END_MS = 2000;
// The screen waits while this much is unsent to a slow visitor.
const OUT_HIGH = 256 * 1024;
// Keys past this, unread by a busy reader, are dropped.
const KEYS_MAX = 64 * 1024;

function text(value) {
  if (!value || /[\u0000-\u001f]/.test(value)) throw new Error('needs a value');
  return value;
}

function count(low, high) {
  return (value) => {
    if (!/^\d{1,6}$/.test(value || '') || Number(value) < low || Number(value) > high)
      throw new Error(`needs a number from ${low} to ${high}`);
    return Number(value);
  };
}

function envCount(name, fallback, read) {
  const value = process.env[name];
  if (value === undefined || value === '') return fallback;
  try {
    return read(value);
  } catch (error) {
    throw new Error(`${name} ${error.message}, not '${value}'`);
  }
}

function parseSettings(args) {
  const s = {
    reader: null,
    address: '127.0.0.1',
    port: 8094,
    readers: envCount('QW_READERS', 20, count(1, 10000)),
    perAddress: 8,
    idle: 900,
    grace: 120,
    hosts: [],
    origins: [],
    forwarded: false,
    temporary: false,
  };
  let portSeen = false;
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    const option = OPTIONS[arg];
    if (!option) {
      if (arg.startsWith('-') || portSeen) throw new Error(`unknown argument '${arg}'\n${USAGE}`);
      try {
        s.port = count(1, 65535)(arg.replace(/^0+(?=\d)/, ''));
      } catch (error) {
        throw new Error(`PORT ${error.message}, not '${arg}'`);
      }
      portSeen = true;
      continue;
    }
    const [key, read, list] = option;
    if (!read) {
      s[key] = true;
      continue;
    }
    let value;
    try {
      value = read(args[++i]);
    } catch (error) {
      throw new Error(`${arg} ${error.message}, not '${args[i] ?? ''}'`);
    }
    if (list) s[key].push(value.toLowerCase());
    else s[key] = value;
  }
  if (!s.reader) throw new Error(`--reader is missing\n${USAGE}`);
  // By default only the address served: a page under another name (a
  // rebinding attacker's) is refused.
  const served = s.address.includes(':') ? `[${s.address}]:${s.port}` : `${s.address}:${s.port}`;
  if (s.hosts.length === 0) {
    s.hosts.push(served);
    if (/^(127\.|::1$)/.test(s.address)) s.hosts.push(`localhost:${s.port}`);
  }
  if (s.origins.length === 0) s.origins = s.hosts.map((host) => `http://${host}`);
  return s;
}

// The page's files, compressed once at start; a file replaced under a running
// server does not change what it serves.
function loadFiles() {
  const files = new Map();
  for (const [name, type] of Object.entries(FILES)) {
    const file = path.join(HERE, name.slice(1));
    if (!fs.existsSync(file) && OPTIONAL.has(name)) continue;
    files.set(name, packed(fs.readFileSync(file), type));
  }
  files.set('/favicon.ico', packed(favicon(), 'image/vnd.microsoft.icon'));
  return files;
}

// Each body under its own strong validator: the compressed ones are other
// bytes, so a cache never takes one for another.
function packed(body, type) {
  const tag = createHash('sha256').update(body).digest('base64url').slice(0, 22);
  return {
    type,
    identity: { body, etag: `"${tag}"` },
    br: {
      body: zlib.brotliCompressSync(body, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }),
      etag: `"${tag}-br"`,
    },
    gzip: { body: zlib.gzipSync(body, { level: 9 }), etag: `"${tag}-gzip"` },
  };
}

// The codings served besides identity, best first where the visitor weighs
// them alike.
const CODINGS = ['br', 'gzip'];
const CODING_ALIASES = { 'x-gzip': 'gzip' };
const TOKEN = /^[!#$%&'*+.^_`|~0-9a-z-]+$/;
const WEIGHT = /^q=(0(?:\.\d{0,3})?|1(?:\.0{0,3})?)$/;

// Accept-Encoding as a weight for each coding named ("br;q=0.5, gzip"): an
// entry with a malformed weight, or not a token, is left out.
function codingWeights(header) {
  const weights = new Map();
  for (const entry of header.toLowerCase().split(',')) {
    const [name, ...params] = entry.split(';').map((part) => part.trim());
    if (!TOKEN.test(name)) continue;
    let weight = 1;
    for (const param of params) {
      const q = WEIGHT.exec(param.replace(/\s+/g, ''));
      if (q) weight = Number(q[1]);
      else if (/^q\s*=/.test(param)) weight = NaN;
    }
    if (!Number.isNaN(weight)) weights.set(CODING_ALIASES[name] || name, weight);
  }
  return weights;
}

// The body to send: the most wanted coding the visitor takes (q above 0)
// that is smaller than the file itself, or the file itself, which is sent
// even where identity;q=0 asks otherwise, as nothing else would be taken.
function chooseBody(file, header) {
  const weights = codingWeights(header);
  let best = null;
  let bestWeight = 0;
  for (const coding of CODINGS) {
    const weight = weights.get(coding) ?? weights.get('*') ?? 0;
    if (weight > bestWeight && file[coding].body.length < file.identity.body.length) {
      best = coding;
      bestWeight = weight;
    }
  }
  return best ? { ...file[best], coding: best } : { ...file.identity, coding: null };
}

// If-None-Match: "*", or a list of validators, weak (W/) or strong, any of
// which matches the body by the weak comparison.
function notModified(header, etag) {
  if (header.trim() === '*') return true;
  return (header.match(/(?:W\/)?"[^"]*"/g) || []).some((tag) => tag.replace(/^W\//, '') === etag);
}

// The masthead's blue with a bright cyan Q, 16x16, as an icon file.
const FAVICON_ROWS = [
  '................',
  '................',
  '.....######.....',
  '....##....##....',
  '...##......##...',
  '...##......##...',
  '...##......##...',
  '...##......##...',
  '...##...##.##...',
  '...##....####...',
  '....##....##....',
  '.....########...',
  '............##..',
  '................',
  '................',
  '................',
];

function favicon() {
  const size = 16;
  const pixels = Buffer.alloc(size * size * 4);
  FAVICON_ROWS.forEach((row, y) => {
    for (let x = 0; x < size; ++x) {
      const at = ((size - 1 - y) * size + x) * 4;  // bottom-up, BGRA
      const [b, g, r] = row[x] === '#' ? [0xff, 0xff, 0x55] : [0xaa, 0x00, 0x00];
      pixels.set([b, g, r, 0xff], at);
    }
  });
  const mask = Buffer.alloc(size * 4);  // all shown
  const info = Buffer.alloc(40);
  info.writeUInt32LE(40, 0);
  info.writeInt32LE(size, 4);
  info.writeInt32LE(size * 2, 8);  // the colours and the mask
  info.writeUInt16LE(1, 12);
  info.writeUInt16LE(32, 14);
  info.writeUInt32LE(pixels.length + mask.length, 20);
  const image = Buffer.concat([info, pixels, mask]);
  const head = Buffer.alloc(22);
  head.writeUInt16LE(1, 2);  // an icon
  head.writeUInt16LE(1, 4);  // one image
  head.writeUInt8(size, 6);
  head.writeUInt8(size, 7);
  head.writeUInt16LE(1, 10);
  head.writeUInt16LE(32, 12);
  head.writeUInt32LE(image.length, 14);
  head.writeUInt32LE(22, 18);
  return Buffer.concat([head, image]);
}

function plain(res, status, words, extra = {}) {
  res.writeHead(status, { ...SECURITY_HEADERS, 'Content-Type': 'text/plain; charset=utf-8', ...extra });
  res.end(`${words}\n`);
}

function serveFile(files, settings, req, res) {
  if (!settings.hosts.includes((req.headers.host || '').toLowerCase())) return plain(res, 421, 'Not served here.');
  if (req.method !== 'GET' && req.method !== 'HEAD') return plain(res, 405, 'Only GET.', { Allow: 'GET, HEAD' });
  const name = (req.url || '').split('?')[0];
  const file = files.get(name === '/' ? '/index.html' : name);
  if (!file) return plain(res, 404, 'Not here.');
  const chosen = chooseBody(file, String(req.headers['accept-encoding'] || ''));
  const headers = {
    ...SECURITY_HEADERS,
    'Content-Type': file.type,
    'Cache-Control': 'no-cache',
    ETag: chosen.etag,
    Vary: 'Accept-Encoding',
  };
  if (notModified(String(req.headers['if-none-match'] || ''), chosen.etag)) {
    res.writeHead(304, headers);
    return res.end();
  }
  if (chosen.coding) headers['Content-Encoding'] = chosen.coding;
  headers['Content-Length'] = chosen.body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : chosen.body);
}

// The visitor's address: the peer's, or behind a proxy that says so
// (--forwarded), the last address the proxy added.
function visitorAddress(settings, req) {
  const forwarded = settings.forwarded && req.headers['x-forwarded-for'];
  if (forwarded) return String(forwarded).split(',').pop().trim();
  return req.socket.remoteAddress || '';
}

function refuseUpgrade(socket, status, words) {
  socket.end(`HTTP/1.1 ${status} ${words}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

// A connection closed for breaking the rules: its reader ends at once
// instead of being kept for the grace period.
function breakRules(ws, code) {
  ws.brokeRules = true;
  ws.close(code);
}

// The connections from each address that hold no seat yet (asking for the
// page's files, or not yet past the socket's first words), at most a few.
class Waiting {
  constructor(limit) {
    this.limit = limit;
    this.count = new Map();
  }

  // A connection from this address: the function that lets it go (once,
  // however often it is called), or null past the limit.
  enter(address) {
    const now = this.count.get(address) || 0;
    if (now >= this.limit) return null;
    this.count.set(address, now + 1);
    let held = true;
    return () => {
      if (!held) return;
      held = false;
      const left = this.count.get(address) - 1;
      if (left > 0) this.count.set(address, left);
      else this.count.delete(address);
    };
  }
}

// The seats: one reader per visitor, kept for the grace period while its
// page is away, under the visitor's secret.
class ReadingRoom {
  constructor(settings) {
    this.settings = settings;
    this.readers = new Map();  // secret -> reader
    this.perAddress = new Map();  // address -> readers it holds
    this.stopping = false;
  }

  // The readers an address holds, those kept for a page that was cut off too.
  heldBy(address) {
    return this.perAddress.get(address) || 0;
  }

  hold(reader, address) {
    if (reader.address !== null) this.release(reader);
    reader.address = address;
    this.perAddress.set(address, this.heldBy(address) + 1);
  }

  release(reader) {
    const left = this.heldBy(reader.address) - 1;
    if (left > 0) this.perAddress.set(reader.address, left);
    else this.perAddress.delete(reader.address);
    reader.address = null;
  }

  // A page asked for a seat: a new reader, or its own reader back.
  // A visitor coming back to their own reader is never refused for the
  // readers their address holds; the reader is theirs, wherever they are now.
  seat(ws, words, address) {
    if (this.stopping) return ws.close(CLOSE.shutdown);
    if (words === SAY_NEW) return this.startReader(ws, address);
    const [say, secret, extra] = words.split(' ');
    if (say !== SAY_RESUME || !secret || extra !== undefined) return breakRules(ws, 1008);
    const reader = this.readers.get(secret);
    if (!reader) return ws.close(CLOSE.ended);
    if (reader.address !== address) this.hold(reader, address);
    this.attach(reader, ws);
    reader.child.kill('SIGWINCH');  // the reader paints its whole screen again
  }

  startReader(ws, address) {
    if (this.heldBy(address) >= this.settings.perAddress) return ws.close(CLOSE.crowded);
    if (this.readers.size >= this.settings.readers) return ws.close(CLOSE.full);
    const secret = randomBytes(24).toString('base64url');
    const child = spawn(this.settings.reader, ['--web'], { stdio: ['pipe', 'pipe', 'ignore'] });
    const reader = { secret, child, ws: null, address: null, lastKey: Date.now(), graceTimer: null, reason: null };
    this.readers.set(secret, reader);
    this.hold(reader, address);
    child.stdin.on('error', () => {});  // a reader gone: its exit says the rest
    child.stdout.on('data', (chunk) => this.screen(reader, chunk));
    child.on('error', () => this.ended(reader, CLOSE.failed));
    child.on('exit', (code) => this.ended(reader, code === 0 ? CLOSE.closed : CLOSE.failed));
    this.attach(reader, ws);
  }

  attach(reader, ws) {
    clearTimeout(reader.graceTimer);
    reader.graceTimer = null;
    const old = reader.ws;
    reader.ws = ws;
    reader.lastKey = Date.now();
    ws.reader = reader;
    if (old) old.terminate();  // a connection the visitor left behind
    ws.send(`${SAY_SEAT} ${reader.secret} ${this.settings.grace}`);
  }

  // The reader's output goes to its page; while the page is away it is
  // dropped, since the page gets the whole screen when it comes back.
  screen(reader, chunk) {
    const ws = reader.ws;
    if (!ws || ws.readyState !== ws.OPEN) return;
    ws.send(chunk, () => {
      if (reader.child.stdout.isPaused() && (reader.ws !== ws || ws.bufferedAmount < OUT_HIGH / 2))
        reader.child.stdout.resume();
    });
    if (ws.bufferedAmount > OUT_HIGH) reader.child.stdout.pause();
  }

  keys(ws, data) {
    const reader = ws.reader;
    if (!reader || reader.ws !== ws) return;
    reader.lastKey = Date.now();
    if (reader.child.stdin.writableLength < KEYS_MAX) reader.child.stdin.write(data);
  }

  // The page's connection closed: a page that said goodbye (closed,
  // reloaded) ends its reader now, and so does one the server closed for
  // breaking the rules; one that was cut off has the grace period.
  detach(ws, code) {
    const reader = ws.reader;
    if (!reader || reader.ws !== ws) return;
    reader.ws = null;
    if (!this.readers.has(reader.secret)) return;  // the reader ended first
    reader.child.stdout.resume();
    const goodbye = code === 1000 || code === 1001;
    if (goodbye || ws.brokeRules || this.settings.grace === 0) return this.end(reader, CLOSE.ended);
    reader.graceTimer = setTimeout(() => this.end(reader, CLOSE.ended), this.settings.grace * 1000);
  }

  end(reader, reason) {
    if (reader.reason) return;
    reader.reason = reason;
    reader.child.kill('SIGTERM');
    const hard = setTimeout(() => reader.child.kill('SIGKILL'), END_MS);
    reader.child.once('exit', () => clearTimeout(hard));
  }

  ended(reader, reason) {
    if (!this.readers.has(reader.secret)) return;
    this.readers.delete(reader.secret);
    this.release(reader);
    clearTimeout(reader.graceTimer);
    if (reader.ws && reader.ws.readyState === reader.ws.OPEN) reader.ws.close(reader.reason || reason);
    if (this.readers.size === 0) this.onEmpty?.();
  }

  // Readers whose visitor has sent no key for the idle time.
  sweepIdle(now) {
    for (const reader of this.readers.values())
      if (now - reader.lastKey > this.settings.idle * 1000) this.end(reader, CLOSE.idle);
  }

  stopAll(done) {
    this.stopping = true;
    if (this.readers.size === 0) return done();
    this.onEmpty = done;
    for (const reader of this.readers.values()) this.end(reader, CLOSE.shutdown);
  }
}

function startServer(settings, files) {
  const room = new ReadingRoom(settings);
  const server = http.createServer((req, res) => serveFile(files, settings, req, res));
  server.headersTimeout = 10000;
  server.requestTimeout = 20000;
  const wss = new WebSocketServer({ noServer: true, maxPayload: MESSAGE_MAX, perMessageDeflate: false });

  // Every connection must ask for something soon; one that sends nothing is
  // closed. Without a proxy in front, the connections that hold no seat are
  // counted by address from the start; behind one, from the socket's upgrade,
  // where the visitor's address is known.
  const waiting = new Waiting(settings.perAddress + WAITING_MORE);
  const passes = new WeakMap();  // socket -> its release from the waiting
  const quiet = new WeakMap();  // socket -> its first request's deadline
  server.on('connection', (socket) => {
    socket.on('error', () => {});
    quiet.set(socket, setTimeout(() => socket.destroy(), FIRST_REQUEST_MS));
    socket.once('close', () => heard(socket));
    if (settings.forwarded) return;
    const release = waiting.enter(socket.remoteAddress || '');
    if (!release) return socket.destroy();
    passes.set(socket, release);
    socket.once('close', release);
  });
  const heard = (socket) => clearTimeout(quiet.get(socket));
  server.on('request', (req) => heard(req.socket));

  server.on('upgrade', (req, socket, head) => {
    heard(socket);
    const host = String(req.headers.host || '').toLowerCase();
    const origin = String(req.headers.origin || '').toLowerCase();
    if (!settings.hosts.includes(host) || !settings.origins.includes(origin))
      return refuseUpgrade(socket, 403, 'Forbidden');
    const address = visitorAddress(settings, req);
    let release = passes.get(socket);
    if (!release) {
      release = waiting.enter(address);
      if (!release) return refuseUpgrade(socket, 429, 'Too Many Requests');
      socket.once('close', release);
    }
    wss.handleUpgrade(req, socket, head, (ws) => visit(ws, address, release));
  });

  function visit(ws, address, release) {
    ws.alive = true;
    ws.lastPong = 0;
    // A message too large and the like: the close frame is sent, and the
    // connection is not kept waiting for an answer to it.
    ws.on('error', () => {
      ws.brokeRules = true;
      setTimeout(() => ws.terminate(), CLOSE_WAIT_MS).unref();
    });
    if (room.stopping) return ws.close(CLOSE.shutdown);
    ws.on('pong', () => (ws.alive = true));
    const hello = setTimeout(() => ws.terminate(), Math.min(HELLO_MS, settings.idle * 1000));
    ws.on('message', (data, isBinary) => {
      if (isBinary) return room.keys(ws, data);
      const words = data.toString('utf8');
      if (words === SAY_PING) return answerPing(ws);
      if (ws.reader) return breakRules(ws, 1008);  // one seat per connection
      clearTimeout(hello);
      release();  // seated, or told why not
      room.seat(ws, words, address);
    });
    ws.on('close', (code) => {
      clearTimeout(hello);
      room.detach(ws, code);
    });
  }

  // The page watches its link by these answers; a flood of pings gets one
  // answer for each PONG_EVERY_MS, and none while the visitor reads nothing.
  function answerPing(ws) {
    const now = Date.now();
    if (now - ws.lastPong < PONG_EVERY_MS || ws.bufferedAmount > OUT_HIGH) return;
    ws.lastPong = now;
    ws.send(SAY_PONG);
  }

  // A connection that answers no ping by the next is gone: its reader waits
  // out the grace period. Idle readers end on the same beat.
  const beatMs = Math.min(30000, (settings.idle * 1000) / 2);
  const beat = setInterval(() => {
    for (const ws of wss.clients) {
      if (!ws.alive) {
        ws.terminate();
        continue;
      }
      ws.alive = false;
      ws.ping();
    }
    room.sweepIdle(Date.now());
  }, beatMs);

  // SIGTERM: every page is told, every reader ended, then the server ends.
  function stop() {
    if (room.stopping) return;
    clearInterval(beat);
    server.close();
    for (const ws of wss.clients) if (!ws.reader) ws.close(CLOSE.shutdown);
    const last = setTimeout(() => process.exit(0), END_MS * 2);
    room.stopAll(() => {
      for (const ws of wss.clients) ws.close(CLOSE.shutdown);
      const check = setInterval(() => {
        if (wss.clients.size > 0) return;
        clearInterval(check);
        clearTimeout(last);
        process.exit(0);
      }, 20);
    });
  }
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.on('SIGHUP', stop);

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(settings.port, settings.address, () => resolve(server));
  });
}

async function main() {
  const args = process.argv.slice(2);
  const files = loadFiles();
  // A folder made for this start alone: what the server needs is in memory.
  if (args.includes('--temporary')) fs.rmSync(HERE, { recursive: true, force: true });
  let settings;
  try {
    settings = parseSettings(args);
  } catch (error) {
    console.error(`serve-web: ${error.message}`);
    process.exit(2);
  }
  try {
    await startServer(settings, files);
  } catch (error) {
    console.error(`serve-web: cannot serve on ${settings.address}:${settings.port}: ${error.message}`);
    process.exit(1);
  }
  console.error(
    `serve-web: the magazine at http://${settings.hosts[0]}/ for up to ${settings.readers} readers at once`,
  );
}

main();
