// The magazine in a real browser: tools/serve-web, the page and one
// `quillwire --web` per visitor, driven through the system's Chromium. Every
// screen the page shows is compared with the reader's own screen model
// (qwshot), row by row. The server is also attacked as a stranger would:
// forged names, a huge message, silent connections.
//
//   node tests/web/browser_test.mjs BUILD_DIR
// Exit 77 (skipped) when a tool is missing and CI is not set.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import {
  clientFrame,
  closed,
  differingCells,
  launchBrowser,
  loadPuppeteer,
  missingTool,
  openMagazine,
  pageScreen,
  pcPalette,
  rawUpgrade,
  rawVisit,
  readerPicture,
  readerScreen,
  scratchDir,
  startProxy,
  startServer,
  until,
  untilNotice,
  untilScreen,
  withMagazine,
  within,
} from './harness.mjs';

const buildDir = path.resolve(process.argv[2] || 'build');
const missing = missingTool();
if (missing) {
  if (!process.env.CI) {
    console.log(`skipped: ${missing} is missing`);
    process.exit(77);
  }
  throw new Error(`the browser tests need ${missing}`);
}

// The keys as DOS key bytes (for qwshot) and as the page sends them.
const F1 = '\\0\\x3b';
const F2 = '\\0\\x3c';
const PGDN = '\\0\\x51';
const HOME = '\\0\\x47';
const PAGE_ONE = ['x', 'x'];

// The page's words for the ways a visit ends.
const SAY = {
  closed: 'The magazine is closed.',
  full: 'Every seat in the reading room is taken just now. This page joins by itself as soon as a seat is free.',
  lost: 'The connection was lost. Reconnecting\u2026',
  gone: 'The connection was away too long, and the reader has ended.',
  idle: 'The magazine was closed after a long time without a key.',
  shutdown: 'The reading room has closed for now: the server is stopping.',
  unreachable: "The magazine's server cannot be reached. Check the connection, then try again.",
};

// The page's font of the PC's glyphs, which the build makes where it has the
// tools; without it the page draws in DejaVu and the tests of the glyphs'
// pixels and scale are skipped (outside CI).
const glyphsBuilt = fs.existsSync(path.join(buildDir, 'web', 'quillwire-vga.woff2'));
if (!glyphsBuilt && process.env.CI) throw new Error("the browser tests need the page's font: build/web/quillwire-vga.woff2");
const withGlyphs = glyphsBuilt ? test : test.skip;

let puppeteer;
try {
  puppeteer = loadPuppeteer(buildDir);
} catch (error) {
  if (process.env.CI) throw error;
  console.log(`skipped: the test's packages could not be installed (${error.message})`);
  process.exit(77);
}
let server;
let browser;

