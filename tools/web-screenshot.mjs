#!/usr/bin/env node
// Takes the README's picture of the magazine in a browser: PageOne on the page
// that tools/serve-web serves, through the system's headless Chromium.
//
//   tools/web-screenshot.mjs [BUILD_DIR] [OUT.png]   (default build, docs/screenshots/web.png)
import path from 'node:path';

import {
  SOURCE_DIR,
  launchBrowser,
  loadPuppeteer,
  openMagazine,
  readerScreen,
  startServer,
  untilScreen,
} from '../tests/web/harness.mjs';

const buildDir = path.resolve(process.argv[2] || path.join(SOURCE_DIR, 'build'));
const out = path.resolve(process.argv[3] || path.join(SOURCE_DIR, 'docs', 'screenshots', 'web.png'));

const server = await startServer(buildDir, 1);
const browser = await launchBrowser(loadPuppeteer(buildDir));
try {
  const page = await openMagazine(browser, server.url, { width: Number(process.env.QW_SHOT_WIDTH || 1320), height: Number(process.env.QW_SHOT_HEIGHT || 880) });
  const bursts = [];
  await untilScreen(page, readerScreen(buildDir, bursts).rows, 'the intro');
  for (const key of ['x', 'x']) {
    bursts.push(key);
    await page.keyboard.type(key);
    await untilScreen(page, readerScreen(buildDir, bursts).rows, 'the next screen');
  }
  await page.screenshot({ path: out });
  console.log(`written: ${path.relative(process.cwd(), out)}`);
} finally {
  await browser.close();
  await server.stop();
}
