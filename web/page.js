// The page around the game's program (tarrowgate.js and its WebAssembly): it makes the page
// cross-origin isolated, loads the program, and then does what the desktop window does: shows the
// newest frame on the canvas, feeds the keyboard to the key intake, shows the runtime's boxes as
// dialogs that the program waits on, and shows the end of the case. It also keeps the screen's
// text in the document for screen readers and reads out what changed after a command.
//
// The program's runtime calls `open`, `toggleFullscreen`, `showBox` and `caseOver` (through
// web/page_library.js); the page calls the program's page_* functions
// (runtime/display/page/web/page_presenter.cpp, runtime/platform/web/platform.cpp).
'use strict';

const Page = (() => {
  const frameWidth = 640;
  const frameHeight = 400;
  const pollIntervalMs = 16;  // about 60 looks a second, as the window's redisplay timer
  const speakDelayMs = 400;   // the screen has answered a key by then

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const rowsElement = document.getElementById('rows');
  const spoken = document.getElementById('spoken');
  const notice = document.getElementById('notice');
  const box = document.getElementById('box');
  const over = document.getElementById('over');

  const stats = { pictures: 0, animationFrames: 0, firstPictureMs: null };
  let context = null;
  let image = null;
  let running = false;
  let drawAsked = false;
  let boxKind = -1;
  const pressed = new Map();  // physical key -> the code its press gave, for its release

  // Screen text: the rows shown, and the rows as they stood when a run of keys began.
  let shownRows = [];
  let rowsBeforeKeys = null;
  let enterAmongKeys = false;
  let speakTimer = 0;

  // --- Layout ------------------------------------------------------------------------------

  // In a window the largest whole multiple of the frame that fits (at least 1), in device pixels
  // so that every frame pixel is the same number of screen pixels; in full screen the largest fit
  // with the aspect kept.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const bar = full ? 0 : document.getElementById('bar').offsetHeight + 24;
    const width = (full ? stage.clientWidth : document.documentElement.clientWidth) * ratio;
    const height = (full ? stage.clientHeight : window.innerHeight - bar) * ratio;
    let scale = Math.min(width / frameWidth, height / frameHeight);
    if (!full) scale = Math.max(1, Math.floor(scale));
    canvas.style.width = `${(frameWidth * scale) / ratio}px`;
    canvas.style.height = `${(frameHeight * scale) / ratio}px`;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  // --- Pictures ----------------------------------------------------------------------------

  function poll() {
    if (!running) return;
    if (Module._page_take_frame() !== 0 && !drawAsked) {
      drawAsked = true;
      stats.animationFrames += 1;
      requestAnimationFrame(draw);
    }
    setTimeout(poll, pollIntervalMs);
  }

  function draw() {
    drawAsked = false;
    const width = Module._page_picture_width();
    const height = Module._page_picture_height();
    if (width !== frameWidth || height !== frameHeight) return;
    const start = Module._page_picture_pixels();
    image.data.set(HEAPU8.subarray(start, start + width * height * 4));
    context.putImageData(image, 0, 0);
    stats.pictures += 1;
    if (stats.firstPictureMs === null) {
      stats.firstPictureMs = performance.now();
      showRows(readRows());
      speak(shownRows.filter((row) => row !== ''));
      return;
    }
    showRows(readRows());
  }

  // --- Screen text -------------------------------------------------------------------------

  function readRows() {
    const count = Module._page_row_count();
    const columns = Module._page_column_count();
    const start = Module._page_rows() / 2;
    const rows = [];
    for (let row = 0; row < count; row += 1) {
      const offset = start + row * columns;
      rows.push(String.fromCharCode(...HEAPU16.subarray(offset, offset + columns)).trimEnd());
    }
    return rows;
  }

  function showRows(rows) {
    while (rowsElement.children.length < rows.length) {
      rowsElement.appendChild(document.createElement('div'));
    }
    rows.forEach((text, index) => {
      if (shownRows[index] !== text) rowsElement.children[index].textContent = text;
    });
    shownRows = rows;
  }

  function speak(rows) {
    if (rows.length > 0) spoken.textContent = rows.join('\n');
  }

  // After a command (Enter) or a key that changed the screen beyond typing (more than the prompt
  // and the countdown), the rows that changed are read out.
  function noteKeyForSpeech(key) {
    if (rowsBeforeKeys === null) rowsBeforeKeys = shownRows.slice();
    if (key === 'Enter') enterAmongKeys = true;
    clearTimeout(speakTimer);
    speakTimer = setTimeout(() => {
      const changed = shownRows.filter((row, index) => row !== '' && row !== rowsBeforeKeys[index]);
      if (enterAmongKeys || changed.length > 2) speak(changed);
      rowsBeforeKeys = null;
      enterAmongKeys = false;
    }, speakDelayMs);
  }

  // --- Keys --------------------------------------------------------------------------------

  function modifierFlags(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.metaKey ? 8 : 0);
  }

  function keyCode(event) {
    return Module.ccall('page_key_code', 'number', ['string', 'string', 'number'],
                        [event.key, event.code, modifierFlags(event)]);
  }

  function noteLocks(event) {
    if (!event.getModifierState) return;
    Module._page_note_lock_states(event.getModifierState('CapsLock') ? 1 : 0,
                                  event.getModifierState('NumLock') ? 1 : 0,
                                  event.getModifierState('ScrollLock') ? 1 : 0);
  }

  function keyDown(event) {
    if (!running) return;
    const keeps = Module.ccall('page_browser_keeps_key', 'number', ['string', 'number'],
                               [event.key, modifierFlags(event)]);
    if (!keeps) event.preventDefault();
    noteLocks(event);
    const code = keyCode(event);
    if (code === 0) return;
    pressed.set(event.code, code);
    Module._page_key_down(code);
    noteKeyForSpeech(event.key);
  }

  function keyUp(event) {
    if (!running) return;
    noteLocks(event);
    const code = pressed.has(event.code) ? pressed.get(event.code) : keyCode(event);
    pressed.delete(event.code);
    if (code !== 0) Module._page_key_up(code);
  }

  // --- Boxes -------------------------------------------------------------------------------

  const answers = { ok: 0, yes: 1, no: 2 };

  function answerBox(answer) {
    if (boxKind < 0) return;
    boxKind = -1;
    box.close();
    Module._page_answer_box(answer);
    if (running) canvas.focus();
  }

  // kind 1: Yes and No; 0: OK. The keys answer as on the desktop's boxes.
  function showBox(caption, text, kind) {
    boxKind = kind;
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text;
    const buttons = document.getElementById('box-buttons');
    buttons.replaceChildren();
    const labels = kind === 1 ? [['Yes', answers.yes], ['No', answers.no]] : [['OK', answers.ok]];
    for (const [label, answer] of labels) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', () => answerBox(answer));
      buttons.appendChild(button);
    }
    box.showModal();
    buttons.firstChild.focus();
  }

  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    answerBox(boxKind === 1 ? answers.no : answers.ok);
  });
  box.addEventListener('keydown', (event) => {
    const key = event.key.toLowerCase();
    if (boxKind === 1 && (key === 'y' || key === 'n')) {
      event.preventDefault();
      answerBox(key === 'y' ? answers.yes : answers.no);
    } else if (boxKind === 0 && key === 'o') {
      event.preventDefault();
      answerBox(answers.ok);
    }
  });

  // --- The runtime's calls -----------------------------------------------------------------

  function open() {
    context = canvas.getContext('2d', { alpha: false });
    image = context.createImageData(frameWidth, frameHeight);
    running = true;
    canvas.focus();
    poll();
  }

  function caseOver(status) {
    running = false;
    if (box.open) box.close();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    document.getElementById('over-text').textContent = status === 0
      ? 'The case is over.' : 'The case is over: the program stopped on an error.';
    over.hidden = false;
    document.getElementById('again').focus();
    spoken.textContent = document.getElementById('over-text').textContent;
  }

  // --- Loading -----------------------------------------------------------------------------

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  function load() {
    const script = document.createElement('script');
    script.src = 'tarrowgate.js';
    script.onerror = () => say('The game could not be loaded.');
    document.body.appendChild(script);
  }

  // The runtime's threads need a cross-origin isolated page; the page's own service worker makes
  // it one, after which the page loads once more.
  function boot() {
    fit();
    if (window.crossOriginIsolated) {
      load();
      return;
    }
    if (!window.isSecureContext || !('serviceWorker' in navigator)) {
      say('This page needs a secure address (https, or this computer) to run the game.');
      return;
    }
    if (navigator.serviceWorker.controller) {
      say('The browser did not let the page run threads. Reload the page to try again.');
      return;
    }
    navigator.serviceWorker.register('isolation_worker.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => window.location.reload())
      .catch(() => say('The browser did not let the page run threads.'));
  }

  canvas.addEventListener('keydown', keyDown);
  canvas.addEventListener('keyup', keyUp);
  canvas.addEventListener('pointerdown', () => canvas.focus());
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('again').addEventListener('click', () => window.location.reload());
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  return { open, toggleFullscreen, showBox, caseOver, boot, stats };
})();

// The program's settings: emscripten's output reads this object when it loads.
var Module = {
  page: Page,
  print: () => {},
  printErr: (text) => console.warn(text),
  onAbort: () => Page.caseOver(1),
};
window.tarrowgatePage = Page;
Page.boot();
