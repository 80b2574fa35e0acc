// The magazine in a real browser: tools/serve-web, the page and one
// `quillwire --web` per visitor, driven through the system's Chromium. Every
// screen the page shows is compared with the reader's own screen model
// (qwshot), row by row.
//
//   node tests/web/browser_test.mjs BUILD_DIR
// Exit 77 (skipped) when a tool is missing and CI is not set.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import {
  launchBrowser,
  loadPuppeteer,
  missingTool,
  openMagazine,
  pageScreen,
  pcPalette,
  readerScreen,
  scratchDir,
  startServer,
  untilNotice,
  untilScreen,
  withMagazine,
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
  server = await startServer(buildDir, 60);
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
    const help = await v.button('f1', F1);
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
    await v.button('pgdn', PGDN);
    await v.button('home', HOME);
    await v.button('esc', '\\e');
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
      await v.button('f2', F2);
      await v.key(`${name}\r`, () => page.keyboard.type(`${name}\r`), 'the saved article');
      assert.equal((await named).suggestedFilename, 'Holiday Notes.txt');
      await done;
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
    await untilNotice(again, 'The magazine is closed.');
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

  test('a visitor past the limit is told the room is full, and gets in once a seat is free', async () => {
    const small = await startServer(buildDir, 1);
    try {
      const first = await openMagazine(browser, small.url);
      await untilScreen(first, readerScreen(buildDir, []).rows, 'the intro');
      const second = await openMagazine(browser, small.url);
      await untilNotice(second, 'Every seat in the reading room is taken just now. Please try again in a few minutes.');
      await first.close();
      await small.untilReaders(0);
      await second.click('#again');
      await untilScreen(second, readerScreen(buildDir, []).rows, 'the intro, in the freed seat');
      await second.close();
    } finally {
      await small.stop();
    }
  });
});
