// The web page's costs, measured in Debian's headless Chromium against the page folder served
// by a plain static server, for each of the page's two paths: with threads over shared memory,
// and the single-thread build that browsers without shared memory load (forced here by taking
// the global away, as WebKit has it). For each: the bytes of the files that path loads as served,
// the time from a load's start to the first picture on the canvas (a first visit, which isolates
// the page and loads it once more, and loads with the page's service worker in place), and what a
// standing picture costs: animation frames asked for and pictures drawn while nothing changes. At
// the prompt it counts the pictures a second (the timed entry's 30 passes) and how far the
// countdown strays from the wall clock while the page is hidden behind another tab.
// Goals (never asserted in tests): at most 1 MiB a path, the first picture within 1 s, nothing
// drawn.
//   node page_cost.mjs RESULT.json   (bench/web/run sets WEB_PAGE_FOLDER and WEB_NODE_MODULES)
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const folder = process.env.WEB_PAGE_FOLDER;
const puppeteer = createRequire(path.resolve(process.env.WEB_NODE_MODULES, 'bench.js'))('puppeteer-core');
const loads = 7;
const standingMs = 3000;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
  fs.readFile(path.join(folder, path.basename(name)), (error, data) => {
    if (error) return response.writeHead(404).end();
    return response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                                     'Content-Length': data.length }).end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const pageFiles = ['index.html', 'page.css', 'page.js', 'isolation_worker.js'];
