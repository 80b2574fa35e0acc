// The page: a terminal of 80x25 joined to the reader behind the socket, drawn
// in the PC's own 8x16 glyphs at a whole number of device pixels for each of
// their pixels, as large as the window allows, the keys sent as DOS key
// bytes (the reader never waits to see whether an ESC begins a sequence),
// the article the reader sends with F2 taken as a download, a visit that
// comes back to its reader after a dropped connection, and plain words for
// every way a visit can end.
import { CP437_HIGH, PC_THEME } from './pc_theme.js';
import { CLOSE, SAY_NEW, SAY_PING, SAY_RESUME, SAY_SEAT } from './protocol.js';

// Keys by their KeyboardEvent name, as DOS key bytes: a zero and a scan code
// for the extended keys, the byte itself for the rest. The buttons use the
// same names.
const EXTENDED = {
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
  F11: 0x85, F12: 0x86, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
const PLAIN = { Escape: 0x1b, Enter: 0x0d, Backspace: 0x08, Tab: 0x09 };
// Alt-1 and Alt-2 stand in for F1 and F2 where the browser keeps those.
const ALT = { Digit1: 'F1', Digit2: 'F2' };

// An article is far smaller; a longer download is not taken.
const DOWNLOAD_MAX = 1 << 20;
const FALLBACK_NAME = 'ARTICLE.TXT';
const COLS = 80;
const ROWS = 25;
// The PC's glyphs, a font whose em is a cell's height (tools/web_font.py):
// at 16 px each of the glyph's pixels is a CSS pixel.
const VGA_FONT = '"QW VGA"';
const CELL_W = 8;
const CELL_H = 16;
// Without it (a server built without it), DejaVu Sans Mono.
const TEXT_FONT = '"QW Mono", "DejaVu Sans Mono", monospace';
// The smallest font the fit goes down to; a smaller window scrolls.
const FONT_MIN = 6;

// Reconnecting: the first try at once, then doubling to the longest wait.
const RETRY_FIRST_MS = 250;
const RETRY_LONGEST_MS = 5000;
// A full room is asked again this often.
const FULL_RETRY_MS = 10000;

// The link's watch: the page asks (a ping, when nothing has come for a
// while) and the server answers; a question unanswered for LINK_SUSPECT_MS
// keeps the keys typed from then on, and one unanswered for LINK_SILENT_MS
// gives the link up, though its socket may still look open.
const WATCH_MS = 1000;
const PING_AFTER_MS = 2000;
const LINK_SUSPECT_MS = 1000;
const LINK_SILENT_MS = 5000;
// Keys kept while the link is down, at most; the reader reads each one
// after discarding what was typed ahead, so they go one at a time, each when
// the screen has answered the one before (its output, then a still moment),
// or after a while for a key that changes nothing.
const KEPT_MAX = 8;
const ANSWER_STILL_MS = 150;
const ANSWER_WAIT_MS = 1500;

// Each way a visit stops: the words, the button, and what the button does
// ('resume' tries the same reader again, 'new' starts afresh).
const NOTICES = {
  lost: ['The connection was lost. Reconnecting\u2026', 'Reconnect now', 'resume'],
  unreachable: ["The magazine's server cannot be reached. Check the connection, then try again.", 'Try again', 'new'],
  gone: ['The connection was away too long, and the reader has ended.', 'Start again', 'new'],
  full: ['Every seat in the reading room is taken just now. This page joins by itself as soon as a seat is free.', 'Try now', 'new'],
  closed: ['The magazine is closed.', 'Start again', 'new'],
  idle: ['The magazine was closed after a long time without a key.', 'Start again', 'new'],
  shutdown: ['The reading room has closed for now: the server is stopping.', 'Try again', 'new'],
  crowded: ['Too many pages of the magazine are open from this address. Close one, then try again.', 'Try again', 'new'],
  failed: ['The reader stopped with an error.', 'Start again', 'new'],
  tooLarge: ['The page sent more than the server takes at once, and the connection was closed.', 'Start again', 'new'],
};
const NOTICE_OF_CLOSE = {
  [CLOSE.closed]: 'closed',
  [CLOSE.full]: 'full',
  [CLOSE.idle]: 'idle',
  [CLOSE.ended]: 'gone',
  [CLOSE.shutdown]: 'shutdown',
  [CLOSE.crowded]: 'crowded',
  [CLOSE.failed]: 'failed',
  [CLOSE.tooLarge]: 'tooLarge',
};

// The terminal, once its library has loaded: the socket is opened first, so
// the reader starts while the library is still on its way, and what the
// reader paints meanwhile is kept for it.
let term = null;
let painted = [];

function makeTerminal(Terminal, fontFamily) {
  term = new Terminal({
    cols: COLS,
    rows: ROWS,
    scrollback: 0,
    theme: PC_THEME,
    fontFamily,
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    cursorStyle: 'underline',
    cursorBlink: true,
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
  });
  window.quillwireTerminal = term;  // for the browser tests
  for (const bytes of painted) term.write(bytes, screenChanged);
  painted = null;
}

function paint(bytes) {
  if (term) term.write(bytes, screenChanged);
  else painted.push(bytes);
}

// A new seat: the reader paints its whole screen next, over a clean one.
function clearScreen() {
  if (term) term.reset();
  else painted = [];
}

// The one visit: its socket, its reader's secret, and when it was cut off.
const visit = {
  socket: null,
  secret: null,
  graceMs: 0,
  lostAt: 0,
  retries: 0,
  timer: null,
  notice: null,
  seats: 0,  // seats taken, the first and each return
  asked: null,  // called once the socket has asked for its seat, or failed to
  seated: false,  // the current socket has its seat
  heardAt: 0,  // when the server last said anything
  askedAt: 0,  // the first question it has not answered yet, or 0
  pingedAt: 0,
};
window.quillwireVisit = visit;  // for the browser tests

// Each new screen's text for assistive technology, in a live region: its
// rows once the screen has been still for a moment, so a page turn is read
// once, not cell by cell, without the box lines and shades, which are
// drawing, not words. (xterm.js's own screen-reader mode drops text that
// phones' on-screen keyboards type.)
const SCREEN_STILL_MS = 250;
const DRAWING = /[\u2500-\u259f\u25a0\u2219\u00b7\u263c]+/g;
// The last whole screen read: a pop-up is what differs from it.
const speaking = { timer: null, base: null };

function screenChanged() {
  clearTimeout(speaking.timer);
  speaking.timer = setTimeout(speakScreen, SCREEN_STILL_MS);
}

// A pop-up is read as itself; any other change reads the whole screen.
function speakScreen() {
  const grid = screenCells();
  const popUp = speaking.base && popUpOver(speaking.base, grid);
  if (!popUp) speaking.base = grid;
  const lines = spokenLines(grid, popUp || { top: 0, left: 0, bottom: ROWS - 1, right: COLS - 1 });
  const region = document.getElementById('screen-text');
  const now = lines.join('\n');
  if (region.dataset.text === now) return;
  region.dataset.text = now;
  region.replaceChildren(...lines.map((line) => Object.assign(document.createElement('p'), { textContent: line })));
}

// Each cell's character and colours, as the terminal holds them.
function screenCells() {
  const buffer = term.buffer.active;
  const cell = buffer.getNullCell();
  const grid = [];
  for (let y = 0; y < ROWS; ++y) {
    const line = buffer.getLine(y);
    const row = [];
    for (let x = 0; x < COLS; ++x) {
      const got = line?.getCell(x, cell);
      row.push({
        ch: got?.getChars() || ' ',
        fg: got ? `${got.getFgColorMode()}:${got.getFgColor()}` : '',
        bg: got ? `${got.getBgColorMode()}:${got.getBgColor()}` : '',
      });
    }
    grid.push(row);
  }
  return grid;
}

// The rectangle a pop-up covers: what changed from the screen beneath, where
// that is less than most of the screen and mostly one background, another
// than the one most of it had before (a window laid over the screen, not a
// page turned on the same ground).
function popUpOver(base, grid) {
  let top = ROWS;
  let bottom = -1;
  let left = COLS;
  let right = -1;
  for (let y = 0; y < ROWS; ++y) {
    for (let x = 0; x < COLS; ++x) {
      if (base[y][x].ch === grid[y][x].ch && base[y][x].bg === grid[y][x].bg) continue;
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
      left = Math.min(left, x);
      right = Math.max(right, x);
    }
  }
  if (bottom < 0) return null;
  const cells = (bottom - top + 1) * (right - left + 1);
  if (cells > ROWS * COLS * 0.6) return null;
  const rect = { top, left, bottom, right };
  const [ground, share] = commonBackground(grid, rect);
  if (share < 0.6 || commonBackground(base, rect)[0] === ground) return null;
  return rect;
}

function commonBackground(grid, { top, left, bottom, right }) {
  const counts = new Map();
  for (let y = top; y <= bottom; ++y)
    for (let x = left; x <= right; ++x) counts.set(grid[y][x].bg, (counts.get(grid[y][x].bg) || 0) + 1);
  let best = ['', 0];
  for (const entry of counts) if (entry[1] > best[1]) best = entry;
  return [best[0], best[1] / ((bottom - top + 1) * (right - left + 1))];
}

// The words of each row in the rectangle. A row is cut where the background
// changes (a button, a bar); a piece in which one letter alone has another
// colour is an entry chosen by that letter, and is read with its key, on a
// line of its own.
function spokenLines(grid, { top, left, bottom, right }) {
  const lines = [];
  for (let y = top; y <= bottom; ++y) {
    const pieces = [];
    let from = left;
    for (let x = left + 1; x <= right + 1; ++x) {
      if (x <= right && grid[y][x].bg === grid[y][from].bg) continue;
      const piece = grid[y].slice(from, x);
      const words = piece.map((c) => c.ch).join('').replace(DRAWING, ' ').replace(/\s+/g, ' ').trim();
      const key = entryKey(piece);
      if (words) pieces.push({ words: key ? `${words} (key ${key})` : words, key });
      from = x;
    }
    if (pieces.some((piece) => piece.key)) lines.push(...pieces.map((piece) => piece.words));
    else if (pieces.length) lines.push(pieces.map((piece) => piece.words).join(' '));
  }
  return lines;
}

// The one letter of a piece in a colour of its own, among at least three
// letters that share another.
function entryKey(piece) {
  const letters = piece.filter((c) => /^[A-Za-z]$/.test(c.ch));
  const byColour = new Map();
  for (const c of letters) byColour.set(c.fg, [...(byColour.get(c.fg) || []), c.ch]);
  if (byColour.size !== 2) return null;
  const [one, rest] = [...byColour.values()].sort((a, b) => a.length - b.length);
  return one.length === 1 && rest.length >= 3 ? one[0].toUpperCase() : null;
}

// A key goes to the reader now while the link answers, or is kept for when
// it is back; with no reader to come back to it is dropped.
function sendBytes(bytes) {
  if (linkLive() && kept.keys.length === 0) return sendNow(bytes);
  if (visit.secret) keepKey(bytes);
}

function linkLive() {
  const ws = visit.socket;
  const suspect = visit.askedAt && Date.now() - visit.askedAt > LINK_SUSPECT_MS;
  return ws && ws.readyState === WebSocket.OPEN && visit.seated && !suspect;
}

function sendNow(bytes) {
  asked();
  visit.socket.send(bytes);
}

function asked() {
  if (!visit.askedAt) visit.askedAt = Date.now();
}

// Whatever the server says answers every question so far.
function heard() {
  visit.heardAt = Date.now();
  visit.askedAt = 0;
}

const kept = { keys: [], dropped: 0, awaiting: false, timer: null };

function keepKey(bytes) {
  if (kept.keys.length < KEPT_MAX) kept.keys.push(bytes);
  else ++kept.dropped;
  showKept();
  ping();  // an open link that is only doubted answers it at once
}

function forgetKept() {
  kept.keys = [];
  kept.dropped = 0;
  kept.awaiting = false;
  clearTimeout(kept.timer);
  showKept();
}

// The next kept key, once the screen has answered the last one (or the
// seat's repaint) and been still for a moment.
function screenAnswered() {
  kept.awaiting = false;
  clearTimeout(kept.timer);
  kept.timer = setTimeout(sendKept, ANSWER_STILL_MS);
}

function sendKept() {
  if (kept.awaiting || kept.keys.length === 0 || !linkLive()) return;
  sendNow(kept.keys.shift());
  if (kept.keys.length === 0) kept.dropped = 0;
  showKept();
  awaitAnswer();
}

function awaitAnswer() {
  kept.awaiting = true;
  clearTimeout(kept.timer);
  kept.timer = setTimeout(screenAnswered, ANSWER_WAIT_MS);
}

function showKept() {
  const line = document.getElementById('notice-keys');
  if (!line) return;
  const count = kept.keys.length;
  const keys = count === 1 ? '1 key typed is' : `${count} keys typed are`;
  const dropped = kept.dropped ? '; later ones were dropped' : '';
  line.textContent = count ? `${keys} kept for when the link is back${dropped}.` : '';
}

// Every second: a ping when the server has been quiet, and a link given up
// when a question has gone unanswered too long.
function watchLink() {
  setInterval(() => {
    const ws = visit.socket;
    if (!ws) return;
    const now = Date.now();
    if (visit.askedAt && now - visit.askedAt > LINK_SILENT_MS) return giveUpLink(ws);
    if (now - visit.heardAt >= PING_AFTER_MS) ping();
  }, WATCH_MS);
}

// One ping at a time: another only once the server has said something since.
function ping() {
  const ws = visit.socket;
  if (!ws || ws.readyState !== WebSocket.OPEN || visit.pingedAt > visit.heardAt) return;
  visit.pingedAt = Date.now();
  asked();
  ws.send(SAY_PING);
}

// The socket is left (with a code that keeps the reader for the grace
// period, should its goodbye ever arrive) and the visit goes on as after a
// cut.
function giveUpLink(ws) {
  visit.socket = null;
  ws.close(CLOSE.silent);
  closed(CLOSE.silent);
}

function sendKey(name) {
  if (name in EXTENDED) sendBytes(Uint8Array.of(0, EXTENDED[name]));
  else if (name in PLAIN) sendBytes(Uint8Array.of(PLAIN[name]));
}

// Typed text as code page 437 bytes; a character the code page lacks, and any
// sequence the terminal makes of a key not in the tables, is not sent.
function sendText(text) {
  if (text.startsWith('\x1b')) return;
  const bytes = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 0x80) bytes.push(code);
    else if (CP437_HIGH.indexOf(ch) >= 0) bytes.push(0x80 + CP437_HIGH.indexOf(ch));
  }
  for (const byte of bytes) sendBytes(Uint8Array.of(byte));  // each a key of its own, should it be kept
}

