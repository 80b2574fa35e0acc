// Two of the magazine's servers behind Debian's nginx, run with the site's
// own balancing and proxy settings from docs/web/nginx.conf, and visitors
// from two addresses, which the balancer keeps on different servers: each
// visit gets its reader, a cut visit comes back to its reader through
// nginx, and a stopped server's pages are told while the other's go on.
//
//   node tests/web/nginx_test.mjs BUILD_DIR
// Exit 77 (skipped) when a tool is missing and CI is not set.
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  SOURCE_DIR,
  clientFrame,
  freePort,
  launchBrowser,
  loadPuppeteer,
  missingTool,
  openMagazine,
  rawVisit,
  readerScreen,
  scratchDir,
  startProxy,
  startServer,
  until,
  untilNotice,
  untilScreen,
  within,
} from './harness.mjs';

const NGINX = '/usr/sbin/nginx';
const buildDir = path.resolve(process.argv[2] || 'build');
const missing = fs.existsSync(NGINX) ? missingTool() : `${NGINX} (apt-get install nginx)`;
if (missing) {
  if (!process.env.CI) {
    console.log(`skipped: ${missing} is missing`);
    process.exit(77);
  }
  throw new Error(`the nginx test needs ${missing}`);
}

// The block that starts with this line's words, braces and all.
function block(text, opening) {
  const start = text.indexOf(opening);
  assert.ok(start >= 0, `docs/web/nginx.conf has "${opening}"`);
  let depth = 0;
  for (let i = text.indexOf('{', start); i < text.length; ++i) {
    if (text[i] === '{') ++depth;
    if (text[i] === '}' && --depth === 0) return text.slice(start, i + 1);
  }
  throw new Error(`docs/web/nginx.conf: "${opening}" is not closed`);
}

// The site's map, its upstream with these servers in place of its own, and
// its location, in a server on a loopback port; everything nginx writes
// goes to a folder of its own, and it stays in the foreground.
function nginxConfig(dir, port, backends) {
  const site = fs.readFileSync(path.join(SOURCE_DIR, 'docs', 'web', 'nginx.conf'), 'utf8');
  const upstream = block(site, 'upstream quillwire').replace(/^\s*#?\s*server\s[^;]*;\s*$/gm, '');
  const servers = backends.map((backend) => `    server 127.0.0.1:${backend};`).join('\n');
  const balanced = upstream.replace(/\}$/, `${servers}\n}`);
  assert.match(balanced, /hash \$remote_addr consistent;/, 'the site keeps a visitor on one server');
  return `daemon off;
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
events { worker_connections 256; }
http {
  access_log ${dir}/access.log;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
${block(site, 'map $http_upgrade')}
${balanced}
  server {
    listen 127.0.0.1:${port};
${block(site, 'location / {')}
  }
}
`;
}

