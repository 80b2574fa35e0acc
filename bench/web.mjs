// The browser reader's costs: the memory each visitor takes (the server's
// share and the reader's own) with a hundred visitors at once, and the bytes
// a tour of the issue sends the page, beside the same tour painted for a
// plain xterm-256color terminal (the reader on a pseudo-terminal under
// script(1), as a plain terminal page would run it). Every step waits until
// the readers block for a key; nothing is timed by sleeping.
//
//   node bench/web.mjs BUILD_DIR [VISITORS]     (prints "name value" lines)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.resolve(process.argv[2] || 'build');
const visitors = Number(process.argv[3] || 100);
// The ws package the server's start installs into the build (tools/serve-web).
let WebSocket;

// The tour: each key as the page sends it (DOS key bytes) and as a terminal does.
const PGDN = ['\0\x51', '\x1b[6~'];
const HOME = ['\0\x47', '\x1b[H'];
const ESC = ['\x1b', '\x1b'];
const TOUR = [
  'x', 'x', 'E', 'A', PGDN, PGDN, HOME, ESC, 'R', 'B', 'A', 'x', ESC, 'F', 'A', 'B', 'x', ESC, ESC, 'N', 'A', PGDN, ESC,
  // A key PageOne does nothing with: a terminal's last ESC is answered only
  // once its wait for the rest of a sequence is over, and this key counts it.
  'x',
].map((key) => (Array.isArray(key) ? key : [key, key]));

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function children(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

function descendants(pid) {
  const all = [];
  for (const child of children(pid)) all.push(child, ...descendants(child));
  return all;
}

const isReader = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'quillwire';
  } catch {
    return false;
  }
};

// Blocked for a key: a read of stdin, or a poll with no limit or a long one
// (not the short wait for the rest of a sequence after a lone ESC), with no
// signal on its way (x86-64 numbers: read 0, poll 7, ppoll 271).
const KEY_WAIT_MIN_MS = 200;
function waitingForKey(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const mask = (name) => BigInt(`0x${status.match(new RegExp(`${name}:\\s+([0-9a-f]+)`))[1]}`);
    if (((mask('SigPnd') | mask('ShdPnd')) & ~mask('SigBlk')) !== 0n) return false;
    const call = fs.readFileSync(`/proc/${pid}/syscall`, 'utf8').trim().split(' ');
    const arg = (i) => BigInt(call[i + 1]);
    if (call[0] === '0') return arg(0) === 0n;
    if (call[0] === '7') return BigInt.asIntN(32, arg(2)) < 0n || BigInt.asIntN(32, arg(2)) >= KEY_WAIT_MIN_MS;
    if (call[0] === '271') return arg(2) === 0n;
    return false;
  } catch {
    return false;
  }
}

function kib(pid, file, field) {
  const text = fs.readFileSync(`/proc/${pid}/${file}`, 'utf8');
  return Number(text.match(new RegExp(`${field}:\\s+(\\d+)`))[1]);
}

// Polls what the system shows (the process table), not a clock.
async function until(check, what) {
  const end = Date.now() + 20000;
  while (!check()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 2));  // a poll of the process table
  }
}

// A visitor: a socket that takes a seat and counts the screen's bytes.
function visit(url) {
  const ws = new WebSocket(url, { origin: new URL(url).origin.replace('ws:', 'http:') });
  const v = { ws, bytes: 0, seated: false };
  ws.on('open', () => ws.send('new'));
  ws.on('message', (data, binary) => {
    if (binary) v.bytes += data.length;
    else v.seated = true;
  });
  return v;
}

