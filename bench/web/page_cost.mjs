// The web page's costs, measured in Debian's headless Chromium against the page folder served
// by a plain static server, for each of the page's two paths: with threads over shared memory,
// and the single-thread build that browsers without shared memory load (forced here by taking
// the global away, as WebKit has it). For each: the bytes of the files that path loads as served,
// the time from a load's start to the first picture on the canvas (a first visit, which isolates
// the page and loads it once more, and loads with the page's service worker in place), and what a
// standing picture costs: animation frames asked for and pictures drawn while nothing changes. At
// the prompt it counts the pictures a second (the timed entry's 30 passes) and how far the
// countdown strays from the wall clock while the page is hidden behind another tab.
// The standing picture is also measured beside the desktop window's, in the same windows of
// time: both programs at their briefing, the CPU of each (the page's: its renderer process with
// the runtime's workers, and Chromium as a whole; the window's: the game's process and the X
// server) and how often the thread that presents wakes (the page's thread, the renderer's first
// thread, and the window thread, the game's first: voluntary and forced context switches in
// /proc), with the runtime's wakes of the page counted by the page itself.
// Goals (never asserted in tests): at most 1 MiB a path, the first picture within 1 s, nothing
// drawn and no animation frame while the picture stands, the page's thread woken no more often
// than the window thread.
//   node page_cost.mjs RESULT.json   (bench/web/run sets WEB_PAGE_FOLDER, WEB_NODE_MODULES,
//   WEB_DESKTOP_GAME and DISPLAY, and names the X server's process in WEB_X_SERVER_PID)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

import { serveFolder } from './static_server.mjs';

const folder = process.env.WEB_PAGE_FOLDER;
const puppeteer = createRequire(path.resolve(process.env.WEB_NODE_MODULES, 'bench.js'))('puppeteer-core');
const loads = 7;
const standingMs = 3000;
const besideWindows = 3;
const besideMs = 5000;
const hiddenMs = 5000;

const { server, address } = await serveFolder(folder);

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// --- /proc: CPU of a process and wakes of a thread ---------------------------------------------