function keyOf(event) {
  if (event.altKey && ALT[event.code]) return ALT[event.code];
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  return event.key in EXTENDED || event.key in PLAIN ? event.key : null;
}

// The file's bytes from base64; null when they are not what was announced.
function decodeBytes(base64, size) {
  let binary;
  try {
    binary = atob(base64);
  } catch {
    return null;
  }
  if (binary.length !== size) return null;
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Only ever a suggested name: the last path component, no control characters.
function safeName(base64) {
  let name = '';
  try {
    name = new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
  } catch {
    name = '';
  }
  name = name.split(/[/\\]/).pop().replace(/[\u0000-\u001f\u007f-\u009f]/g, '').replace(/^\.+/, '');
  return name || FALLBACK_NAME;
}

// OSC 1337 ; File=name=NAME;size=N;inline=0 : DATA, as the reader sends F2's article.
function takeDownload(data) {
  if (data.length > 64 + DOWNLOAD_MAX * 2) return true;
  const colon = data.indexOf(':');
  if (!data.startsWith('File=') || colon < 0) return true;
  const fields = {};
  for (const field of data.slice(5, colon).split(';')) {
    const eq = field.indexOf('=');
    if (eq > 0) fields[field.slice(0, eq)] = field.slice(eq + 1);
  }
  const size = Number(fields.size);
  if (!Number.isInteger(size) || size < 0 || size > DOWNLOAD_MAX) return true;
  const bytes = decodeBytes(data.slice(colon + 1), size);
  if (!bytes) return true;
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = safeName(fields.name || '');
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  return true;
}

function showNotice(which) {
  const [words, button] = NOTICES[which];
  visit.notice = which;
  document.getElementById('notice-text').textContent = words;
  const again = document.getElementById('again');
  again.textContent = button;
  document.getElementById('notice').hidden = false;
  // While reconnecting the keys typed are kept, so the screen keeps the focus.
  if (which !== 'lost') again.focus();
}

function hideNotice() {
  visit.notice = null;
  document.getElementById('notice').hidden = true;
  term?.focus();
}

function later(ms, what) {
  clearTimeout(visit.timer);
  visit.timer = setTimeout(what, ms);
}

// A socket to the server: it asks for the visitor's own reader when there is
// one, or a new one.
function connect() {
  clearTimeout(visit.timer);
  if (visit.socket) {
    const old = visit.socket;
    visit.socket = null;
    old.close();
  }
  const url = new URL(location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.hash = '';
  url.search = '';
  const ws = new WebSocket(url);
  ws.binaryType = 'arraybuffer';
  visit.seated = false;
  visit.askedAt = 0;
  visit.pingedAt = 0;
  asked();  // the socket's opening is the first question
  ws.onopen = () => {
    ws.send(visit.secret ? `${SAY_RESUME} ${visit.secret}` : SAY_NEW);
    visit.asked?.();
  };
  ws.onmessage = (event) => {
    if (visit.socket !== ws) return;
    heard();
    if (typeof event.data !== 'string') {
      paint(new Uint8Array(event.data));
      screenAnswered();
      return;
    }
    const [say, secret, grace] = event.data.split(' ');
    if (say !== SAY_SEAT || !secret) {
      if (!kept.awaiting) screenAnswered();  // a pong: the link answers again
      return;
    }
    awaitAnswer();  // the reader's repaint, before any kept key
    clearScreen();
    visit.secret = secret;
    visit.graceMs = Number(grace) * 1000 || 0;
    visit.lostAt = 0;
    visit.retries = 0;
    visit.seated = true;
    ++visit.seats;
    hideNotice();
  };
  ws.onclose = (event) => {
    visit.asked?.();
    if (visit.socket !== ws) return;
    visit.socket = null;
    closed(event.code);
  };
  visit.socket = ws;
}

// Why the socket closed, in words; a cut-off visit tries again by itself
// while its reader is kept.
function closed(code) {
  const which = NOTICE_OF_CLOSE[code];
  if (which) {
    if (which !== 'full' && which !== 'crowded') visit.secret = null;
    forgetKept();
    showNotice(which);
    if (which === 'full') later(FULL_RETRY_MS, connect);
    return;
  }
  if (!visit.secret) {
    forgetKept();
    showNotice('unreachable');
    return;
  }
  const now = Date.now();
  if (!visit.lostAt) visit.lostAt = now;
  if (now - visit.lostAt > visit.graceMs) {
    visit.secret = null;
    forgetKept();
    showNotice('gone');
    return;
  }
  if (visit.notice !== 'lost') showNotice('lost');
  const wait = Math.min(RETRY_LONGEST_MS, RETRY_FIRST_MS * 2 ** visit.retries++);
  later(wait * (0.75 + Math.random() / 2), connect);
}

function startAgain() {
  if (NOTICES[visit.notice]?.[2] !== 'resume') {
    visit.secret = null;
    forgetKept();
  }
  connect();
}

// The screen's scale. In the PC's glyphs: the largest whole number of device
// pixels for each glyph pixel that fits the space the keys leave, so every
// edge falls on a device pixel's edge. Where none fits, and on a dense screen
// (two device pixels or more to a CSS pixel, a phone's) where the whole
// number would leave more than a quarter of the room unused, the size that
// fits instead, its cells still whole device pixels: there a glyph's edge is
// softened by less than a device pixel, too small to see, and the screen is
// not shrunk. The screen is put on a device pixel's edge too, or every glyph
// would be smeared across two. In DejaVu, the old way: a size is tried and
// measured once drawn.
const screenFont = { vga: true };
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
// Two frames: the terminal has measured the new font and laid itself out.
const settled = async () => {
  await nextFrame();
  await nextFrame();
};
// In DejaVu, the smallest size seen not to fit is kept while the space and
// the pixel ratio stay the same, so the screen's own change of size never
// makes it grow back into it.
const fitting = { running: false, again: false, space: '', tooBig: Infinity };

async function fit() {
  if (fitting.running) {
    fitting.again = true;
    return;
  }
  fitting.running = true;
  try {
    do {
      fitting.again = false;
      if (screenFont.vga) fitPixels();
      else await fitOnce();
    } while (fitting.again);
  } finally {
    fitting.running = false;
  }
}

// A dense screen, and the share of the room a whole number must fill there.
const DENSE_RATIO = 2;
const WHOLE_KEPT = 3 / 4;

// Device pixels for each glyph pixel in a box of this many CSS pixels.
function pixelScale(width, height, ratio) {
  const most = Math.min((width * ratio) / (COLS * CELL_W), (height * ratio) / (ROWS * CELL_H));
  const whole = Math.floor(most);
  if (whole >= 1 && (ratio < DENSE_RATIO || whole >= most * WHOLE_KEPT)) return whole;
  const least = Math.ceil(((FONT_MIN * ratio) / CELL_H) * CELL_W) / CELL_W;
  return Math.max(least, Math.floor(most * CELL_W) / CELL_W);
}

// The terminal draws the PC's glyphs at their own size, a CSS pixel for each
// glyph pixel, where the browser's text metrics are whole pixels at any
// pixel ratio; the screen is then scaled as a whole to its device pixels.
// Its corner is placed by whole CSS pixels of margin and the rest in the
// transform, which a layout's rounding does not touch.
function fitPixels() {
  const box = document.getElementById('fit');
  if (!box.clientWidth || !box.clientHeight) return;
  const ratio = window.devicePixelRatio;
  const scale = pixelScale(box.clientWidth, box.clientHeight, ratio);
  const zoom = scale / ratio;
  const origin = box.getBoundingClientRect();
  const corner = (start, room, used) => {
    const at = Math.max(0, Math.round((start + (room - used * zoom) / 2) * ratio) / ratio - start);
    return [Math.floor(at), at - Math.floor(at)];
  };
  const [left, leftRest] = corner(origin.left + box.clientLeft, box.clientWidth, COLS * CELL_W);
  const [top, topRest] = corner(origin.top + box.clientTop, box.clientHeight, ROWS * CELL_H);
  const screen = document.getElementById('screen');
  screen.classList.add('pixels');
  screen.style.margin = `${top}px 0 0 ${left}px`;
  screen.style.transform = `translate(${leftRest}px, ${topRest}px) scale(${zoom})`;
  window.quillwireScale = scale;  // for the browser tests
}

async function fitOnce() {
  const box = document.getElementById('fit');
  const screen = document.querySelector('#screen .xterm-screen');
  for (let step = 0; step < 10; ++step) {
    await settled();
    const size = term.options.fontSize;
    const width = screen.offsetWidth;
    const height = screen.offsetHeight;
    if (!width || !height || !box.clientWidth || !box.clientHeight) return;
    const space = `${box.clientWidth}x${box.clientHeight}@${window.devicePixelRatio}`;
    if (space !== fitting.space) {
      fitting.space = space;
      fitting.tooBig = Infinity;
    }
    const ratio = Math.min(box.clientWidth / width, box.clientHeight / height);
    const scaled = Math.floor(size * ratio * 2) / 2;
    let next;
    if (ratio < 1) {
      fitting.tooBig = Math.min(fitting.tooBig, size);
      next = Math.max(FONT_MIN, Math.min(scaled, size - 0.5));
    } else {
      next = Math.max(size, Math.min(scaled, fitting.tooBig - 0.5));
    }
    if (next === size) return;
    term.options.fontSize = next;
  }
}

// A window moved to another monitor, or zoomed: the pixel ratio changes, and
// the screen is fitted again at the new one. A browser's emulation of another
// ratio at the same size raises no media change and no resize, so the ratio
// is also looked at every second (a number compared, nothing drawn).
const RATIO_CHECK_MS = 1000;

function watchPixelRatio() {
  let ratio = window.devicePixelRatio;
  let query = null;
  const check = () => {
    if (window.devicePixelRatio === ratio && query) return;
    ratio = window.devicePixelRatio;
    query?.removeEventListener('change', check);
    query = matchMedia(`(resolution: ${ratio}dppx)`);
    query.addEventListener('change', check);
    fit();
  };
  check();
  setInterval(check, RATIO_CHECK_MS);
}

function watchSize() {
  const resized = new ResizeObserver(fit);
  resized.observe(document.getElementById('fit'));
  if (!screenFont.vga) resized.observe(document.querySelector('#screen .xterm-screen'));
  watchPixelRatio();
}

// The PC's glyphs when the server has them; DejaVu Sans Mono when it has not,
// or the system's monospace font. The family to draw with.
async function loadFont() {
  const loaded = async (font) => {
    try {
      return (await document.fonts.load(`16px ${font}`)).length > 0;
    } catch {
      return false;
    }
  };
  if (await loaded(VGA_FONT)) return VGA_FONT;
  screenFont.vga = false;
  await loaded('"QW Mono"');
  return TEXT_FONT;
}

async function start() {
  // The terminal library takes the page's thread for a while as it starts:
  // it does so once the socket has asked for a reader, which then starts
  // meanwhile.
  const asked = new Promise((resolve) => (visit.asked = resolve));
  connect();
  const library = asked.then(() => import('./xterm.mjs'));
  const [{ Terminal }, fontFamily] = await Promise.all([library, loadFont()]);
  visit.asked = null;
  makeTerminal(Terminal, fontFamily);
  if (screenFont.vga) fitPixels();  // the first frame is drawn at its scale
  term.open(document.getElementById('screen'));
  term.parser.registerOscHandler(1337, takeDownload);
  term.attachCustomKeyEventHandler((event) => {
    const name = keyOf(event);
    if (!name) return true;
    if (event.type === 'keydown') {
      event.preventDefault();
      sendKey(name);
    }
    return false;
  });
  term.onData(sendText);
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());  // the terminal keeps the focus
    button.addEventListener('click', () => {
      sendKey(button.dataset.key);
      term.focus();
    });
  }
  document.getElementById('again').addEventListener('click', startAgain);
  // Back online, or back in view: a cut-off visit tries at once.
  const retryNow = () => {
    if (visit.notice === 'lost') connect();
  };
  window.addEventListener('online', retryNow);
  document.addEventListener('visibilitychange', () => document.visibilityState === 'visible' && retryNow());
  watchSize();
  watchLink();
  term.focus();
}

start();