async function startNginx(backends) {
  const dir = scratchDir('nginx');
  fs.chmodSync(dir, 0o755);  // its workers may run as another user
  const port = await freePort();
  const conf = path.join(dir, 'nginx.conf');
  fs.writeFileSync(conf, nginxConfig(dir, port, backends));
  const child = spawn(NGINX, ['-p', dir, '-c', conf, '-e', path.join(dir, 'error.log')], { stdio: ['ignore', 'inherit', 'inherit'] });
  let exited = false;
  child.once('exit', () => (exited = true));
  process.once('exit', () => exited || child.kill('SIGTERM'));  // however the test ends
  const log = () => fs.readFileSync(path.join(dir, 'error.log'), 'utf8');
  await until('nginx to answer', async () => {
    if (exited) throw new Error(`nginx ended before it served:\n${log()}`);
    try {
      return (await fetch(`http://127.0.0.1:${port}/`, { headers: { Host: '127.0.0.1' } })).status > 0;
    } catch {
      return false;
    }
  });
  return {
    port,
    log,
    async stop() {
      if (!exited) child.kill('SIGTERM');
      await until('nginx to end', () => exited);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

let puppeteer;
try {
  puppeteer = loadPuppeteer(buildDir);
} catch (error) {
  if (process.env.CI) throw error;
  console.log(`skipped: the test's packages could not be installed (${error.message})`);
  process.exit(77);
}

// The visitors' networks: their connections reach nginx from 127.0.0.1
// and from 127.0.0.2.
const near = await startProxy({ from: '127.0.0.1' });
const far = await startProxy({ from: '127.0.0.2' });
let browser;
let nginx;
let servers = [];

// Two servers and nginx before them, started again on other ports until
// the balancer's hash puts the two addresses on different servers, as it
// does for about half of all pairs. Each address's server comes first.
async function startBalanced() {
  for (let attempt = 0; attempt < 12; ++attempt) {
    servers = await Promise.all([0, 1].map(() => startServer(buildDir, 4, (port) => [
      '--forwarded',
      '--host', '127.0.0.1', '--host', `127.0.0.1:${port}`,
      '--origin', near.url.slice(0, -1), '--origin', far.url.slice(0, -1),
    ])));
    nginx = await startNginx(servers.map((server) => server.port));
    near.target = far.target = nginx.port;
    // Where each address lands: a reader asked for from one, then the other.
    const readers = () => servers.map((server) => server.readers().length);
    const probes = [];
    const probe = async (proxy) => {
      const visit = await rawVisit(proxy.port);
      assert.ok(visit.secret, `a seat through nginx for a probe (${visit.closed ?? visit.status})\n${nginx.log()}`);
      probes.push(visit);
      await until('the probe\'s reader', () => readers()[0] + readers()[1] === probes.length);
    };
    await probe(near);
    const nearOn = readers().indexOf(1);
    await probe(far);
    const apart = readers().every((count) => count === 1);
    for (const visit of probes) visit.socket.end(clientFrame(8, Buffer.from([0x03, 0xe8])));  // goodbye: 1000
    await Promise.all(servers.map((server) => server.untilReaders(0)));
    if (apart) {
      if (nearOn === 1) servers.reverse();
      return;
    }
    await nginx.stop();
    await Promise.all(servers.map((server) => server.stop()));
  }
  throw new Error('the hash put 127.0.0.1 and 127.0.0.2 on one server for twelve pairs of ports');
}

before(async () => {
  await startBalanced();
  browser = await launchBrowser(puppeteer);
});

after(async () => {
  await browser?.close();
  await nginx?.stop();
  await Promise.all(servers.map((server) => server.stop()));
  await near.close();
  await far.close();
});

test('behind nginx: a reader for each visit, a cut visit back on its reader, a stopped server\'s pages told', async () => {
  const [nearServer, farServer] = servers;
  const intro = readerScreen(buildDir, []).rows;
  const first = await openMagazine(browser, near.url);
  const second = await openMagazine(browser, far.url);
  try {
    await untilScreen(first, intro, 'the intro from 127.0.0.1');
    await untilScreen(second, intro, 'the intro from 127.0.0.2');
    await nearServer.untilReaders(1);
    await farServer.untilReaders(1);
    const reader = nearServer.readers();

    // Cut between the visitor and nginx: nginx brings the page back to its
    // own server, and the reader there is the page's.
    await first.keyboard.type('x');
    const masthead = readerScreen(buildDir, ['x']).rows;
    await untilScreen(first, masthead, 'the masthead');
    const seats = () => first.evaluate(() => window.quillwireVisit.seats);
    const before = await seats();
    near.cut();
    await until('the cut page to take its seat again', async () => (await seats()) > before);
    await untilScreen(first, masthead, 'the masthead again, repainted');
    assert.deepEqual(nearServer.readers(), reader, 'the same reader, on the same server');
    assert.equal(farServer.readers().length, 1, 'the other server holds only its own visitor');

    // One server stops: its page is told, the other goes on.
    await farServer.stop();
    await untilNotice(second, 'The reading room has closed for now: the server is stopping.');
    await first.keyboard.type('x');
    await untilScreen(first, readerScreen(buildDir, ['x', 'x']).rows, 'PageOne on the server still running');
  } finally {
    await within('the pages to close', Promise.all([first.close(), second.close()]));
  }
});
