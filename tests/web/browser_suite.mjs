// The game played in a browser page: Debian's headless Chromium and Firefox driven by
// puppeteer-core (Firefox through WebDriver BiDi), and WebKit (MiniBrowser driven by Debian's
// WebKitWebDriver under the suite's own Xvfb); the page served by a plain static server with no
// special headers (the page isolates itself where it can), keys typed as a player types them, and
// the canvas read back cell by cell with the runtime's own glyphs and colours (glyphs.json,
// written by desktop_reference.cpp beside the desktop window's pictures this suite compares the
// page with). Run through ctest (tests/web/CMakeLists.txt).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the suite through ctest -L web`);
  return value;
}

const pageFolder = setting('WEB_PAGE_FOLDER');
const faultsFolder = setting('WEB_FAULTS_PAGE_FOLDER');
const referenceFolder = setting('WEB_REFERENCE_FOLDER');
const artifactFolder = setting('WEB_ARTIFACT_FOLDER');
const puppeteer = createRequire(path.resolve(setting('WEB_NODE_MODULES'), 'suite.js'))('puppeteer-core');

const columns = 80;
const rows = 25;
const cellWidth = 8;
const cellHeight = 16;
const frameWidth = columns * cellWidth;
const frameHeight = rows * cellHeight;
const defaultWait = 20000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- The page's server: plain files, no headers beyond the type and length ---------------------

const contentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// `missing` names files the server answers 404 for under a prefix of their own (a broken copy
// of the game); `extra` holds pages of the site beside the game's files.
function startServer(folders, missing = {}, extra = {}) {
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
    if (pathname in extra) {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(extra[pathname]);
      return;
    }
    const [, prefix, ...rest] = pathname.split('/');
    const name = rest.join('/') || 'index.html';
    if (!(prefix in folders) || name.split('/').includes('..') ||
        (missing[prefix] || []).some((pattern) => pattern.test(name))) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(path.join(folders[prefix], name), (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': contentTypes[path.extname(name)] || 'application/octet-stream',
        'Content-Length': data.length,
      }).end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Reading the canvas ------------------------------------------------------------------------

const tables = JSON.parse(fs.readFileSync(path.join(referenceFolder, 'glyphs.json'), 'utf8'));
const glyphIndex = new Map();  // rows joined -> the lowest code with that bitmap
tables.glyphs.forEach((glyphRows, code) => {
  const key = glyphRows.join(',');
  if (!glyphIndex.has(key)) glyphIndex.set(key, code);
});
const colourIndex = new Map();
tables.colours.forEach((rgb, index) => { if (!colourIndex.has(rgb)) colourIndex.set(rgb, index); });

function rgbAt(rgba, x, y) {
  const i = (y * frameWidth + x) * 4;
  return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
}

// One cell as the acceptance suite's screen reader reads it: exactly one glyph in at most two
// text colours; one colour is a blank on a background (0-7) or else the full block; when a glyph
// and its inverse both fit, the lower code wins.
function decodeCell(rgba, row, column) {
  const x0 = (column - 1) * cellWidth;
  const y0 = (row - 1) * cellHeight;
  const colours = [];
  const mask = [];
  for (let y = 0; y < cellHeight; y += 1) {
    let bits = 0;
    for (let x = 0; x < cellWidth; x += 1) {
      const rgb = rgbAt(rgba, x0 + x, y0 + y);
      const index = colourIndex.get(rgb);
      if (index === undefined) {
        throw new Error(`row ${row}, column ${column}: pixel #${rgb.toString(16)} is no text colour`);
      }
      if (colours.length === 0) colours.push(index);
      if (index === colours[0]) {
        bits |= 0x80 >> x;
      } else if (colours.length === 1 || colours[1] === index) {
        colours[1] = index;
      } else {
        throw new Error(`row ${row}, column ${column} holds three colours`);
      }
    }
    mask.push(bits);
  }
  if (colours.length === 1) {
    return colours[0] <= 7 ? { code: 32, foreground: -1, background: colours[0] }
      : { code: 219, foreground: colours[0], background: -1 };
  }
  let best = null;
  const consider = (lit, foreground, background) => {
    if (background > 7) return;
    const code = glyphIndex.get(lit.join(','));
    if (code !== undefined && (best === null || code < best.code)) {
      best = { code, foreground, background };
    }
  };
  consider(mask, colours[0], colours[1]);
  consider(mask.map((bits) => ~bits & 0xFF), colours[1], colours[0]);
  if (best === null) throw new Error(`row ${row}, column ${column} matches no glyph`);
  return best;
}

function decodeScreen(rgba) {
  const cells = [];
  for (let row = 1; row <= rows; row += 1) {
    for (let column = 1; column <= columns; column += 1) cells.push(decodeCell(rgba, row, column));
  }
  const at = (row, column) => cells[(row - 1) * columns + column - 1];
  const rowText = (row) => {
    let text = '';
    for (let column = 1; column <= columns; column += 1) {
      const { code } = at(row, column);
      text += code >= 32 && code <= 126 ? String.fromCharCode(code) : '\u00B7';
    }
    return text;
  };
  const rowTrimmed = (row) => rowText(row).trimEnd();
  const text = () => Array.from({ length: rows }, (_, i) => `${String(i + 1).padStart(2)}|${rowTrimmed(i + 1)}`).join('\n');
  return { cells, at, rowText, rowTrimmed, text };
}

// The canvas's pixels and the page's text rows, taken in one turn of the page's event loop so
// that no picture is drawn between them.
async function look(page) {
  const seen = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    const textRows = [...document.querySelectorAll('#rows > div')].map((row) => row.textContent);
    return { pixels: btoa(binary), textRows };
  });
  return { rgba: Buffer.from(seen.pixels, 'base64'), textRows: seen.textRows };
}

