// The page: a terminal of 80x25 joined to the reader behind the socket, the
// key buttons, the article the reader sends with F2 taken as a download, and a
// plain word when the socket closes.
import { Terminal } from './xterm.mjs';
import { WebglAddon } from './addon-webgl.mjs';
import { PC_THEME } from './pc_theme.js';

// What xterm sends for these keys; the reader decodes them as any terminal's.
const KEYS = {
  f1: '\x1bOP',
  f2: '\x1bOQ',
  pgup: '\x1b[5~',
  pgdn: '\x1b[6~',
  home: '\x1b[H',
  end: '\x1b[F',
  esc: '\x1b',
};

// An article is far smaller; a longer download is not taken.
const DOWNLOAD_MAX = 1 << 20;
const FALLBACK_NAME = 'ARTICLE.TXT';
const FONT = '"QW Mono", "DejaVu Sans Mono", monospace';
const FONT_SIZE = 20;

const SAY_CLOSED = 'The magazine is closed.';
const SAY_FULL = 'Every seat in the reading room is taken just now. Please try again in a few minutes.';

const term = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 0,
  theme: PC_THEME,
  fontFamily: FONT,
  fontSize: FONT_SIZE,
  lineHeight: 1,
  letterSpacing: 0,
  customGlyphs: true,
  cursorStyle: 'underline',
  cursorBlink: true,
  macOptionIsMeta: true,
  drawBoldTextInBrightColors: false,
  minimumContrastRatio: 1,
});
window.quillwireTerminal = term;  // for the browser tests

const encoder = new TextEncoder();
let socket = null;

function send(text) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(text));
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

function showNotice(text) {
  document.getElementById('notice-text').textContent = text;
  document.getElementById('again').hidden = false;
  document.getElementById('notice').hidden = false;
}

function connect() {
  document.getElementById('notice').hidden = true;
  term.reset();
  const url = new URL(location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.hash = '';
  url.search = '';
  const ws = new WebSocket(url);
  ws.binaryType = 'arraybuffer';
  let heard = false;
  ws.onmessage = (event) => {
    heard = true;
    term.write(new Uint8Array(event.data));
  };
  ws.onclose = () => {
    if (socket !== ws) return;
    socket = null;
    // Nothing ever came: the server turned this visitor away (or is not there).
    showNotice(heard ? SAY_CLOSED : SAY_FULL);
  };
  socket = ws;
  term.focus();
}

// The 80x25 screen as large as the window allows, in its own proportions.
function fit() {
  const box = document.getElementById('fit');
  const screen = document.getElementById('screen');
  const width = screen.offsetWidth;
  const height = screen.offsetHeight;
  if (!width || !height) return;
  const scale = Math.min(box.clientWidth / width, box.clientHeight / height);
  screen.style.transform = `scale(${scale})`;
}

async function start() {
  try {
    await document.fonts.load(`${FONT_SIZE}px "QW Mono"`);
  } catch {
    // the system's monospace font draws it instead
  }
  term.open(document.getElementById('screen'));
  try {
    const webgl = new WebglAddon();
    webgl.onContextLoss(() => webgl.dispose());
    term.loadAddon(webgl);  // draws box lines and blocks itself, so they join
  } catch {
    // no WebGL here: the DOM renderer draws with the font
  }
  term.parser.registerOscHandler(1337, takeDownload);
  term.onData(send);
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());  // the terminal keeps the focus
    button.addEventListener('click', () => send(KEYS[button.dataset.key]));
  }
  document.getElementById('again').addEventListener('click', connect);
  const resized = new ResizeObserver(fit);
  resized.observe(document.getElementById('fit'));
  resized.observe(document.getElementById('screen'));
  fit();
  connect();
}

start();
