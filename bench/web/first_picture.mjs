// The page's first picture: the time from a navigation's start to the first frame drawn on the
// canvas (the page's own stats.firstPictureMs, taken on the navigation's clock), in Debian's
// headless Chromium against the page folder served by a plain static server. One visit first
// warms the cache and puts the page's service worker in place; then `loads` navigations are
// measured, as a returning player's.
//   node first_picture.mjs RESULT.json [LOADS]   (WEB_PAGE_FOLDER, WEB_NODE_MODULES as for
//   page_cost.mjs)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { serveFolder } from './static_server.mjs';

const folder = process.env.WEB_PAGE_FOLDER;
const puppeteer = createRequire(path.resolve(process.env.WEB_NODE_MODULES, 'bench.js'))('puppeteer-core');
const loads = Number(process.argv[3] || 5);

const { server, address } = await serveFolder(folder);

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'tarrowgate-first-picture-'))}`],
});

async function firstPicture(page) {
  await page.waitForFunction(() => typeof window.tarrowgatePage?.stats.firstPictureMs === 'number',
                             { timeout: 20000, polling: 10 });
  return page.evaluate(() => window.tarrowgatePage.stats.firstPictureMs);
}

const page = await browser.newPage();
// A reload in the middle of a case asks first; the player here says to leave.
page.on('dialog', (dialog) => dialog.accept());
await page.goto(address);
const firstVisitMs = await firstPicture(page);
const times = [];
for (let i = 0; i < loads; i += 1) {
  await page.goto(address);
  times.push(await firstPicture(page));
}
await browser.close();
server.close();

const sorted = [...times].sort((a, b) => a - b);
const median = loads % 2 === 1 ? sorted[(loads - 1) / 2]
  : (sorted[loads / 2 - 1] + sorted[loads / 2]) / 2;
const result = { first_visit_ms: firstVisitMs, loads_ms: times, median_ms: median,
                 max_ms: sorted[loads - 1] };
fs.writeFileSync(process.argv[2], `${JSON.stringify(result, null, 2)}\n`);
console.log(JSON.stringify(result));