async function waitFor(page, what, condition, timeout = defaultWait) {
  const end = Date.now() + timeout;
  let last = 'nothing decoded yet';
  for (;;) {
    try {
      const seen = await look(page);
      const screen = decodeScreen(seen.rgba);
      if (condition(screen)) return { ...seen, screen };
      last = screen.text();
    } catch (error) {
      last = error.message;
    }
    if (Date.now() > end) throw new Error(`no ${what} within ${timeout} ms; the screen:\n${last}`);
    await sleep(50);
  }
}

// --- The game as the player sees it (tests/acceptance/game_play.cpp) ---------------------------

const gameForeground = 8;
const gameBackground = 0;
const endingForeground = 14;
const endingBackground = 1;
const closingPrompt = 'Press any key to continue';
const anyText = '\u0001';

// Exits and description rows of locations 1 to 8.
const locations = [
  { exits: 'EAST', rows: 2 }, { exits: 'NORTH, SOUTH, OR WEST', rows: 2 }, { exits: 'NORTH', rows: 3 },
  { exits: 'EAST OR SOUTH', rows: 3 }, { exits: 'WEST OR SOUTH', rows: 2 },
  { exits: 'NORTH OR SOUTH', rows: 2 }, { exits: 'NORTH OR EAST', rows: 3 }, { exits: 'WEST', rows: 6 },
];
const promptRow = (location) => 17 + locations[location - 1].rows;