before(async () => {
  server = await startServer(buildDir, 60, ['--per-address', '60']);
  browser = await launchBrowser(puppeteer);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A visitor who types and checks each screen against the reader's own.
function visitor(page) {
  const bursts = [];
  return {
    page,
    // The key is pressed (press: what the page gets), then the screen waited for.
    async key(burst, press, what) {
      bursts.push(burst);
      await press();
      const screen = readerScreen(buildDir, bursts);
      await untilScreen(page, screen.rows, what);
      return screen;
    },
    type(text, what) {
      return this.key(text, () => page.keyboard.type(text), what || `typing ${text}`);
    },
    button(name, burst) {
      return this.key(burst, () => page.click(`#keys button[data-key="${name}"]`), `the ${name} button`);
    },
    async start() {
      await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro');
      for (const k of PAGE_ONE) await this.type(k);
    },
  };
}

describe('the page', () => {
  test('PageOne: every row as the reader has it, every cell in the PC palette', () => withMagazine(browser, server.url, async (page) => {
    await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro');
    const v = visitor(page);
    await v.type('x', 'the masthead');
    const expected = await v.type('x', 'PageOne');
    const shown = await pageScreen(page);
    const palette = pcPalette();
    let checked = 0;
    for (let y = 0; y < 25; ++y) {
      for (let x = 0; x < 80; ++x) {
        const attr = expected.attrs[y][x];
        const cell = shown.cells[y][x];
        assert.equal(cell.bg, palette[(attr >> 4) & 7], `background at row ${y + 1} column ${x + 1}`);
        if (expected.rows[y][x] !== ' ') {
          assert.equal(cell.fg, palette[attr & 15], `foreground at row ${y + 1} column ${x + 1}`);
          ++checked;
        }
      }
    }
    assert.ok(checked > 500, 'PageOne has glyphs to check');
  }));

  test('the page runs only its own script and fetches nothing from elsewhere', () => withMagazine(browser, server.url, async (page) => {
    const foreign = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(server.url) && !request.url().startsWith(server.url.replace('http:', 'ws:')) && !request.url().startsWith('blob:'))
        foreign.push(request.url());
    });
    await page.reload();
    await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro');
    const ran = await page.evaluate(() => new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', () => resolve('refused'), { once: true });
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.append(script);
      setTimeout(() => resolve(window.inlineRan ? 'ran' : 'not run'), 2000);  // only if no report comes
    }));
    assert.equal(ran, 'refused', 'an inline script is refused by the page\'s policy');
    assert.deepEqual(foreign, []);
  }));

  test('sections, pages, help and a picture, by keyboard and buttons', () => withMagazine(browser, server.url, async (page) => {
    const v = visitor(page);
    await v.start();
    const pageOne = readerScreen(buildDir, PAGE_ONE).rows;
    const help = await v.button('F1', F1);
    assert.notDeepEqual(help.rows, pageOne, 'the welcome pop-up shows');
    const back = await v.type('x', 'the pop-up closed');
    assert.deepEqual(back.rows, pageOne, 'the cells under the pop-up come back');
    // Alt-1 stands in for F1 where the browser keeps F1 for itself.
    const alt1 = await v.key(F1, async () => {
      await page.keyboard.down('Alt');
      await page.keyboard.press('1');
      await page.keyboard.up('Alt');
    }, 'Alt-1');
    assert.deepEqual(alt1.rows, help.rows);
    await v.type('x', 'the pop-up closed again');
    await v.type('E', "the Editor's Corner");
    await v.type('A', 'an article');
    await v.key(PGDN, () => page.keyboard.press('PageDown'), 'PgDn');
    await v.key(HOME, () => page.keyboard.press('Home'), 'Home');
    await v.button('PageDown', PGDN);
    await v.button('Home', HOME);
    await v.button('Escape', '\\e');
    await v.type('R', 'PageOne again');
    await v.type('B', 'the ads');
    await v.type('A', 'an ad');
    await v.type('x', 'the ads again');
    await v.key('\\e', () => page.keyboard.press('Escape'), 'ESC');
    await v.type('F', 'the Fillers');
    await v.type('A', 'the gallery');
    const picture = await v.type('B', 'a picture');
    const shown = await pageScreen(page);
    const palette = pcPalette();
    for (let y = 0; y < 25; ++y)
      for (let x = 0; x < 80; ++x)
        assert.equal(shown.cells[y][x].bg, palette[(picture.attrs[y][x] >> 4) & 7], `picture background at ${y + 1},${x + 1}`);
  }));

  test('F2 gives the browser a download of exactly the bytes a local save writes', async () => {
    const downloads = scratchDir('downloads');
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const done = new Promise((resolve, reject) => {
      cdp.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') resolve(event);
        if (event.state === 'canceled') reject(new Error('the download was canceled'));
      });
    });
    const named = new Promise((resolve) => cdp.on('Browser.downloadWillBegin', resolve));

    const name = '../Holiday Notes.txt';
    await withMagazine(browser, server.url, async (page) => {
      const v = visitor(page);
      await v.start();
      await v.type('E', "the Editor's Corner");
      await v.type('A', 'an article');
      await v.button('F2', F2);
      await v.key(`${name}\r`, () => page.keyboard.type(`${name}\r`), 'the saved article');
      assert.equal((await within('the download to begin', named)).suggestedFilename, 'Holiday Notes.txt');
      await within('the download to complete', done);
    });

    // The same keys in a memory console write the local save in a folder of its own.
    const local = scratchDir('local');
    const inside = path.join(local, 'inside');
    fs.mkdirSync(inside);
    readerScreen(buildDir, [...PAGE_ONE, 'E', 'A', F2, `${name}\r`], inside);
    const saved = fs.readFileSync(path.join(local, 'Holiday Notes.txt'));
    assert.ok(saved.length > 1000, 'the local save holds the article');
    assert.deepEqual(fs.readFileSync(path.join(downloads, 'Holiday Notes.txt')), saved);
    assert.deepEqual(fs.readdirSync(server.cwd), [], 'nothing is written on the server');
    assert.deepEqual(fs.readdirSync(path.dirname(server.cwd)).filter((f) => f.includes('Holiday')), []);
    await cdp.detach();
  });
  test('a character of the code page typed on the page reaches the reader as its byte', () => withMagazine(browser, server.url, async (page) => {
    const v = visitor(page);
    await v.start();
    await v.type('E', "the Editor's Corner");
    await v.type('A', 'an article');
    await v.button('F2', F2);
    await v.key('Caf\\x82 \\x9c', () => page.keyboard.type('Café £'), 'a name with é and £ in the save box');
  }));
});

