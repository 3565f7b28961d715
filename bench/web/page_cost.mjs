// The web page's costs, measured in Debian's headless Chromium against the page folder served
// by a plain static server: the bytes of every file of the folder as served, the time from a
// load's start to the first picture on the canvas (a first visit, which isolates the page and
// loads it once more, and loads with the page's service worker in place), and what a standing
// picture costs: animation frames asked for and pictures drawn while nothing changes. At the
// prompt it counts the pictures a second (the timed entry's 30 passes) and how far the countdown
// strays from the wall clock while the page is hidden behind another tab.
// The standing picture is also measured beside the desktop window's, in the same windows of
// time: both programs at their briefing, the CPU of each (the page's: its renderer process with
// the runtime's workers, and Chromium as a whole; the window's: the game's process and the X
// server) and how often the thread that presents wakes (the page's thread, the renderer's first
// thread, and the window thread, the game's first: voluntary and forced context switches in
// /proc), with the runtime's wakes of the page counted by the page itself.
// Goals (never asserted in tests): at most 1 MiB, the first picture within 1 s, nothing drawn
// and no animation frame while the picture stands, the page's thread woken no more often than
// the window thread.
//   node page_cost.mjs RESULT.json   (bench/web/run sets WEB_PAGE_FOLDER, WEB_NODE_MODULES,
//   WEB_DESKTOP_GAME and DISPLAY, and names the X server's process in WEB_X_SERVER_PID)
import { spawn } from 'node:child_process';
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
const besideWindows = 3;
const besideMs = 5000;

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

const files = fs.readdirSync(folder).map((name) => {
  const data = fs.readFileSync(path.join(folder, name));
  return { name, bytes: data.length, gzip_bytes: zlib.gzipSync(data, { level: 9 }).length };
});
const totalBytes = files.reduce((sum, file) => sum + file.bytes, 0);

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

// --- /proc: CPU of a process and wakes of a thread ---------------------------------------------