// The countdown in row 2, columns 32-42, " mmm:ss.sss", as seconds; null when it is not there.
function countdown(screen) {
  const row = screen.rowText(2);
  if (row.slice(0, 31).trim() !== '' || row.slice(42).trim() !== '') return null;
  const match = /^ +(-?\d+):( ?\d\d?\.\d{3})$/.exec(row.slice(31, 42));
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

function coloursAre(screen, foreground, background) {
  return screen.cells.every((cell) => (cell.background === -1 || cell.background === background) &&
                                      (cell.foreground === -1 || cell.foreground === foreground));
}

const atTurn = (location) => (screen) =>
  countdown(screen) !== null && screen.rowTrimmed(promptRow(location)) === '>';

// The turn screen's fixed rows and the compass of the location.
function checkTurn(screen, location) {
  const { exits } = locations[location - 1];
  const has = (way) => exits.includes(way);
  assert.equal(screen.rowTrimmed(5), `${' '.repeat(22)}/The Casebook of Detective Vellam\\`);
  assert.equal(screen.rowTrimmed(10), `${' '.repeat(33)}Tarrowgate`);
  assert.equal(screen.rowTrimmed(11), has('NORTH') ? `${' '.repeat(38)}N` : '');
  assert.equal(screen.rowTrimmed(12),
               `*---------------------------------* ${has('WEST') ? 'W' : ' '} + ${has('EAST') ? 'E' : ' '} *------------------------------------*`);
  assert.equal(screen.rowTrimmed(13), has('SOUTH') ? `${' '.repeat(38)}S` : '');
  assert.equal(screen.rowTrimmed(15), 'If you are stuck just type HELP.');
  for (let row = 17; row < promptRow(location); row += 1) assert.notEqual(screen.rowTrimmed(row), '');
  assert.ok(coloursAre(screen, gameForeground, gameBackground), 'dark grey on black');
}

// Rows from row 1: anyText a row with text, '' blank, else the exact text; rows after are blank
// except row 25 with the closing prompt when `closing` is set.
function layoutIs(screen, expected, closing = false) {
  for (let row = 1; row <= rows; row += 1) {
    const shown = screen.rowTrimmed(row);
    if (closing && row === rows) {
      if (shown !== closingPrompt) return false;
    } else if (expected[row - 1] === anyText) {
      if (shown === '') return false;
    } else if (shown !== (expected[row - 1] || '').trimEnd()) {
      return false;
    }
  }
  return true;
}

const briefingLayout = ['', '', anyText, anyText, anyText, anyText, anyText, anyText, anyText,
  anyText, anyText, '', 'The Adventure begins...now.', '', 'Press any key to Continue...'];
const helpLayout = [
  'HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...', '',
  'LOOK                         - CHECK FOR AVAILABLE EXITS',
  'NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION',
  'EXAMINE (OBJECT)             - EXAMINE AN OBJECT', 'USE (OBJECT)                 - USE AN OBJECT',
  'READ (OBJECT)                - READ AN OBJECT',
  'TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT',
  'TALK                         - TALK TO SOMEONE',
  "PRESENT EVIDENCE             - WHEN YOU THINK YOU'VE SOLVED THE CASE",
  'INVENTORY                    - VIEW YOUR INVENTORY', 'HELP                         - VIEW THIS SCREEN',
  'END                          - END GAME', '', 'PRESS ANY KEY...'];
const confessionFirstPage = [anyText, '', anyText, '', anyText, '', anyText, anyText, '', anyText,
  anyText, anyText, '', anyText, anyText, '', anyText, ''];
const confessionSecondPage = [anyText, anyText, '', anyText, '', anyText, '', anyText, anyText, '',
  anyText, '', 'Stay Tuned...for another thrilling episode of...', '',
  'The Casebook of Detective Vellam Episode 13: Quillmere'];
const exitsLayout = (location) => [locations[location - 1].exits, '', 'PRESS ANY KEY...'];

// The briefing and the blank screen after it, each passed with a key.
async function throughTheOpening(page) {
  await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
  await dismiss(page);
  await waitFor(page, 'the blank second screen', (screen) => layoutIs(screen, []));
  await dismiss(page);
}

async function caseIsOver(page) {
  return page.evaluate(() => !document.getElementById('over').hidden);
}

// A waiting screen empties the keystroke buffer first, so a key sent a moment too early is lost:
// the key is sent again once the screen has stood for three seconds.
async function dismiss(page) {
  const { screen: waiting } = await waitFor(page, 'screen', () => true);
  const before = waiting.text();
  for (let attempt = 0; attempt < 4; attempt += 1) {
    await sleep(100);
    await page.keyboard.press(' ');
    try {
      await waitFor(page, 'change after a key', (screen) => screen.text() !== before, 3000);
      return;
    } catch (error) {
      if (await caseIsOver(page)) return;
    }
  }
  throw new Error(`four keys did not move on from\n${before}`);
}

async function enterCommand(page, location, command) {
  await waitFor(page, `the prompt of location ${location}`, atTurn(location));
  await page.keyboard.type(command);
  const echoed = `> ${command.toUpperCase()}`;
  await waitFor(page, `"${echoed}" on the prompt row`,
                (screen) => screen.rowTrimmed(promptRow(location)) === echoed);
  await page.keyboard.press('Enter');
}

async function showsThenBack(page, location, what, layout) {
  await waitFor(page, what, (screen) => layoutIs(screen, layout));
  await dismiss(page);
  return waitFor(page, `the prompt of location ${location}`, atTurn(location));
}

// --- Comparing with the desktop window ---------------------------------------------------------

function readPpm(name) {
  const data = fs.readFileSync(path.join(referenceFolder, name));
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(data.subarray(0, 32).toString('latin1'));
  assert.ok(header, `${name} is not a PPM picture`);
  assert.deepEqual([Number(header[1]), Number(header[2])], [frameWidth, frameHeight]);
  return data.subarray(header[0].length);
}

// The cells whose pixels differ between the canvas and the desktop window's picture.
function differingCells(rgba, ppm, skipped = () => false) {
  const differing = [];
  for (let row = 1; row <= rows; row += 1) {
    for (let column = 1; column <= columns; column += 1) {
      if (skipped(row, column)) continue;
      let same = true;
      for (let y = (row - 1) * cellHeight; same && y < row * cellHeight; y += 1) {
        for (let x = (column - 1) * cellWidth; same && x < column * cellWidth; x += 1) {
          const p = y * frameWidth + x;
          same = rgba[p * 4] === ppm[p * 3] && rgba[p * 4 + 1] === ppm[p * 3 + 1] &&
                 rgba[p * 4 + 2] === ppm[p * 3 + 2];
        }
      }
      if (!same) differing.push(`row ${row} column ${column}`);
    }
  }
  return differing;
}

// The document's rows say what the picture shows: every character the canvas shows as printable
// ASCII stands in the same column of the row's text.
function checkTextRows(seen) {
  assert.equal(seen.textRows.length, rows);
  for (let row = 1; row <= rows; row += 1) {
    const shown = seen.screen.rowText(row);
    const text = seen.textRows[row - 1].padEnd(columns);
    for (let column = 0; column < columns; column += 1) {
      if (shown[column] !== '\u00B7') {
        assert.equal(text[column], shown[column], `row ${row} column ${column + 1} of the text`);
      }
    }
  }
}

// --- WebKit: MiniBrowser through WebKitWebDriver (classic WebDriver over HTTP) ----------------

// Puppeteer's key names as WebDriver's key values; KeyA to KeyZ type their letter, and any other
// name is the character it types.
const webDriverKeys = {
  Enter: '\uE007', Backspace: '\uE003', Escape: '\uE00C', Tab: '\uE004', Pause: '\uE00B',
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  F1: '\uE031', Period: '.',
};

// The little of puppeteer's page that the plays below use, over WebDriver's commands.
class WebDriverPage {
  constructor(base, session) {
    this.base = base;
    this.session = session;
    // Keys held with `down` stay held across commands until `up` (the session keeps them).
    const action = (type, key) => ({
      type, value: webDriverKeys[key] ?? (/^Key[A-Z]$/.test(key) ? key[3].toLowerCase() : key),
    });
    this.keyboard = {
      press: (key) => this.keys([action('keyDown', key), action('keyUp', key)]),
      type: (text) => this.keys([...text].flatMap((key) => [action('keyDown', key), action('keyUp', key)])),
      down: (key) => this.keys([action('keyDown', key)]),
      up: (key) => this.keys([action('keyUp', key)]),
    };
  }

  async command(method, route, body) {
    const response = await fetch(`${this.base}/session/${this.session}${route}`, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${route}: ${answer.value?.message ?? response.status}`);
    return answer.value;
  }

  goto(address) { return this.command('POST', '/url', { url: address }); }

  evaluate(fn, ...args) {
    return this.command('POST', '/execute/sync',
                        { script: `return (${fn}).apply(null, arguments);`, args });
  }

  $eval(selector, fn) {
    return this.command('POST', '/execute/sync',
                        { script: `return (${fn})(document.querySelector(arguments[0]));`, args: [selector] });
  }

  click(selector) { return this.$eval(selector, (element) => { element.click(); }); }

  async waitForFunction(fn, { timeout = defaultWait } = {}) {
    const end = Date.now() + timeout;
    while (!(await this.evaluate(fn))) {
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${fn}`);
      await sleep(50);
    }
  }

  keys(actions) {
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
  }

  async waitForSelector(selector, { timeout = defaultWait } = {}) {
    const end = Date.now() + timeout;
    while (!(await this.$eval(selector, (element) => element !== null))) {
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${selector}`);
      await sleep(50);
    }
  }

  screenshot() { return Promise.resolve(); }

  // The session's one window stays for the next game; a key a failed step left held is released.
  close() { return this.command('DELETE', '/actions'); }
}

function freePort() {
  return new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X server of the suite's own on the first free display (Xvfb picks it: -displayfd).
function startXvfb() {
  const xvfb = spawn(setting('XVFB'), ['-displayfd', '3', '-screen', '0', '1280x1024x24',
                                       '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ xvfb, display: `:${text.trim()}` });
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
}

async function launchWebKit() {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const driver = spawn(setting('WEBKIT_DRIVER'), [`--port=${port}`],
                       { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    driver.kill();
    xvfb.kill();
  };
  try {
    for (let attempt = 0; ; attempt += 1) {
      try {
        if ((await (await fetch(`${base}/status`)).json()).value.ready) break;
      } catch (error) {
        if (attempt > 100) throw error;
      }
      await sleep(100);
    }
    const response = await fetch(`${base}/session`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {
        binary: setting('MINIBROWSER'), args: ['--automation'] },
      // The next game loads over a case in progress: the leave-page question is answered Leave.
      unhandledPromptBehavior: 'accept' } } }),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebKitWebDriver gave no session: ${value?.message}`);
    const page = new WebDriverPage(base, value.sessionId);
    return {
      page,
      close: async () => {
        await fetch(`${base}/session/${value.sessionId}`, { method: 'DELETE' }).catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

// --- The browsers ------------------------------------------------------------------------------

let browser;
let server;
let origin;

// A page of the site outside the game's files, in the game's folder: the page's service worker
// must leave it alone.
const sitePage = '<!doctype html><title>Another page of the site</title>';
const plainHost = 'plain-http.test';
// Another site's page with the game in a frame (localhost is another site than 127.0.0.1).
const embeddingPage = '<!doctype html><title>A page of another site</title>' +
  '<iframe id="game" width="1000" height="700"></iframe>' +
  '<script>document.getElementById("game").src = ' +
  '`http://127.0.0.1:${location.port}/game/`;</script>';
// What the server answers 404 for, by prefix; a test removes the game from /gone/ midway.
const missingFiles = { nowasm: [/\.wasm$/], noscript: [/^tarrowgate(_single)?\.js$/],
                       noworker: [/^isolation_worker\.js$/] };

before(async () => {
  for (const folder of [pageFolder, faultsFolder]) {
    for (const program of ['tarrowgate.wasm', 'tarrowgate_single.wasm']) {
      if (!fs.existsSync(path.join(folder, program))) {
        throw new Error(`${folder} holds no ${program}: run scripts/web build first`);
      }
    }
  }
  server = await startServer(
    { game: pageFolder, faults: faultsFolder, nowasm: pageFolder, noscript: pageFolder,
      gone: pageFolder, noworker: pageFolder },
    missingFiles, { '/game/news.html': sitePage, '/embedding.html': embeddingPage });
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: setting('CHROMIUM'),
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           // A name for the server that is no secure address, as a plain-http host is.
           `--host-resolver-rules=MAP ${plainHost} 127.0.0.1`,
           `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'tarrowgate-web-'))}`],
  });
});

// Firefox and WebKit are launched once, when a test first needs them, for all their tests.
let firefox = null;
let webkit = null;
const firefoxBrowser = () => {
  firefox ??= puppeteer.launch({ browser: 'firefox', executablePath: setting('FIREFOX'), headless: true });
  return firefox;
};
const webkitSession = () => {
  webkit ??= launchWebKit();
  return webkit;
};

after(async () => {
  await browser?.close();
  await (await firefox?.catch(() => null))?.close();
  await (await webkit?.catch(() => null))?.close();
  server?.close();
});

// The runtime has started when the canvas takes the keys (or a box of the runtime is up).
const runtimeStarted = () => window.tarrowgatePage &&
  (document.activeElement === document.getElementById('screen') || document.getElementById('box').open);

// A fresh page at `address`, waiting for the runtime (the first visit registers the page's
// service worker and loads once more). `program`: the build the page is expected to load;
// `withoutSharedMemory` takes the global away as WebKit does; `context`: another browser context.
async function openGame(address, { viewport = { width: 1024, height: 768 }, program = 'threads',
                                   withoutSharedMemory = false, context = browser } = {}) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  if (withoutSharedMemory) {
    await page.evaluateOnNewDocument(() => { delete window.SharedArrayBuffer; });
  }
  await page.goto(`${origin}${address}`);
  await waitForStart(page, 2 * defaultWait);
  assert.equal(await page.evaluate(() => window.tarrowgatePage.stats.program), program);
  page.problems = problems;
  return page;
}