const paths = {
  threads: [...pageFiles, 'tarrowgate.js', 'tarrowgate.wasm', 'tarrowgate.worker.js'],
  single: [...pageFiles, 'tarrowgate_single.js', 'tarrowgate_single.wasm'],
};
const filesOf = (names) => names.map((name) => {
  const data = fs.readFileSync(path.join(folder, name));
  return { name, bytes: data.length, gzip_bytes: zlib.gzipSync(data, { level: 9 }).length };
});

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'tarrowgate-bench-'))}`],
});

// Counts every animation frame the page asks for, from the first script on.
const countAnimationFrames = () => {
  window.animationFramesAsked = 0;
  const ask = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => { window.animationFramesAsked += 1; return ask(callback); };
};

async function firstPicture(page) {
  await page.waitForFunction(() => window.tarrowgatePage?.stats.firstPictureMs !== null &&
                             window.tarrowgatePage?.stats.firstPictureMs !== undefined,
                             { timeout: 20000, polling: 10 });
  return page.evaluate(() => window.tarrowgatePage.stats.firstPictureMs);
}

// One path measured in a browser context of its own (its own service worker registration).
async function measure(program) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(countAnimationFrames);
  if (program === 'single') await page.evaluateOnNewDocument(() => { delete window.SharedArrayBuffer; });
  const visitStart = Date.now();
  await page.goto(address);
  const firstVisitFirstPictureMs = await firstPicture(page);
  const firstVisitWallMs = Date.now() - visitStart;

  const loadTimes = [];
  for (let i = 0; i < loads; i += 1) {
    // A navigation to the page again, as a player's reload (the driver's own reload loses the page
    // when it switches to the isolated one).
    await page.goto(address);
    loadTimes.push(await firstPicture(page));
  }
  loadTimes.sort((a, b) => a - b);

  // The briefing stands until a key: nothing should be asked for or drawn meanwhile.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const before = await page.evaluate(() => ({ asked: window.animationFramesAsked,
                                              drawn: window.tarrowgatePage.stats.pictures }));
  await new Promise((resolve) => setTimeout(resolve, standingMs));
  const afterwards = await page.evaluate(() => ({ asked: window.animationFramesAsked,
                                                  drawn: window.tarrowgatePage.stats.pictures }));
  // To the prompt: the countdown runs, and every pass of the timed entry is a new picture.
  const countdownNow = () => page.evaluate(() => {
    const row = document.querySelectorAll('#rows > div')[1]?.textContent || '';
    const match = /(-?\d+):(\d\d?\.\d{3})/.exec(row);
    return match ? Number(match[1]) * 60 + Number(match[2]) : null;
  });
  const pressUntil = async (condition) => {
    for (let attempt = 0; attempt < 20 && !(await condition()); attempt += 1) {
      await page.keyboard.press('Space');
      await new Promise((resolve) => setTimeout(resolve, 400));
    }
  };
  await pressUntil(async () => (await countdownNow()) !== null);
  const entryStart = await page.evaluate(() => window.tarrowgatePage.stats.pictures);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const entryPicturesPerSecond =
    ((await page.evaluate(() => window.tarrowgatePage.stats.pictures)) - entryStart) / 2;

  const hiddenMs = 5000;
  const countdownBefore = await countdownNow();
  const hiddenFrom = Date.now();
  const other = await context.newPage();
  await other.bringToFront();
  await new Promise((resolve) => setTimeout(resolve, hiddenMs));
  const hidden = await page.evaluate(() => document.visibilityState);
  await page.bringToFront();
  await new Promise((resolve) => setTimeout(resolve, 200));
  const countdownAfter = await countdownNow();
  const countdownDriftS = (countdownBefore - countdownAfter) - (Date.now() - hiddenFrom) / 1000;
  const loaded = await page.evaluate(() => window.tarrowgatePage.stats.program);
  await context.close();
  const files = filesOf(paths[program]);
  return {
    loaded,
    files,
    total_bytes: files.reduce((sum, file) => sum + file.bytes, 0),
    total_goal_bytes: 1024 * 1024,
    first_picture_ms: { first_visit: firstVisitFirstPictureMs, first_visit_wall: firstVisitWallMs,
                        loads: loadTimes, median: loadTimes[Math.floor(loads / 2)],
                        max: loadTimes[loads - 1], goal: 1000 },
    standing_picture: { ms: standingMs, animation_frames_asked: afterwards.asked - before.asked,
                        pictures_drawn: afterwards.drawn - before.drawn, goal: 0 },
    command_entry: { pictures_per_second: entryPicturesPerSecond, passes_goal: 30 },
    background_tab: { hidden_ms: hiddenMs, visibility_while_behind: hidden,
                      countdown_drift_s: countdownDriftS },
  };
}

const result = { threads: await measure('threads'), single: await measure('single') };
await browser.close();
server.close();

fs.writeFileSync(process.argv[2], `${JSON.stringify(result, null, 2)}\n`);

const row = (what, value, goal) => console.log(`${what.padEnd(50)} ${String(value).padStart(12)}   goal ${goal}`);
for (const [program, costs] of Object.entries(result)) {
  console.log(`${program === 'threads' ? 'With threads (shared memory)' : 'Single thread (no shared memory)'}: the page loaded ${costs.loaded}`);
  row('  its files as served (bytes)', costs.total_bytes, '<= 1048576');
  row('  the same gzip-compressed (bytes)', costs.files.reduce((s, f) => s + f.gzip_bytes, 0), '-');
  row('  first picture, first visit (ms since load start)', Math.round(costs.first_picture_ms.first_visit), '-');
  row(`  first picture, median of ${loads} loads (ms)`, Math.round(costs.first_picture_ms.median), '<= 1000');
  row(`  first picture, slowest of ${loads} loads (ms)`, Math.round(costs.first_picture_ms.max), '<= 1000');
  row(`  animation frames asked, ${standingMs} ms standing`, costs.standing_picture.animation_frames_asked, '0');
  row(`  pictures drawn, ${standingMs} ms standing`, costs.standing_picture.pictures_drawn, '0');
  row('  pictures drawn a second at the prompt', costs.command_entry.pictures_per_second, 'up to 30 (a pass each)');
  row(`  countdown off the clock after ${costs.background_tab.hidden_ms} ms ${costs.background_tab.visibility_while_behind} (s)`,
      costs.background_tab.countdown_drift_s.toFixed(3), 'about 0');
}