const clockTicks = 100;  // USER_HZ, the unit of /proc's CPU times
const readText = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return ''; } };
// The fields of a stat file after the command's name, which may hold spaces.
const statFields = (file) => { const stat = readText(file); return stat.slice(stat.lastIndexOf(')') + 2).split(' '); };
const cpuSeconds = (pid) => { const f = statFields(`/proc/${pid}/stat`); return (Number(f[11] || 0) + Number(f[12] || 0)) / clockTicks; };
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
const threadNames = (pid) => {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).map((tid) => readText(`/proc/${pid}/task/${tid}/comm`).trim());
  } catch { return []; }
};
// The renderer that runs the game's page: the one with the runtime's workers.
function gameRenderer(browserPid) {
  const renderers = descendants(browserPid)
    .filter((pid) => readText(`/proc/${pid}/cmdline`).includes('--type=renderer'))
    .map((pid) => ({ pid, names: threadNames(pid) }));
  renderers.sort((a, b) => b.names.filter((n) => n.startsWith('DedicatedWorker')).length -
                           a.names.filter((n) => n.startsWith('DedicatedWorker')).length ||
                           b.names.length - a.names.length);
  return renderers[0];
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function firstPicture(page) {
  await page.waitForFunction(() => window.tarrowgatePage?.stats.firstPictureMs !== null &&
                             window.tarrowgatePage?.stats.firstPictureMs !== undefined,
                             { timeout: 20000, polling: 10 });
  return page.evaluate(() => window.tarrowgatePage.stats.firstPictureMs);
}

const page = await browser.newPage();
// A reload in the middle of a case asks first; the player here says to leave.
page.on('dialog', (dialog) => dialog.accept());
await page.evaluateOnNewDocument(countAnimationFrames);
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
// Both standing pictures side by side, in the same windows of time: the page at its briefing and
// the desktop game at its own, each program's counters read from /proc around each window.
let beside = null;
if (process.env.WEB_DESKTOP_GAME && process.env.DISPLAY) {
  const game = spawn(process.env.WEB_DESKTOP_GAME, [], { stdio: 'ignore' });
  const gameEnded = new Promise((resolve) => game.on('exit', resolve));
  await sleep(3000);  // the window is up and its briefing stands
  const xServer = Number(process.env.WEB_X_SERVER_PID || 0);
  const renderer = gameRenderer(browser.process().pid);
  const chromium = descendants(browser.process().pid);
  const read = () => ({
    at: performance.now(), gameCpu: cpuSeconds(game.pid), windowWakes: threadSwitches(game.pid),
    xCpu: xServer ? cpuSeconds(xServer) : 0, rendererCpu: cpuSeconds(renderer.pid),
    pageWakes: threadSwitches(renderer.pid),
    chromiumCpu: chromium.reduce((sum, pid) => sum + cpuSeconds(pid), 0),
  });
  // Where the renderer's CPU goes, thread by thread, over all the windows.
  const threadCpu = () => Object.fromEntries(fs.readdirSync(`/proc/${renderer.pid}/task`).map((tid) => {
    const f = statFields(`/proc/${renderer.pid}/task/${tid}/stat`);
    return [tid, { name: readText(`/proc/${renderer.pid}/task/${tid}/comm`).trim(),
                   seconds: (Number(f[11] || 0) + Number(f[12] || 0)) / clockTicks }];
  }));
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
  beside = { window_ms: besideMs, windows, medians,
             page_thread: readText(`/proc/${renderer.pid}/comm`).trim(), renderer_threads_busy: busiestThreads };
}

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
const other = await browser.newPage();
await other.bringToFront();
await new Promise((resolve) => setTimeout(resolve, hiddenMs));
const hidden = await page.evaluate(() => document.visibilityState);
await page.bringToFront();
await new Promise((resolve) => setTimeout(resolve, 200));
const countdownAfter = await countdownNow();
const countdownDriftS = (countdownBefore - countdownAfter) - (Date.now() - hiddenFrom) / 1000;

await browser.close();
server.close();

const result = {
  files,
  total_bytes: totalBytes,
  total_goal_bytes: 1024 * 1024,
  first_picture_ms: { first_visit: firstVisitFirstPictureMs, first_visit_wall: firstVisitWallMs,
                      loads: loadTimes, median: loadTimes[Math.floor(loads / 2)],
                      max: loadTimes[loads - 1], goal: 1000 },
  standing_picture: { ms: standingMs, animation_frames_asked: afterwards.asked - before.asked,
                      pictures_drawn: afterwards.drawn - before.drawn, goal: 0 },
  command_entry: { pictures_per_second: entryPicturesPerSecond, passes_goal: 30 },
  background_tab: { hidden_ms: hiddenMs, visibility_while_behind: hidden,
                    countdown_drift_s: countdownDriftS },
  standing_beside_the_window: beside,
};
fs.writeFileSync(process.argv[2], `${JSON.stringify(result, null, 2)}\n`);

const row = (what, value, goal) => console.log(`${what.padEnd(46)} ${String(value).padStart(12)}   goal ${goal}`);
row('build/web, every file as served (bytes)', totalBytes, '<= 1048576');
row('  the same gzip-compressed (bytes)', files.reduce((s, f) => s + f.gzip_bytes, 0), '-');
row('first picture, first visit (ms since load start)', Math.round(firstVisitFirstPictureMs), '-');
row(`first picture, median of ${loads} loads (ms)`, Math.round(result.first_picture_ms.median), '<= 1000');
row(`first picture, slowest of ${loads} loads (ms)`, Math.round(result.first_picture_ms.max), '<= 1000');
row(`animation frames asked, ${standingMs} ms standing`, result.standing_picture.animation_frames_asked, '0');
row(`pictures drawn, ${standingMs} ms standing`, result.standing_picture.pictures_drawn, '0');
row('pictures drawn a second at the prompt', entryPicturesPerSecond, 'up to 30 (a pass each)');
row(`countdown off the clock after ${hiddenMs} ms ${hidden} (s)`, countdownDriftS.toFixed(3), 'about 0');
if (beside) {
  const m = beside.medians;
  const shown = (value) => value.toFixed(2);
  console.log(`Standing pictures side by side, median of ${besideWindows} windows of ${besideMs} ms:`);
  row('  the page: its thread woken a second', shown(m.page_thread_wakes_per_s), `<= the window's`);
  row('  the window: its thread woken a second', shown(m.window_thread_wakes_per_s), '-');
  row("  the page: the runtime's wakes a second", shown(m.runtime_wakes_per_s), '0');
  row('  the page: animation frames asked', m.animation_frames_asked, '0');
  row('  the page: its renderer (% of a core)', shown(m.renderer_cpu_percent), '-');
  row('  the page: Chromium, every process (%)', shown(m.chromium_cpu_percent), '-');
  row("  the window: the game's process (%)", shown(m.game_cpu_percent), '-');
  row('  the window: the X server (%)', shown(m.x_server_cpu_percent), '-');
} else {
  console.log('Standing pictures side by side: not measured (no WEB_DESKTOP_GAME or DISPLAY)');
}