// Asked from here rather than waited for in the page: the first visit reloads, and over WebDriver
// BiDi a wait inside the page can fail with the page it ran in.
async function waitForStart(page, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      if (await page.evaluate(runtimeStarted)) return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    if (Date.now() > end) throw new Error(`the runtime did not start within ${timeout} ms`);
    await sleep(50);
  }
}

// The game in WebKit's one window, which loads the single-thread build (no shared memory there).
async function openWebKitGame(address) {
  const { page } = await webkitSession();
  await page.goto(`${origin}${address}`);
  await waitForStart(page, 3 * defaultWait);
  assert.equal(await page.evaluate(() => window.tarrowgatePage.stats.program), 'single');
  return page;
}

// Each engine's fresh game page.
const engines = [
  { name: 'Chromium', open: (address) => openGame(address) },
  { name: 'Firefox', open: async (address) => openGame(address, { context: await firefoxBrowser() }) },
  { name: 'WebKit', open: openWebKitGame },
];

async function saveShot(page, name) {
  await page.screenshot({ path: path.join(artifactFolder, name) }).catch(() => {});
}

test('briefing, first turn and help screen as the desktop window shows them; LOOK', async () => {
  const page = await openGame('/game/', { viewport: { width: 1400, height: 900 } });
  try {
    let seen = await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
    assert.deepEqual(differingCells(seen.rgba, readPpm('briefing.ppm')), []);
    checkTextRows(seen);
    // Scaled by whole multiples: twice in a 1400x900 view, pixels never smoothed.
    const size = await page.$eval('#screen', (canvas) =>
      [canvas.getBoundingClientRect().width, canvas.getBoundingClientRect().height,
       getComputedStyle(canvas).imageRendering]);
    assert.deepEqual(size.slice(0, 2), [1280, 800]);
    assert.ok(['pixelated', 'crisp-edges'].includes(size[2]), size[2]);

    await dismiss(page);
    await waitFor(page, 'the blank second screen', (screen) => layoutIs(screen, []));
    await dismiss(page);
    seen = await waitFor(page, 'the first turn', atTurn(1));
    checkTurn(seen.screen, 1);
    assert.ok(countdown(seen.screen) <= 1800.5 && countdown(seen.screen) > 1790);
    // The countdown is the one field that differs in time.
    const inCountdown = (row, column) => row === 2 && column >= 32 && column <= 42;
    assert.deepEqual(differingCells(seen.rgba, readPpm('first_turn.ppm'), inCountdown), []);
    checkTextRows(seen);
    await saveShot(page, 'web_first_turn.png');

    await enterCommand(page, 1, 'HELP');
    seen = await waitFor(page, 'the help screen', (screen) => layoutIs(screen, helpLayout));
    assert.deepEqual(differingCells(seen.rgba, readPpm('help.ppm')), []);
    checkTextRows(seen);
    await dismiss(page);

    await enterCommand(page, 1, 'LOOK');
    seen = await waitFor(page, 'the exits', (screen) => layoutIs(screen, exitsLayout(1)));
    checkTextRows(seen);
    // What changed after the command is read out. The help screen's read-out also names EAST
    // ("NORTH, EAST ,SOUTH, AND WEST"), so wait for the exits' own first line.
    await page.waitForFunction(
        () => document.getElementById('spoken').textContent.split('\n')[0] === 'EAST',
        { timeout: 5000 });
    const spoken = await page.$eval('#spoken', (element) => element.textContent);
    assert.deepEqual(spoken.split('\n'), ['EAST', 'PRESS ANY KEY...']);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

// The key cases, played in every engine by the loop after the error boxes' case.
async function browserKeysGoToTheGame(engine) {
  const page = await engine.open('/game/');
  try {
    await throughTheOpening(page);
    await waitFor(page, 'the first turn', atTurn(1));
    await page.evaluate(() => {
      window.keptByBrowser = [];
      window.addEventListener('keydown', (event) => {
        if (!event.defaultPrevented) window.keptByBrowser.push(event.key);
      });
    });
    await page.keyboard.type('lo');
    // '/' and ' start a quick find in Firefox.
    for (const key of ['Backspace', 'Tab', 'F1', 'ArrowUp', 'ArrowLeft', '/', "'"]) {
      await page.keyboard.press(key);
    }
    await page.keyboard.type('ok');
    await waitFor(page, '"> LOK" on the prompt row', (screen) => screen.rowTrimmed(promptRow(1)) === '> LOK');
    assert.deepEqual(await page.evaluate(() => window.keptByBrowser), []);
    assert.ok(await page.evaluate(() => document.activeElement.id === 'screen'), 'Tab kept the focus');

    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', { timeout: 5000 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // Alt+Enter is not a command: the typed text stands.
    assert.equal(decodeScreen((await look(page)).rgba).rowTrimmed(promptRow(1)), '> LOK');

    // Break (Ctrl+Pause) ends the case at once, without the closing prompt.
    await page.keyboard.down('Control');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Control');
    assert.equal(await overText(page), 'The case is over.');
    assert.equal(decodeScreen((await look(page)).rgba).rowTrimmed(promptRow(1)), '> LOK');
  } finally {
    await page.close();
  }
}

async function pauseHoldsThePicture(engine) {
  const page = await engine.open('/game/');
  try {
    await throughTheOpening(page);
    await waitFor(page, 'the first turn', atTurn(1));
    await page.keyboard.press('Pause');
    await sleep(300);
    const held = await look(page);
    const pictures = await page.evaluate(() => window.tarrowgatePage.stats.pictures);
    await sleep(1200);
    const later = await look(page);
    assert.ok(held.rgba.equals(later.rgba), 'the picture changed while paused');
    assert.equal(await page.evaluate(() => window.tarrowgatePage.stats.pictures), pictures);

    await page.keyboard.press('KeyX');
    const before = countdown(decodeScreen(held.rgba));
    const { screen } = await waitFor(page, 'the countdown running again',
                                     (current) => countdown(current) !== null && countdown(current) < before - 0.5);
    assert.equal(screen.rowTrimmed(promptRow(1)), '>', 'the key that resumed was typed');
  } finally {
    await page.close();
  }
}

async function wayOutOfTheCanvas(engine) {
  const page = await engine.open('/game/');
  try {
    await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
    assert.match(await page.$eval('#bar', (bar) => bar.innerText), /Ctrl\+\. .*leaves/);
    await sleep(100);  // the waiting screen empties the keystroke buffer first (see dismiss)
    await page.keyboard.down('Control');
    await page.keyboard.press('Period');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // Had the game taken Ctrl+. as "any key", this Space would pass the blank screen too.
    await page.keyboard.press(' ');
    await waitFor(page, 'the blank second screen', (screen) => layoutIs(screen, []));
    await sleep(1000);
    assert.ok(layoutIs(decodeScreen((await look(page)).rgba), []), 'the blank screen was passed');
  } finally {
    await page.close();
  }
}

async function boxShown(page) {
  await page.waitForSelector('#box[open]', { timeout: defaultWait });
  return page.evaluate(() => ({
    caption: document.getElementById('box-caption').textContent,
    text: document.getElementById('box-text').textContent,
    buttons: [...document.querySelectorAll('#box-buttons button')].map((b) => b.textContent),
    focused: document.activeElement.textContent,
  }));
}

async function overText(page) {
  await page.waitForFunction(() => !document.getElementById('over').hidden, { timeout: 5000 });
  return page.$eval('#over-text', (element) => element.textContent);
}

async function runtimeErrorBoxes(engine) {
  let page = await engine.open('/faults/?fault=error:5');
  try {
    const box = await boxShown(page);
    assert.equal(box.caption, 'Unhandled Error #5');
    assert.match(box.text, /^Line: \d+ \(in main module\)\nIllegal function call\nContinue\?$/);
    assert.deepEqual(box.buttons, ['Yes', 'No']);
    assert.equal(box.focused, 'Yes');
    await page.click('#box-buttons button:first-child');
    await waitFor(page, 'the briefing after Yes', (screen) => layoutIs(screen, briefingLayout));
    assert.equal(await page.evaluate(() => document.getElementById('box').open), false);
  } finally {
    await page.close();
  }

  page = await engine.open('/faults/?fault=error:5');
  try {
    await boxShown(page);
    await page.keyboard.press('KeyN');  // the key answers as on the desktop's box
    assert.equal(await overText(page), 'The case is over.');
  } finally {
    await page.close();
  }

  page = await engine.open('/faults/?fault=critical:512');
  try {
    const box = await boxShown(page);
    assert.deepEqual([box.caption, box.text, box.buttons], ['Critical Error #12', 'Out of memory', ['OK']]);
    await page.keyboard.press('Enter');
    assert.equal(await overText(page), 'The case is over: the program stopped on an error.');
  } finally {
    await page.close();
  }
}

// Each engine's own key events and dialogs, from the same keys pressed.
for (const engine of engines) {
  test(`keys the browser would take go to the game; Alt+Enter switches full screen; Break ends (${engine.name})`,
       () => browserKeysGoToTheGame(engine));
  test(`Pause holds the picture until the next key, which only resumes (${engine.name})`,
       () => pauseHoldsThePicture(engine));
  test(`Ctrl+. leaves the canvas for the buttons without a key for the game; Shift+Tab comes back (${engine.name})`,
       () => wayOutOfTheCanvas(engine));
  test(`a forced runtime error shows its dialog: Yes goes on into the game, No ends the case (${engine.name})`,
       () => runtimeErrorBoxes(engine));
}

// The whole case as a player plays it: the opening and the first turn held to the desktop
// window's pictures, every location, a conversation, the win, the closing prompt, the end of the
// case, and a start again.
async function playWholeCase(page) {
  let seen = await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
  assert.deepEqual(differingCells(seen.rgba, readPpm('briefing.ppm')), []);
  await dismiss(page);
  await waitFor(page, 'the blank second screen', (screen) => layoutIs(screen, []));
  await dismiss(page);
  seen = await waitFor(page, 'the first turn', atTurn(1));
  checkTurn(seen.screen, 1);
  const inCountdown = (row, column) => row === 2 && column >= 32 && column <= 42;
  assert.deepEqual(differingCells(seen.rgba, readPpm('first_turn.ppm'), inCountdown), []);
  checkTextRows(seen);
  const route = [[1, 'GO EAST', 2], [2, 'GO SOUTH', 3], [3, 'NORTH', 2], [2, 'N', 4], [4, 'E', 5],
                 [5, 'SOUTH', 6], [6, 'GO SOUTH', 7], [7, 'EAST', 8]];
  for (const [from, command, to] of route) {
    await enterCommand(page, from, command);
    const { screen } = await waitFor(page, `the prompt of location ${to}`, atTurn(to));
    checkTurn(screen, to);
    if (to === 3) {
      // A conversation with the witness in the waiting room.
      await enterCommand(page, 3, 'EXAMINE BEN');
      await showsThenBack(page, 3, 'Ben examined',
                          [anyText, anyText, anyText, '', 'TALK TO BEN', 'TELL ME WHAT HAPPENED']);
      await enterCommand(page, 3, 'TALK TO BEN');
      await showsThenBack(page, 3, "Ben's answer", [anyText, anyText, anyText, anyText]);
      await enterCommand(page, 3, 'TELL ME WHAT HAPPENED');
      await showsThenBack(page, 3, "Ben's account", [anyText, anyText, anyText, anyText]);
    }
  }
  await enterCommand(page, 8, 'PRESENT EVIDENCE');
  const confession = (layout, closing = false) => (screen) =>
    layoutIs(screen, layout, closing) && coloursAre(screen, endingForeground, endingBackground);
  await waitFor(page, 'the first confession page', confession(confessionFirstPage));
  await saveShot(page, 'web_confession.png');
  await dismiss(page);
  await waitFor(page, 'the second confession page', confession(confessionSecondPage));
  await dismiss(page);
  await waitFor(page, 'the closing prompt under the second page',
                confession(confessionSecondPage, true));
  await dismiss(page);
  assert.equal(await overText(page), 'The case is over.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
  // Starting again loads the case afresh.
  await page.click('#again');
  await waitFor(page, 'the briefing again', (current) => layoutIs(current, briefingLayout));
  // The page's uncaught errors, where the driver reports them (WebDriver's classic commands do not).
  if (page.problems) assert.deepEqual(page.problems, []);
}

test('every location, a conversation, the win, the closing prompt and the end of the case', async () => {
  const page = await openGame('/game/');
  try {
    await playWholeCase(page);
  } finally {
    await page.close();
  }
});

// --- Touch screens, held keys, leaving the page (Chromium's own protocol) ------------------

// A phone's on-screen keyboard, as Chromium's protocol gives it: text inserted and composed
// without any key event, and a Backspace that is only an input event (deleteContentBackward).
test('a phone: the page fits, a tap brings up the keyboard, a command typed and corrected by text alone', async () => {
  for (const { width, height, upright } of [{ width: 390, height: 844, upright: true },
                                            { width: 844, height: 390, upright: false }]) {
    const page = await openGame('/game/', { viewport: { width, height, isMobile: true, hasTouch: true } });
    try {
      const layout = await page.evaluate(() => {
        const canvas = document.getElementById('screen').getBoundingClientRect();
        return { scrollWidth: document.documentElement.scrollWidth, view: window.innerWidth,
                 left: canvas.left, right: canvas.right, bottom: canvas.bottom,
                 turnShown: getComputedStyle(document.getElementById('turn')).display !== 'none' };
      });
      assert.ok(layout.scrollWidth <= layout.view, `${width}x${height}: scrolls sideways`);
      assert.ok(layout.left >= 0 && layout.right <= layout.view, `${width}x${height}: columns cut`);
      // As large as the view allows: as wide as the view, or as tall (under the page's margin).
      assert.ok(layout.right - layout.left >= layout.view - 1 || layout.bottom >= height - 1,
                `${width}x${height}: the screen is smaller than the view allows ${JSON.stringify(layout)}`);
      assert.ok(layout.bottom <= height, `${width}x${height}: rows below the view`);
      assert.equal(layout.turnShown, upright, `${width}x${height}: the note to turn the device`);

      await page.tap('#screen');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'entry');
      const client = await page.target().createCDPSession();
      const insert = (text) => client.send('Input.insertText', { text });
      const compose = (text) => client.send('Input.imeSetComposition',
                                            { text, selectionStart: text.length, selectionEnd: text.length });
      const prompt = async (shown) => waitFor(page, `"${shown}" on the prompt row`,
                                              (screen) => screen.rowTrimmed(promptRow(1)) === shown);

      // The opening's two waiting screens each take a space typed as text, as any key; as in
      // dismiss, it is typed again while the screen stands.
      await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
      for (const next of [(screen) => layoutIs(screen, []), atTurn(1)]) {
        for (let attempt = 0; ; attempt += 1) {
          await sleep(100);
          await insert(' ');
          try {
            await waitFor(page, 'the next screen', next, 3000);
            break;
          } catch (error) {
            if (attempt === 3) throw error;
          }
        }
      }

      // A hardware keyboard's keys reach the game once, not again as the element's text.
      await page.keyboard.type('x');
      await prompt('> X');
      await page.keyboard.press('Backspace');
      await prompt('>');

      await page.evaluate(() => {
        window.keyEventsSeen = 0;
        for (const kind of ['keydown', 'keyup', 'keypress']) {
          window.addEventListener(kind, () => { window.keyEventsSeen += 1; }, true);
        }
      });
      await insert('lo');
      await prompt('> LO');
      // A word composed letter by letter shows as it grows, and a slip of the composition is
      // taken back; committing it adds nothing.
      await compose('k');
      await compose('kk');
      await prompt('> LOKK');
      await compose('k');
      await prompt('> LOK');
      await insert('k');
      await prompt('> LOK');
      // Backspace as text input alone, then the rest of the word.
      await page.evaluate(() => document.execCommand('delete'));
      await prompt('> LO');
      await insert('ok');
      await prompt('> LOOK');
      await insert('\n');
      await waitFor(page, 'the exits', (screen) => layoutIs(screen, exitsLayout(1)));
      assert.equal(await page.evaluate(() => window.keyEventsSeen), 0);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  }
});

test('a key held when the page loses the keyboard is released: Enter after Alt+Tab is a command', async () => {
  const page = await openGame('/game/');
  let other = null;
  try {
    await throughTheOpening(page);
    await waitFor(page, 'the first turn', atTurn(1));
    await page.keyboard.type('look');
    await waitFor(page, '"> LOOK"', (screen) => screen.rowTrimmed(promptRow(1)) === '> LOOK');
    // Alt goes down on the canvas and comes up in another tab: the page never sees it rise.
    const client = await page.target().createCDPSession();
    await client.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Alt', code: 'AltLeft',
                                                  windowsVirtualKeyCode: 18, modifiers: 1 });
    other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden || !document.hasFocus(), { timeout: 5000 });
    await page.bringToFront();
    await page.evaluate(() => document.getElementById('screen').focus());
    await page.keyboard.press('Enter');
    await waitFor(page, 'the exits after Enter', (screen) => layoutIs(screen, exitsLayout(1)));
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  } finally {
    await other?.close();
    await page.close();
  }
});

test('leaving the page asks while a case is in progress, and not once it is over', async () => {
  const page = await openGame('/game/');
  const asked = [];
  let answered;
  const firstQuestion = new Promise((resolve) => { answered = resolve; });
  page.on('dialog', async (dialog) => {
    asked.push(dialog.type());
    await dialog.dismiss();  // stay on the page
    answered();
  });
  try {
    await throughTheOpening(page);
    await waitFor(page, 'the first turn', atTurn(1));
    await page.close({ runBeforeUnload: true });
    await Promise.race([firstQuestion, sleep(5000)]);
    assert.deepEqual(asked, ['beforeunload']);
    assert.equal(page.isClosed(), false, 'the page stayed after the question was declined');

    await page.keyboard.down('Control');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Control');
    assert.equal(await overText(page), 'The case is over.');
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.close({ runBeforeUnload: true });
    await Promise.race([closed, sleep(5000)]);
    assert.deepEqual(asked, ['beforeunload']);
    assert.ok(page.isClosed(), 'the page closed without a question');
  } finally {
    if (!page.isClosed()) await page.close();
  }
});

// WebKit's page, and any page without shared memory, loads the single-thread build: the program
// on the browser's thread, its waits handing the thread back. Chromium without the global plays it.
test('without shared memory the single-thread build plays the whole case', async () => {
  const page = await openGame('/game/', { program: 'single', withoutSharedMemory: true });
  try {
    assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), true);
    await playWholeCase(page);
  } finally {
    await page.close();
  }
});

