// The first painted screen in a browser: how long a first visit takes from
// the address typed to the intro's cells drawn as the reader sent them, on
// the magazine's page (tools/serve-web) and, side by side, on a plain page
// of the same reader (xterm.js with its defaults under websocketd, as
// bench/plain-page has it), on loopback and over an emulated link of 150 ms
// and 1.6 Mbit/s each way (Chromium's own network emulation). Each visit is
// a fresh browser context with its cache off; the moment is the one the
// terminal's rows first hold the intro, as a mutation observer sees it. Also
// the bytes each first visit takes on the wire.
//
//   node bench/first_screen.mjs BUILD_DIR [RUNS]   (prints "name value" lines)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import {
  SOURCE_DIR,
  launchBrowser,
  loadPuppeteer,
  missingTool,
  readerScreen,
  scratchDir,
  startServer,
  until,
} from '../tests/web/harness.mjs';

const build = path.resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 7);
const SLOW = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };
const WAIT_MS = 60000;

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The plain page's folder: its two files and xterm.js from the build's packages.
function plainFolder() {
  const dir = scratchDir('plain');
  for (const name of ['index.html', 'plain.js']) fs.copyFileSync(path.join(SOURCE_DIR, 'bench', 'plain-page', name), path.join(dir, name));
  const xterm = path.join(build, 'web-npm', 'node_modules', '@xterm', 'xterm');
  fs.copyFileSync(path.join(xterm, 'lib', 'xterm.mjs'), path.join(dir, 'xterm.mjs'));
  fs.copyFileSync(path.join(xterm, 'css', 'xterm.css'), path.join(dir, 'xterm.css'));
  return dir;
}

async function startWebsocketd(dir) {
  const port = await freePort();
  const child = spawn('websocketd', [
    '--address=127.0.0.1', `--port=${port}`, `--staticdir=${dir}`, '--binary=true', '--sameorigin=true',
    '--loglevel=error', path.join(build, 'quillwire'), '--web',
  ], { stdio: ['ignore', 'ignore', 'inherit'] });
  const url = `http://127.0.0.1:${port}/`;
  await until('websocketd to answer', async () => {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  });
  return {
    url,
    stop() {
      child.kill('SIGTERM');
      return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
    },
  };
}

// One first visit: the milliseconds to the intro, and the bytes on the wire.
async function visit(browser, url, intro, link) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 1500, height: 1000 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (link) await cdp.send('Network.emulateNetworkConditions', link);
    let bytes = 0;
    cdp.on('Network.loadingFinished', (event) => (bytes += event.encodedDataLength));
    await page.evaluateOnNewDocument((rows) => {
      const text = (line) => line.textContent.replace(/\u00a0/g, ' ').trimEnd();
      const drawn = () => {
        const lines = document.querySelectorAll('.xterm-rows > div');
        return lines.length === rows.length && rows.every((row, y) => text(lines[y]) === row.trimEnd());
      };
      new MutationObserver((_, observer) => {
        if (!drawn()) return;
        window.firstScreenAt = performance.now();
        observer.disconnect();
      }).observe(document, { subtree: true, childList: true, characterData: true });
    }, intro);
    await page.goto(url);
    await page.waitForFunction(() => window.firstScreenAt, { timeout: WAIT_MS, polling: 50 });
    const ms = await page.evaluate(() => window.firstScreenAt);
    await page.waitForNetworkIdle({ idleTime: 300, timeout: WAIT_MS });  // the favicon and the rest
    await page.close();
    return { ms, bytes };
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const missing = missingTool();
if (missing) {
  console.error(`first_screen: ${missing} is missing`);
  process.exit(1);
}
const intro = readerScreen(build, []).rows;
const server = await startServer(build, 20, ['--per-address', '20']);
const plainDir = plainFolder();
const plain = await startWebsocketd(plainDir);
const browser = await launchBrowser(loadPuppeteer(build));
try {
  const pages = { page: server.url, plain: plain.url };
  const links = { loopback: null, slow: SLOW };
  const times = {};
  const bytes = {};
  for (let run = 0; run < runs; ++run) {
    for (const [link, conditions] of Object.entries(links)) {
      for (const [name, url] of Object.entries(pages)) {
        const got = await visit(browser, url, intro, conditions);
        (times[`${link}-${name}`] ||= []).push(got.ms);
        if (link === 'loopback') (bytes[name] ||= []).push(got.bytes);
      }
    }
  }
  console.log(`first-screen-runs ${runs}`);
  for (const [key, values] of Object.entries(times)) console.log(`first-screen-${key}-ms ${median(values).toFixed(0)}`);
  for (const link of Object.keys(links))
    console.log(`first-screen-${link}-ratio ${(median(times[`${link}-page`]) / median(times[`${link}-plain`])).toFixed(2)}`);
  for (const [name, values] of Object.entries(bytes)) console.log(`first-visit-${name}-bytes ${median(values)}`);
} finally {
  await browser.close();
  await plain.stop();
  await server.stop();
  fs.rmSync(plainDir, { recursive: true, force: true });
}
