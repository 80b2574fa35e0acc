// The benchmark's baseline: the reader as a plain page shows it, xterm.js
// with its own defaults and the browser's monospace font, the socket
// straight to `quillwire --web` under websocketd, every screen byte written
// as it comes.
import { Terminal } from './xterm.mjs';

const term = new Terminal({ cols: 80, rows: 25 });
window.quillwireTerminal = term;  // read by bench/first_screen.mjs, as on the magazine's page
term.open(document.getElementById('screen'));
const url = new URL(location.href);
url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
const ws = new WebSocket(url);
ws.binaryType = 'arraybuffer';
ws.onmessage = (event) => term.write(new Uint8Array(event.data));