// Where the screen lies, in CSS pixels and in device pixels, and its device
// pixels for each glyph pixel, once the page has fitted it at this ratio.
async function drawnAt(page, ratio) {
  await within(`the screen fitted at pixel ratio ${ratio}`, page.waitForFunction((want) => {
    const width = document.querySelector('#screen .xterm-screen')?.getBoundingClientRect().width;
    return window.devicePixelRatio === want && window.quillwireScale > 0 &&
      Math.abs(width * want - 640 * window.quillwireScale) <= want;
  }, { timeout: 15000, polling: 50 }, ratio), 16000);
  return page.evaluate(() => {
    const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return {
      ratio,
      scale: window.quillwireScale,
      left: box.left * ratio,
      top: box.top * ratio,
      screen: [box.left, box.top, box.width, box.height],
      window: [window.innerWidth, window.innerHeight],
    };
  });
}

describe("the PC's glyphs", () => {
  // The page's screen, reduced by its scale, against qwshot's picture of the
  // same screen: only the cursor's cell may differ.
  async function assertPixels(page, bursts, ratio, what) {
    const at = await drawnAt(page, ratio);
    const corner = { left: Math.round(at.left), top: Math.round(at.top), scale: at.scale };
    assert.ok(Math.abs(at.left - corner.left) < 0.01 && Math.abs(at.top - corner.top) < 0.01, `${what}: the screen starts on a device pixel (${at.left}, ${at.top})`);
    const differing = await differingCells(browser, await page.screenshot(), readerPicture(buildDir, bursts), corner);
    assert.ok(differing.length <= 20, `${what}: ${differing.length} cells differ from qwshot's, from column ${differing[0]?.[0] + 1} row ${differing[0]?.[1] + 1}`);
    return at;
  }

  withGlyphs("in 1500x1000 at pixel ratio 1, 2 and 1.5, and after each change of ratio, PageOne and the announcements are qwshot's pixels", async () => {
    const page = await openMagazine(browser, server.url, { width: 1500, height: 1000, deviceScaleFactor: 1 });
    try {
      await page.bringToFront();
      const v = visitor(page);
      await v.start();
      const one = await assertPixels(page, PAGE_ONE, 1, 'PageOne at ratio 1');
      assert.equal(one.scale, 2, 'two device pixels for each glyph pixel fit 1500x1000 at ratio 1');
      // A ratio change at the same size (emulation raises no media change).
      await page.setViewport({ width: 1500, height: 1000, deviceScaleFactor: 2 });
      const two = await assertPixels(page, PAGE_ONE, 2, 'PageOne after the ratio went to 2');
      assert.equal(two.scale, 4);
      await v.type('A', 'the announcements');
      const announcements = [...PAGE_ONE, 'A'];
      await assertPixels(page, announcements, 2, 'the announcements at ratio 2');
      await page.setViewport({ width: 1500, height: 1000, deviceScaleFactor: 1 });
      await assertPixels(page, announcements, 1, 'the announcements after the ratio went back to 1');
      // A ratio that is no whole number, as under a zoom of 150%.
      await page.setViewport({ width: 1500, height: 1000, deviceScaleFactor: 1.5 });
      assert.equal((await assertPixels(page, announcements, 1.5, 'the announcements at ratio 1.5')).scale, 3);
    } finally {
      await page.close();
    }
  });
});