async function webFigures() {
  const port = await freePort();
  const server = spawn(path.join(SOURCE_DIR, 'tools', 'serve-web'), ['--per-address', String(visitors), String(port)], {
    env: { ...process.env, QW_BUILD: build, QW_READERS: String(visitors) },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const stop = () => server.kill('SIGTERM');
  process.once('exit', stop);  // however the bench ends
  try {
    // Listening: the port is in the system's table of listening sockets.
    const listening = `:${port.toString(16).toUpperCase().padStart(4, '0')} 00000000:0000 0A`;
    await until(() => fs.readFileSync('/proc/net/tcp', 'utf8').includes(listening), 'the server to listen');
    ({ WebSocket } = createRequire(path.join(build, 'web-npm', 'package.json'))('ws'));
    const url = `ws://127.0.0.1:${port}/`;
    const before = kib(server.pid, 'status', 'VmRSS');
    const all = Array.from({ length: visitors }, () => visit(url));
    const readers = () => descendants(server.pid).filter(isReader);
    await until(() => all.every((v) => v.seated && v.bytes > 0), 'every visitor to be seated');
    await until(() => readers().length === visitors && readers().every(waitingForKey), 'every reader to wait for a key');
    const after = kib(server.pid, 'status', 'VmRSS');
    const pss = readers().reduce((sum, pid) => sum + kib(pid, 'smaps_rollup', 'Pss'), 0);
    console.log(`web-visitors ${visitors}`);
    console.log(`web-server-kib-per-visitor ${((after - before) / visitors).toFixed(0)}`);
    console.log(`web-reader-pss-kib ${(pss / visitors).toFixed(0)}`);
    console.log(`web-kib-per-visitor ${((after - before + pss) / visitors).toFixed(0)}`);
    for (const v of all.slice(1)) v.ws.close(1000);
    await until(() => readers().length === 1, 'the other readers to end');

    // The tour through the first visitor, after its start-up screen.
    const one = all[0];
    const [reader] = readers();
    const start = one.bytes;
    for (const [dos] of TOUR) {
      const switches = kib(reader, 'status', 'voluntary_ctxt_switches');
      one.ws.send(Buffer.from(dos, 'latin1'));
      await until(() => kib(reader, 'status', 'voluntary_ctxt_switches') > switches && waitingForKey(reader) && one.ws.bufferedAmount === 0, 'a key taken');
    }
    // The last screen's bytes have reached the socket once the reader waits; a
    // round trip through the server makes sure they have been read here.
    await new Promise((resolve) => {
      one.ws.once('pong', resolve);
      one.ws.ping();
    });
    return one.bytes - start;
  } finally {
    server.kill('SIGTERM');
    await new Promise((resolve) => server.once('exit', resolve));
  }
}

// The same tour for the reader on a pseudo-terminal of 80x25 under script.
async function terminalBytes() {
  const command = `stty cols 80 rows 25; exec ${JSON.stringify(path.join(build, 'quillwire'))}`;
  const child = spawn('script', ['-q', '-e', '-c', command, '/dev/null'], {
    env: { ...process.env, TERM: 'xterm-256color', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  let bytes = 0;
  child.stdout.on('data', (chunk) => (bytes += chunk.length));
  const reader = () => descendants(child.pid).find(isReader);
  await until(() => reader() && waitingForKey(reader()), 'the terminal reader to wait for a key');
  const pid = reader();
  const start = bytes;
  for (const [, keys] of TOUR) {
    const switches = kib(pid, 'status', 'voluntary_ctxt_switches');
    child.stdin.write(keys);
    await until(() => kib(pid, 'status', 'voluntary_ctxt_switches') > switches && waitingForKey(pid), 'a key taken');
  }
  const total = bytes - start;
  child.kill('SIGTERM');
  process.kill(pid, 'SIGTERM');
  return total;
}

const web = await webFigures();
const terminal = await terminalBytes();
console.log(`web-tour-keys ${TOUR.length}`);
console.log(`web-tour-bytes ${web} ${(web / TOUR.length).toFixed(0)}`);
console.log(`terminal-tour-bytes ${terminal} ${(terminal / TOUR.length).toFixed(0)}`);
console.log(`web/terminal ${(web / terminal).toFixed(2)}`);