test("without shared memory the program waits for a runtime error's box", async () => {
  const page = await openGame('/faults/?fault=error:5', { program: 'single', withoutSharedMemory: true });
  try {
    const box = await boxShown(page);
    assert.equal(box.caption, 'Unhandled Error #5');
    await sleep(300);  // a program that did not wait would be past its box by now
    assert.equal(layoutIs(decodeScreen((await look(page)).rgba), briefingLayout), false);
    await page.click('#box-buttons button:first-child');
    await waitFor(page, 'the briefing after Yes', (screen) => layoutIs(screen, briefingLayout));
  } finally {
    await page.close();
  }
});

test('Firefox plays the whole case with threads', async () => {
  const page = await openGame('/game/', { context: await firefoxBrowser() });
  try {
    await playWholeCase(page);
  } finally {
    await page.close();
  }
});

test('WebKit plays the whole case with the single-thread build', async () => {
  const page = await openWebKitGame('/game/');
  try {
    await playWholeCase(page);
  } finally {
    await page.close();
  }
});

// Each start that cannot succeed ends in a message on the page, not only in the console.
test('a start that fails says on the page what is missing and what to do', async () => {
  const cases = [
    { address: '/nowasm/', message: /^The game could not start \(.+\)\. Reload the page/ },
    { address: '/noscript/', message: /^The game could not be loaded \(tarrowgate\.js did not arrive\)\. Check the connection/ },
  ];
  for (const { address, message } of cases) {
    const page = await browser.newPage();
    try {
      await page.goto(`${origin}${address}`);
      await page.waitForFunction(() => !document.getElementById('notice').hidden,
                                 { timeout: defaultWait });
      assert.match(await page.$eval('#notice', (element) => element.textContent), message, address);
    } finally {
      await page.close();
    }
  }
  const page = await browser.newPage();
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(`${origin}/game/`);
    assert.match(await page.$eval('#no-script', (element) => element.innerText),
                 /^The game runs on JavaScript, which is off for this page: turn it on/);
  } finally {
    await page.close();
  }
});