describe('readers', () => {
  // Whatever a failed test left open would be counted as a reader.
  beforeEach(async () => {
    for (const page of await browser.pages()) await page.close();
  });

  test('closing the page ends its reader; Q through the closing screens says the magazine is closed', async () => {
    await server.untilReaders(0);
    const page = await openMagazine(browser, server.url);
    const v = visitor(page);
    await v.start();
    assert.equal(server.readers().length, 1);
    await page.close();
    await server.untilReaders(0);

    const again = await openMagazine(browser, server.url);
    const w = visitor(again);
    await w.start();
    await w.type('Q', 'the closing quote');
    await w.type('x', 'the board');
    await w.type('x', 'the farewell');
    await again.keyboard.type('x');
    await untilNotice(again, SAY.closed);
    await server.untilReaders(0);
    await again.click('#again');
    await untilScreen(again, readerScreen(buildDir, []).rows, 'the intro, started again');
    await again.close();
    await server.untilReaders(0);
  });

  test('fifty pages at once, each with its own reader answering its own keys', async () => {
    await server.untilReaders(0);
    const pages = await Promise.all(
      Array.from({ length: 50 }, () => openMagazine(browser, server.url, { width: 640, height: 400 })),
    );
    const intro = readerScreen(buildDir, []).rows;
    const masthead = readerScreen(buildDir, ['x']).rows;
    await Promise.all(pages.map((page) => untilScreen(page, intro, 'the intro')));
    await server.untilReaders(50);
    const even = pages.filter((_, i) => i % 2 === 0);
    const odd = pages.filter((_, i) => i % 2 === 1);
    await Promise.all(even.map((page) => page.keyboard.type('x')));
    await Promise.all(even.map((page) => untilScreen(page, masthead, 'the masthead')));
    for (const page of odd) assert.deepEqual((await pageScreen(page)).rows, intro, 'a key reaches only its own reader');
    await Promise.all(odd.map((page) => page.keyboard.type('x')));
    await Promise.all(odd.map((page) => untilScreen(page, masthead, 'the masthead')));
    await Promise.all(pages.map((page) => page.close()));
    await server.untilReaders(0);
  });

  test('a visitor past the limit is told the room is full, and the page joins by itself once a seat is free', async () => {
    const small = await startServer(buildDir, 1);
    try {
      const first = await openMagazine(browser, small.url);
      await untilScreen(first, readerScreen(buildDir, []).rows, 'the intro');
      const second = await openMagazine(browser, small.url);
      await untilNotice(second, SAY.full);
      await first.close();
      await small.untilReaders(0);
      await untilScreen(second, readerScreen(buildDir, []).rows, 'the intro, in the freed seat, joined by itself');
      await second.close();
    } finally {
      await small.stop();
    }
  });
});

// The screen lies inside the window, from a device pixel's corner (to the
// 64th of a CSS pixel a layout keeps), its cells whole device pixels.
function assertFits(fit, what) {
  const onPixel = (at) => Math.abs(at - Math.round(at)) < fit.ratio / 64;
  assert.ok(onPixel(fit.left) && onPixel(fit.top), `${what}: the screen starts on a device pixel (${fit.left}, ${fit.top})`);
  assert.ok(Number.isInteger(8 * fit.scale), `${what}: a cell is ${8 * fit.scale} device pixels wide`);
  assert.ok(fit.screen[0] >= 0 && fit.screen[1] >= 0, `${what}: the screen starts inside the window`);
  assert.ok(fit.screen[0] + fit.screen[2] <= fit.window[0] + 0.5, `${what}: the screen fits the window's width`);
  assert.ok(fit.screen[1] + fit.screen[3] <= fit.window[1] + 0.5, `${what}: the screen fits the window's height`);
}