const clockTicks = 100;  // USER_HZ, the unit of /proc's CPU times
const readText = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return ''; } };
// The fields of a stat file after the command's name, which may hold spaces.
const statFields = (file) => { const stat = readText(file); return stat.slice(stat.lastIndexOf(')') + 2).split(' '); };
const statSeconds = (file) => { const f = statFields(file); return (Number(f[11] || 0) + Number(f[12] || 0)) / clockTicks; };
const cpuSeconds = (pid) => statSeconds(`/proc/${pid}/stat`);
// Every time a thread sleeps and is woken it is switched out once (voluntarily); forced switches
// are counted too, so that a thread that never sleeps still shows what it costs.
function threadSwitches(pid, tid = pid) {
  const status = readText(`/proc/${pid}/task/${tid}/status`);
  const count = (name) => Number((new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status) || [0, 0])[1]);
  return count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches');
}
function descendants(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    const parent = Number(statFields(`/proc/${name}/stat`)[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [root];
  for (let i = 0; i < found.length; i += 1) found.push(...(children.get(found[i]) || []));
  return found;
}
// The renderer that runs a page: the one whose first thread spends the CPU of a short busy loop
// run in the page. Counting workers cannot tell it on the single-thread path, which has none.
async function rendererOf(page) {
  const renderers = descendants(browser.process().pid)
    .filter((pid) => readText(`/proc/${pid}/cmdline`).includes('--type=renderer'));
  const firstThread = (pid) => statSeconds(`/proc/${pid}/task/${pid}/stat`);
  const before = renderers.map(firstThread);
  await page.evaluate(() => { const end = performance.now() + 300; while (performance.now() < end); });
  const spent = renderers.map((pid, i) => firstThread(pid) - before[i]);
  return renderers[spent.indexOf(Math.max(...spent))];
}

async function firstPicture(page) {
  await page.waitForFunction(() => window.tarrowgatePage?.stats.firstPictureMs !== null &&
                             window.tarrowgatePage?.stats.firstPictureMs !== undefined,
                             { timeout: 20000, polling: 10 });
  return page.evaluate(() => window.tarrowgatePage.stats.firstPictureMs);
}

// --- What is measured of a path, in order ------------------------------------------------------
// Each step takes the path's page at the state the step before left it in and returns its share
// of the path's figures.

async function firstPictures({ page }) {
  const visitStart = Date.now();
  await page.goto(address);
  const firstVisit = await firstPicture(page);
  const firstVisitWallMs = Date.now() - visitStart;
  const loadTimes = [];
  for (let i = 0; i < loads; i += 1) {
    // A navigation to the page again, as a player's reload (the driver's own reload loses the page
    // when it switches to the isolated one).
    await page.goto(address);
    loadTimes.push(await firstPicture(page));
  }
  loadTimes.sort((a, b) => a - b);
  return {
    loaded: await page.evaluate(() => window.tarrowgatePage.stats.program),
    first_picture_ms: { first_visit: firstVisit, first_visit_wall: firstVisitWallMs, loads: loadTimes,
                        median: loadTimes[Math.floor(loads / 2)], max: loadTimes[loads - 1], goal: 1000 },
  };
}

// The briefing stands until a key: nothing should be asked for or drawn meanwhile.
async function standingPicture({ page }) {
  const counts = () => page.evaluate(() => ({ asked: window.animationFramesAsked,
                                              drawn: window.tarrowgatePage.stats.pictures }));
  await sleep(1000);
  const before = await counts();
  await sleep(standingMs);
  const afterwards = await counts();
  return { standing_picture: { ms: standingMs, animation_frames_asked: afterwards.asked - before.asked,
                               pictures_drawn: afterwards.drawn - before.drawn, goal: 0 } };
}

// Both standing pictures side by side, in the same windows of time: the page at its briefing and
// the desktop game at its own, each program's counters read from /proc around each window.
async function besideTheWindow({ page }) {
  if (!process.env.WEB_DESKTOP_GAME || !process.env.DISPLAY) return { standing_beside_the_window: null };
  const game = spawn(process.env.WEB_DESKTOP_GAME, [], { stdio: 'ignore' });
  const gameEnded = new Promise((resolve) => game.on('exit', resolve));
  await sleep(3000);  // the window is up and its briefing stands
  const xServer = Number(process.env.WEB_X_SERVER_PID || 0);
  const renderer = await rendererOf(page);
  const chromium = descendants(browser.process().pid);
  const read = () => ({
    at: performance.now(), gameCpu: cpuSeconds(game.pid), windowWakes: threadSwitches(game.pid),
    xCpu: xServer ? cpuSeconds(xServer) : 0, rendererCpu: cpuSeconds(renderer),
    pageWakes: threadSwitches(renderer),
    chromiumCpu: chromium.reduce((sum, pid) => sum + cpuSeconds(pid), 0),
  });
  // Where the renderer's CPU goes, thread by thread, over all the windows.
  const threadCpu = () => Object.fromEntries(fs.readdirSync(`/proc/${renderer}/task`).map((tid) => [
    tid, { name: readText(`/proc/${renderer}/task/${tid}/comm`).trim(),
           seconds: statSeconds(`/proc/${renderer}/task/${tid}/stat`) }]));
  const threadsBefore = threadCpu();
  const windows = [];
  for (let i = 0; i < besideWindows; i += 1) {
    // The driver's own calls run on the page's thread: they stay outside the window.
    const runtimeWakesBefore = await page.evaluate(() => window.tarrowgatePage.stats.wakes);
    const asked = await page.evaluate(() => window.animationFramesAsked);
    const start = read();
    await sleep(besideMs);
    const end = read();
    const runtimeWakes = (await page.evaluate(() => window.tarrowgatePage.stats.wakes)) - runtimeWakesBefore;
    const askedDuring = (await page.evaluate(() => window.animationFramesAsked)) - asked;
    const seconds = (end.at - start.at) / 1000;
    const rate = (name) => (end[name] - start[name]) / seconds;
    windows.push({ page_thread_wakes_per_s: rate('pageWakes'), window_thread_wakes_per_s: rate('windowWakes'),
                   runtime_wakes_per_s: runtimeWakes / seconds, animation_frames_asked: askedDuring,
                   renderer_cpu_percent: 100 * rate('rendererCpu'), chromium_cpu_percent: 100 * rate('chromiumCpu'),
                   game_cpu_percent: 100 * rate('gameCpu'), x_server_cpu_percent: 100 * rate('xCpu') });
  }
  const threadsAfter = threadCpu();
  const busiestThreads = Object.entries(threadsAfter)
    .map(([tid, { name, seconds }]) => ({ name, cpu_seconds: seconds - (threadsBefore[tid]?.seconds || 0) }))
    .filter((thread) => thread.cpu_seconds > 0).sort((a, b) => b.cpu_seconds - a.cpu_seconds);
  game.kill('SIGTERM');
  await gameEnded;
  const medians = {};
  for (const name of Object.keys(windows[0])) medians[name] = median(windows.map((w) => w[name]));
  return { standing_beside_the_window: { window_ms: besideMs, windows, medians,
                                         page_thread: readText(`/proc/${renderer}/comm`).trim(),
                                         renderer_threads_busy: busiestThreads } };
}

const countdownNow = (page) => page.evaluate(() => {
  const row = document.querySelectorAll('#rows > div')[1]?.textContent || '';
  const match = /(-?\d+):(\d\d?\.\d{3})/.exec(row);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
});

// To the prompt: the countdown runs, and every pass of the timed entry is a new picture.
async function promptPace({ page }) {
  for (let attempt = 0; attempt < 20 && (await countdownNow(page)) === null; attempt += 1) {
    await page.keyboard.press('Space');
    await sleep(400);
  }
  const pictures = () => page.evaluate(() => window.tarrowgatePage.stats.pictures);
  const entryStart = await pictures();
  await sleep(2000);
  return { command_entry: { pictures_per_second: ((await pictures()) - entryStart) / 2, passes_goal: 30 } };
}

async function behindAnotherTab({ page, context }) {
  const countdownBefore = await countdownNow(page);
  const hiddenFrom = Date.now();
  const other = await context.newPage();
  await other.bringToFront();
  await sleep(hiddenMs);
  const hidden = await page.evaluate(() => document.visibilityState);
  await page.bringToFront();
  await sleep(200);
  const countdownAfter = await countdownNow(page);
  return { background_tab: { hidden_ms: hiddenMs, visibility_while_behind: hidden,
                             countdown_drift_s: (countdownBefore - countdownAfter) - (Date.now() - hiddenFrom) / 1000 } };
}

const steps = [firstPictures, standingPicture, besideTheWindow, promptPace, behindAnotherTab];

// One path measured in a browser context of its own (its own service worker registration).
async function measure(program) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // A reload in the middle of a case asks first; the player here says to leave.
  page.on('dialog', (dialog) => dialog.accept());
  await page.evaluateOnNewDocument(countAnimationFrames);
  if (program === 'single') await page.evaluateOnNewDocument(() => { delete window.SharedArrayBuffer; });
  const files = filesOf(paths[program]);
  const costs = { loaded: null, files, total_bytes: files.reduce((sum, file) => sum + file.bytes, 0),
                  total_goal_bytes: 1024 * 1024 };
  for (const step of steps) Object.assign(costs, await step({ page, context }));
  await context.close();
  return costs;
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
  const beside = costs.standing_beside_the_window;
  if (!beside) {
    console.log('  beside the desktop window: not measured (no WEB_DESKTOP_GAME or DISPLAY)');
    continue;
  }
  const m = beside.medians;
  const shown = (value) => value.toFixed(2);
  console.log(`  beside the desktop window, median of ${besideWindows} windows of ${besideMs} ms:`);
  row('    the page: its thread woken a second', shown(m.page_thread_wakes_per_s), `<= the window's`);
  row('    the window: its thread woken a second', shown(m.window_thread_wakes_per_s), '-');
  row("    the page: the runtime's wakes a second", shown(m.runtime_wakes_per_s), '0');
  row('    the page: animation frames asked', m.animation_frames_asked, '0');
  row('    the page: its renderer (% of a core)', shown(m.renderer_cpu_percent), '-');
  row('    the page: Chromium, every process (%)', shown(m.chromium_cpu_percent), '-');
  row("    the window: the game's process (%)", shown(m.game_cpu_percent), '-');
  row('    the window: the X server (%)', shown(m.x_server_cpu_percent), '-');
}