// The worker adds its headers to the game's own files only, leaves when the game has left its
// folder, and a worker that does not take effect (bypassed, as the developer tools can) costs one
// reload, after which the single-thread build plays.
test("the page's service worker: the game's files only, gone with the game, one reload when bypassed", async () => {
  const page = await openGame('/game/');
  try {
    const policies = await page.evaluate(async () => {
      const policy = async (name) =>
        (await fetch(name)).headers.get('Cross-Origin-Embedder-Policy');
      return [await policy('page.js'), await policy('tarrowgate.wasm'), await policy('news.html')];
    });
    assert.deepEqual(policies, ['require-corp', 'require-corp', null]);
  } finally {
    await page.close();
  }

  // The game removed from its folder: the next visit finds no page, and the worker leaves too.
  const removed = await openGame('/gone/');
  // Leaving a case in progress asks first (see the leave-page case); here the player leaves.
  removed.on('dialog', (dialog) => dialog.accept());
  try {
    missingFiles.gone = [/./];
    assert.equal((await removed.goto(`${origin}/gone/`)).status(), 404);
    // The browser's own page for the 404 has no service workers to ask: another page of the site.
    await removed.goto(`${origin}/game/news.html`);
    await removed.waitForFunction(async () =>
      (await navigator.serviceWorker.getRegistrations()).every((r) => !r.scope.endsWith('/gone/')),
    { timeout: defaultWait });
  } finally {
    await removed.close();
  }

  const context = await browser.createBrowserContext();
  try {
    const bypassed = await context.newPage();
    const cdp = await bypassed.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setBypassServiceWorker', { bypass: true });
    let loads = 0;
    bypassed.on('load', () => { loads += 1; });
    await bypassed.goto(`${origin}/game/`);
    await bypassed.waitForFunction(runtimeStarted, { timeout: 2 * defaultWait });
    assert.equal(await bypassed.evaluate(() => window.tarrowgatePage.stats.program), 'single');
    assert.match(await bypassed.$eval('#path-note', (element) => element.textContent),
                 /service worker did not take effect/);
    await waitFor(bypassed, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
    await sleep(500);
    assert.equal(loads, 2);
  } finally {
    await context.close();
  }
});

// In another site's frame the page cannot be isolated: one reload at most, then the single-thread
// build plays there and says why.
test("in another site's frame the single-thread build plays", async () => {
  const page = await browser.newPage();
  try {
    await page.goto(`http://localhost:${server.address().port}/embedding.html`);
    let frame = null;
    for (let tries = 0; frame === null && tries < 200; tries += 1) {
      frame = page.frames().find((f) => f.url().startsWith(`${origin}/game/`)) ?? null;
      if (frame === null) await sleep(50);
    }
    assert.ok(frame, 'the game\'s frame');
    await frame.waitForFunction(runtimeStarted, { timeout: 2 * defaultWait });
    assert.equal(await frame.evaluate(() => window.tarrowgatePage.stats.program), 'single');
    assert.match(await frame.$eval('#path-note', (element) => element.textContent),
                 /did not take effect/);
    await waitFor(frame, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
  } finally {
    await page.close();
  }
});

// Where the page cannot be made isolated the single-thread build plays at once, and the page says
// why rather than that it cannot play: a plain-http address (no service worker, no shared memory
// there), and a service worker the host does not serve.
test('where the page cannot be isolated the single-thread build plays and the page says why', async () => {
  const cases = [
    { address: `http://${plainHost}:${server.address().port}/game/`, note: /plain http address/ },
    { address: `${origin}/noworker/`, note: /refused the page's service worker/ },
  ];
  for (const { address, note } of cases) {
    const page = await browser.newPage();
    try {
      let loads = 0;
      page.on('load', () => { loads += 1; });
      await page.goto(address);
      await page.waitForFunction(runtimeStarted, { timeout: 2 * defaultWait });
      assert.equal(await page.evaluate(() => window.tarrowgatePage.stats.program), 'single');
      assert.match(await page.$eval('#path-note', (element) => element.textContent), note);
      await waitFor(page, 'the briefing', (screen) => layoutIs(screen, briefingLayout));
      assert.equal(loads, 1, address);
      assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), true);
    } finally {
      await page.close();
    }
  }
});