describe('every screen', () => {
  withGlyphs('a phone at ratio 3, turned, then at ratio 2: the screen fills the room on whole device pixels, all 25 rows right', async () => {
    const page = await openMagazine(browser, server.url, { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    try {
      await page.bringToFront();
      const v = visitor(page);
      await v.start();
      const upright = await drawnAt(page, 3);
      assertFits(upright, 'portrait at ratio 3');
      assert.ok(upright.screen[2] > 0.9 * 390, `upright, the screen has the phone's width (${upright.screen[2]} CSS pixels)`);
      assert.ok(await page.$eval('#turn', (e) => getComputedStyle(e).display !== 'none'), 'upright, the page says to turn the phone');
      const pageOne = readerScreen(buildDir, PAGE_ONE).rows;
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await within('the screen to widen on its side', page.waitForFunction(() => document.querySelector('#screen .xterm-screen').getBoundingClientRect().width > 500, { timeout: 15000, polling: 50 }), 16000);
      assertFits(await drawnAt(page, 3), 'landscape');
      const keys = await page.$$eval('#keys button', (buttons) => buttons.map((b) => b.getBoundingClientRect().height));
      assert.ok(keys.every((height) => height >= 40), `keys large enough to touch (${keys})`);
      // Zoom, or a move to another monitor, changes the window with the ratio.
      await page.setViewport({ width: 800, height: 380, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      assertFits(await drawnAt(page, 2), 'landscape at ratio 2');
      await untilScreen(page, pageOne, 'PageOne after the ratio changed');
      await v.button('PageDown', PGDN);
    } finally {
      await page.close();
    }
  });

  test("a screen reader gets PageOne's entries with their keys, a pop-up as itself, and the screen has the focus at load", () => withMagazine(browser, server.url, async (page) => {
    const v = visitor(page);
    await v.start();
    assert.ok(await page.evaluate(() => document.activeElement?.closest('#screen') !== null), 'the focus is on the screen');
    // What it hears: the names in the accessibility tree, a line each.
    const hears = async () => {
      const names = [];
      const walk = (node) => {
        if (node.name) names.push(...node.name.split('\n'));
        for (const child of node.children || []) walk(child);
      };
      walk(await page.accessibility.snapshot());
      return names.map((name) => name.trim());
    };
    const untilHeard = async (what, lines) => {
      let heard = [];
      await until(what, async () => {
        heard = await hears();
        return lines.every((line) => heard.includes(line));
      }).catch((error) => {
        throw new Error(`${error.message}: missing ${lines.filter((line) => !heard.includes(line)).join(' | ')}`);
      });
      return heard;
    };
    const entries = [
      "Writer's Block (key W)", 'Announcements (key A)', 'Fillers (key F)', 'BBS Kettlebay Ads (key B)',
      'Roundabout! (key R)', 'Software Reviews (key S)', 'Kettlebay News (key N)', 'Views and News (key V)',
      'Humor and Fun (key H)', "Editor's Corner (key E)", 'Quit (key Q)',
    ];
    const imprint = 'Quillwire Press, Harrow\'s Ford, IN (c) 1994 The Inkwell BBS (317) 555-0142';
    await untilHeard("PageOne's entries with their keys", [...entries, imprint]);

    // The welcome pop-up's lines, each whole, and nothing of the rows beneath.
    const help = await v.button('F1', F1);
    const top = help.rows.findIndex((row) => row.includes('\u2554'));
    const bottom = help.rows.findIndex((row) => row.includes('\u255a'));
    const [left, right] = [help.rows[top].indexOf('\u2554'), help.rows[top].indexOf('\u2557')];
    const popUp = help.rows.slice(top, bottom + 1)
      .map((row) => row.slice(left, right + 1).replace(/[\u2500-\u259f]+/g, ' ').replace(/\s+/g, ' ').trim())
      .filter(Boolean);
    assert.ok(popUp.includes('From Page One just hit any key that is'), `the pop-up's lines (${popUp})`);
    let region = [];
    await until('the live region to hold the pop-up alone', async () => {
      region = await page.$$eval('#screen-text p', (lines) => lines.map((line) => line.textContent));
      return region.join('\n') === popUp.join('\n');
    }).catch((error) => {
      throw new Error(`${error.message}: it holds ${region.join(' | ')}`);
    });
    await untilHeard('the pop-up in the accessibility tree', popUp);
    await v.type('x', 'the pop-up closed');
    await untilHeard('PageOne again once the pop-up is closed', entries);
  }));
});

// A server of four seats behind a proxy the test can cut or darken; the
// page may be served under either's address.
async function serverBehindProxy(options = []) {
  const proxy = await startProxy();
  const direct = await startServer(buildDir, 4, (port) => [
    ...options,
    '--host', `127.0.0.1:${port}`, '--origin', `http://127.0.0.1:${port}`,
    '--host', `127.0.0.1:${proxy.port}`, '--origin', `http://127.0.0.1:${proxy.port}`,
  ]);
  proxy.target = direct.port;
  return { proxy, direct };
}

describe('a dropped connection', () => {
  test('the page comes back to the same screen of the same reader; after the grace period it says the reader ended', async () => {
    const { proxy, direct } = await serverBehindProxy(['--grace', '3']);
    const page = await openMagazine(browser, proxy.url);
    try {
      const v = visitor(page);
      await v.start();
      await v.type('E', "the Editor's Corner");
      await v.type('A', 'an article');
      const article = await v.key(PGDN, () => page.keyboard.press('PageDown'), 'PgDn');
      const reader = direct.readers();
      assert.equal(reader.length, 1);
      const seated = () => page.evaluate(() => window.quillwireVisit.seats);
      const before = await seated();
      proxy.cut();
      await until('the page to take its seat again', async () => (await seated()) > before);
      await untilScreen(page, article.rows, 'the same page of the article, repainted');
      assert.deepEqual(direct.readers(), reader, 'the same reader');
      assert.ok(await page.$eval('#notice', (e) => e.hidden), 'no notice once back');
      await v.key(PGDN, () => page.keyboard.press('PageDown'), 'PgDn after coming back');

      proxy.refusing = true;
      proxy.cut();
      await untilNotice(page, SAY.lost);
      await direct.untilReaders(0);  // the grace period is over
      proxy.refusing = false;
      await untilNotice(page, SAY.gone);
      await page.click('#again');
      await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro of a new reader');
    } finally {
      await page.close();
      await direct.stop();
      await proxy.close();
    }
  });

  test('a link that passes nothing is said within seconds, and the keys typed meanwhile are acted on when it is back', async () => {
    const { proxy, direct } = await serverBehindProxy();
    const page = await openMagazine(browser, proxy.url);
    try {
      const v = visitor(page);
      await v.start();
      await v.type('E', "the Editor's Corner");
      await v.type('A', 'an article');
      const reader = direct.readers();
      proxy.blackHole(true);
      await untilNotice(page, SAY.lost, 10000);
      // Two page turns in the dark: the reader drops what is typed ahead of
      // a key, so each must reach it on its own.
      await page.keyboard.press('PageDown');
      await page.keyboard.press('PageDown');
      assert.equal(await page.$eval('#notice-keys', (e) => e.textContent), '2 keys typed are kept for when the link is back.');
      proxy.blackHole(false);
      await untilScreen(page, readerScreen(buildDir, [...PAGE_ONE, 'E', 'A', PGDN, PGDN]).rows, 'both kept page turns, acted on');
      assert.deepEqual(direct.readers(), reader, 'the same reader');
      assert.ok(await page.$eval('#notice', (e) => e.hidden), 'no notice once back');
    } finally {
      await page.close();
      await direct.stop();
      await proxy.close();
    }
  });

  test('with the server stopped the page says so, and says the server cannot be reached', async () => {
    const small = await startServer(buildDir, 2);
    const page = await openMagazine(browser, small.url);
    try {
      await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro');
      const readers = small.readers();
      await small.stop();
      await untilNotice(page, SAY.shutdown);
      for (const pid of readers) assert.ok(!fs.existsSync(`/proc/${pid}`), 'the reader ended with the server');
      await page.click('#again');
      await untilNotice(page, SAY.unreachable);
    } finally {
      await page.close();
    }
  });
});

describe('the server, as a stranger meets it', () => {
  test('security headers on every answer, no folder listed, a favicon, and compression', async () => {
    for (const name of ['', 'quillwire.js', 'favicon.ico', 'node_modules/', 'nothing-here']) {
      const response = await fetch(server.url + name);
      const headers = response.headers;
      assert.match(headers.get('content-security-policy') || '', /frame-ancestors 'none'/, `${name}: CSP`);
      assert.match(headers.get('content-security-policy') || '', /script-src 'self'/, `${name}: CSP`);
      assert.equal(headers.get('x-content-type-options'), 'nosniff', `${name}`);
      assert.equal(headers.get('x-frame-options'), 'DENY', `${name}`);
      assert.equal(headers.get('referrer-policy'), 'no-referrer', `${name}`);
      await response.arrayBuffer();
      assert.equal(response.status, ['node_modules/', 'nothing-here'].includes(name) ? 404 : 200, `${name}: status`);
    }
    const icon = Buffer.from(await (await fetch(`${server.url}favicon.ico`)).arrayBuffer());
    assert.deepEqual([...icon.subarray(0, 4)], [0, 0, 1, 0], 'an icon file');
    // What a first visit fetches, compressed as a browser asks for it: the
    // page, its script and styles, the terminal library and the PC's glyphs.
    let total = 0;
    const font = glyphsBuilt ? 'quillwire-vga.woff2' : 'DejaVuSansMono.ttf';
    for (const name of ['', 'xterm.css', 'quillwire.css', 'quillwire.js', 'xterm.mjs', 'pc_theme.js', 'protocol.js', font, 'favicon.ico']) {
      const response = await fetch(server.url + name, { headers: { 'Accept-Encoding': 'br, gzip' } });
      assert.equal(response.status, 200, `${name}: served`);
      total += Number(response.headers.get('content-length'));
      await response.arrayBuffer();
    }
    assert.ok(total <= (glyphsBuilt ? 150000 : 400 * 1024), `a first visit weighs ${total} bytes`);
  });

  test('forged Host and Origin are refused, for the page and the socket', async () => {
    const port = server.port;
    const forged = [
      { host: 'evil.example', origin: 'http://evil.example' },
      { host: `evil.example:${port}`, origin: `http://evil.example:${port}` },
      { origin: 'http://evil.example' },
      { origin: 'null' },
    ];
    for (const names of forged) {
      const { status, socket } = await rawUpgrade(port, names);
      socket?.destroy();
      assert.equal(status, 403, `refused: ${JSON.stringify(names)}`);
    }
    const { status, socket } = await rawUpgrade(port);
    assert.equal(status, 101, 'the page\'s own names are taken');
    socket.destroy();
    const page = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/', headers: { Host: 'evil.example' } }, (response) => {
        response.resume();
        resolve(response.statusCode);
      }).on('error', reject);
    });
    assert.equal(page, 421, 'the page is not served under another name');
  });

  test('a 64 MiB message is refused, and the server\'s memory stays where it was', async () => {
    const { socket } = await rawUpgrade(server.port);
    const before = server.memory();
    const size = 64 * 1024 * 1024;
    const header = Buffer.alloc(14);
    header[0] = 0x82;  // the last frame of a binary message
    header[1] = 0x80 | 127;  // masked, a 64-bit length
    header.writeBigUInt64BE(BigInt(size), 2);
    crypto.randomFillSync(header, 10, 4);
    const chunk = Buffer.alloc(1024 * 1024);
    const end = closed(socket);
    let ended = false;
    end.then(() => (ended = true));
    socket.write(header);
    for (let sent = 0; sent < size && !ended; sent += chunk.length)
      if (!socket.write(chunk)) await Promise.race([new Promise((resolve) => socket.once('drain', resolve)), end]);
    await end;
    const after = server.memory();
    assert.ok(after - before < 4 * 1024 * 1024, `the server grew by ${after - before} bytes`);
  });

  test('silent connections end after the idle time and free their seats; an idle reader ends and the page says why', async () => {
    const small = await startServer(buildDir, 2, ['--idle', '2', '--per-address', '4']);
    try {
      const silent = await Promise.all([rawUpgrade(small.port), rawUpgrade(small.port)]);
      for (const { status } of silent) assert.equal(status, 101);
      await Promise.all(silent.map(({ socket }) => closed(socket)));
      const page = await openMagazine(browser, small.url);
      try {
        await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro, the silent ones gone');
        await untilNotice(page, SAY.idle);
        await small.untilReaders(0);
      } finally {
        await page.close();
      }
    } finally {
      await small.stop();
    }
  });

  test('an address that cuts and comes back holds no more readers than its limit; a rule-breaker\'s reader ends at once', async () => {
    const small = await startServer(buildDir, 20, ['--per-address', '4']);
    try {
      // New, cut without a goodbye, again: each cut reader is kept for the
      // grace period, and counts.
      const answers = [];
      for (let i = 0; i < 10; ++i) {
        const visit = await rawVisit(small.port);
        answers.push(visit.secret ? 'seat' : visit.closed);
        visit.socket?.resetAndDestroy();
      }
      assert.deepEqual(answers, ['seat', 'seat', 'seat', 'seat', ...Array(6).fill(4005)], 'four seats, then too many from this address');
      await small.untilReaders(4);
      const other = await rawVisit(small.port, 'new', { from: '127.0.0.2' });
      assert.ok(other.secret, `another address gets a seat (${other.closed})`);
      await small.untilReaders(5);

      // Its own reader back, though its address holds all it may.
      const stranger = await rawVisit(small.port, 'resume nobody-has-this');
      assert.equal(stranger.closed, 4003, 'an unknown secret gets no reader');
      const held = [];
      for (let i = 0; i < 4; ++i) held.push(await rawVisit(small.port, 'new', { from: '127.0.0.3' }));
      const back = await rawVisit(small.port, `resume ${held[0].secret}`, { from: '127.0.0.3' });
      assert.ok(back.secret, `a visitor comes back to their reader at the limit (${back.closed})`);
      await small.untilReaders(9);

      // A message past the limit closes the connection with 1009, and its
      // reader goes with it, not after the grace period.
      other.socket.write(clientFrame(2, Buffer.alloc(8192)));
      await closed(other.socket, 'the server to close the rule-breaker\'s connection');
      await until('the rule-breaker\'s reader to end', () => small.readers().length === 8, 3000);
      for (const visit of [...held, back]) visit.socket?.destroy();
    } finally {
      await small.stop();
    }
  });

  test('a flood of pings gets an answer each half second, and the reader goes on', async () => {
    const visit = await rawVisit(server.port);
    try {
      assert.ok(visit.secret, `a seat (${visit.closed})`);
      const ping = clientFrame(1, 'ping');
      visit.socket.write(Buffer.concat(Array(2000).fill(ping)));
      visit.socket.write(clientFrame(2, 'x'));  // a key: the reader paints the masthead
      // The pongs all go out before the key reaches the reader, so the
      // masthead's words come after the last of them. A key that reaches a
      // reader still starting is type-ahead, which it drops: the key is sent
      // again while nothing comes, a few times at most.
      let pongs = 0;
      let screen = '';
      let pending = null;
      const quiet = Symbol('quiet');
      for (let keys = 1; !screen.includes('P.O. Box 1294');) {
        pending ??= visit.frames.next('the masthead after the pings');
        const frame = await Promise.race([pending, new Promise((resolve) => setTimeout(resolve, 3000, quiet))]);
        if (frame === quiet) {
          assert.ok(++keys <= 5, 'the masthead after the pings, a key sent five times');
          visit.socket.write(clientFrame(2, 'x'));
          continue;
        }
        pending = null;
        assert.ok(frame && frame.opcode !== 8, 'the connection stays open');
        if (frame.opcode === 1 && frame.payload.toString() === 'pong') ++pongs;
        if (frame.opcode === 2) screen += frame.payload.toString();
      }
      assert.ok(pongs >= 1 && pongs <= 3, `${pongs} answers to 2000 pings`);
    } finally {
      visit.socket?.end(clientFrame(8, Buffer.from([0x03, 0xe8])));
    }
  });

  test('a connection that says nothing is closed within seconds; one address holds only a few before they are seated', async () => {
    const small = await startServer(buildDir, 2);
    try {
      const opened = [];
      for (let i = 0; i < 40; ++i) {
        const socket = net.connect(small.port, '127.0.0.1');
        socket.on('error', () => {});
        const end = new Promise((resolve) => socket.once('close', resolve));
        opened.push({ socket, end, closedAt: 0 });
        end.then(() => (opened[i].closedAt = Date.now()));
      }
      const start = Date.now();
      await until('the connections past the few to be closed', () => opened.filter((c) => c.closedAt).length >= 40 - 16);
      const still = opened.filter((c) => !c.closedAt);
      assert.ok(still.length > 0 && still.length <= 16, `${still.length} silent connections held from one address`);
      // Meanwhile another address is served.
      const page = await new Promise((resolve, reject) => {
        http.get({ host: '127.0.0.1', port: small.port, path: '/', localAddress: '127.0.0.2' }, (response) => {
          response.resume();
          resolve(response.statusCode);
        }).on('error', reject);
      });
      assert.equal(page, 200, 'the page from another address');
      await within('every silent connection to be closed', Promise.all(still.map((c) => c.end)), 30000);
      const longest = Math.max(...still.map((c) => c.closedAt - start));
      assert.ok(longest < 15000, `the last silent connection was closed after ${longest} ms`);
    } finally {
      await small.stop();
    }
  });

  test('each coding has its own validator; weak and listed validators answer 304; q=0 is honoured', async () => {
    const get = (headers) => within('an answer for quillwire.js', new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: server.port, path: '/quillwire.js', headers }, (response) => {
        response.resume();
        const { etag, 'content-encoding': coding = null } = response.headers;
        resolve({ status: response.statusCode, coding, etag });
      }).on('error', reject);
    }));
    const cases = [
      ['br, gzip', 'br'],
      ['gzip, br', 'br'],
      ['br;q=0, gzip', 'gzip'],
      ['br;q=0.5, gzip;q=1', 'gzip'],
      ['br;q=0, gzip;q=0', null],
      ['BR;Q=0, gzip;q=0.001', 'gzip'],
      ['*', 'br'],
      ['*;q=0', null],
      ['x-gzip', 'gzip'],
      ['identity', null],
      ['br;q=2, gzip', 'gzip'],
      ['', null],
    ];
    const tags = new Map();
    for (const [accepted, coding] of cases) {
      const got = await get({ 'Accept-Encoding': accepted });
      assert.equal(got.coding, coding, `Accept-Encoding: ${accepted}`);
      assert.match(got.etag, /^"[^"]+"$/, 'a strong validator');
      if (tags.has(coding)) assert.equal(got.etag, tags.get(coding), `one validator for ${coding}`);
      tags.set(coding, got.etag);
    }
    assert.equal(new Set(tags.values()).size, 3, 'br, gzip and identity each have their own');
    const gzip = tags.get('gzip');
    for (const [validator, status] of [
      [gzip, 304],
      [`W/${gzip}`, 304],
      [`"elsewhere", ${gzip}`, 304],
      [`"elsewhere",W/${gzip} , "more"`, 304],
      ['*', 304],
      [tags.get('br'), 200],
      ['"elsewhere"', 200],
      [gzip.slice(0, -1), 200],
    ]) {
      const got = await get({ 'Accept-Encoding': 'gzip', 'If-None-Match': validator });
      assert.equal(got.status, status, `If-None-Match: ${validator}`);
      if (status === 304) assert.equal(got.etag, gzip, 'the 304 names the body it stands for');
    }
  });

  test('two servers from one build run side by side', async () => {
    const second = await startServer(buildDir, 2);
    try {
      await withMagazine(browser, second.url, async (page) => {
        await untilScreen(page, readerScreen(buildDir, []).rows, 'the intro on the second server');
        await withMagazine(browser, server.url, async (first) => {
          const v = visitor(first);
          await v.start();
        });
      });
    } finally {
      await second.stop();
    }
  });
});
