// The page around the game's program (tarrowgate.js and its WebAssembly): it makes the page
// cross-origin isolated, loads the program, and then does what the desktop window does: shows the
// newest frame on the canvas, feeds the keyboard to the key intake, shows the runtime's boxes as
// dialogs that the program waits on, and shows the end of the case. It also keeps the screen's
// text in the document for screen readers and reads out what changed after a command, takes an
// on-screen keyboard's text through an editable element out of sight, and asks before the page is
// left in the middle of a case.
//
// The program's runtime calls `open`, `toggleFullscreen`, `showBox`, `caseOver` (through
// web/page_library.js) and `wake` (runtime/display/page/web/page_presenter.cpp, once a frame is
// ready); the page calls the program's page_* functions
// (runtime/display/page/web/page_presenter.cpp, runtime/platform/web/platform.cpp).
'use strict';

const Page = (() => {
  const frameWidth = 640;
  const frameHeight = 400;
  const speakDelayMs = 400;   // the screen has answered a key by then

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const entry = document.getElementById('entry');
  const rowsElement = document.getElementById('rows');
  const spoken = document.getElementById('spoken');
  const notice = document.getElementById('notice');
  const box = document.getElementById('box');
  const over = document.getElementById('over');

  const stats = { pictures: 0, animationFrames: 0, wakes: 0, firstPictureMs: null };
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

  // In a window the largest whole multiple of the frame that fits, in device pixels so that every
  // frame pixel is the same number of screen pixels; in full screen, and in a view too small for
  // the frame at its own size (a phone), the largest fit with the aspect kept, so that all 80
  // columns are in sight without scrolling sideways; the buttons and notes may then lie below.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const bar = full ? 0 : document.getElementById('bar').offsetHeight + 24;
    const width = (full ? stage.clientWidth : document.documentElement.clientWidth) * ratio;
    const height = (full ? stage.clientHeight : window.innerHeight - bar) * ratio;
    let scale = Math.min(width / frameWidth, height / frameHeight);
    if (!full) {
      const alone = Math.min(width / frameWidth, ((window.innerHeight - 8) * ratio) / frameHeight);
      scale = alone >= ratio ? Math.max(1, Math.floor(scale)) : alone;
    }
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

  // The runtime calls wake when a new frame is ready (at most one call outstanding); the page
  // also looks after every key it sends (the key that ends a pause shows the frame held back
  // meanwhile). Nothing else runs on the page's thread while the picture stands.
  function wake() {
    stats.wakes += 1;
    takeFrame();
  }

  function takeFrame() {
    if (!running) return;
    if (Module._page_take_frame() !== 0 && !drawAsked) {
      drawAsked = true;
      stats.animationFrames += 1;
      requestAnimationFrame(draw);
    }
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
    // The way out for a keyboard alone: the game never sees this key.
    if (Module.ccall('page_leaves_game_screen', 'number', ['string', 'number'],
                     [event.key, modifierFlags(event)])) {
      event.preventDefault();
      document.getElementById('fullscreen').focus();
      return;
    }
    const keeps = Module.ccall('page_browser_keeps_key', 'number', ['string', 'number'],
                               [event.key, modifierFlags(event)]);
    if (!keeps) event.preventDefault();
    noteLocks(event);
    const code = keyCode(event);
    if (code === 0) return;
    pressed.set(event.code, code);
    Module._page_key_down(code);
    noteKeyForSpeech(event.key);
    takeFrame();
  }

  function keyUp(event) {
    if (!running) return;
    noteLocks(event);
    const code = pressed.has(event.code) ? pressed.get(event.code) : keyCode(event);
    pressed.delete(event.code);
    if (code !== 0) Module._page_key_up(code);
  }

  // A key's release goes wherever the focus is when it comes up: once the page has lost the
  // keyboard (another window, another tab, another element of the page), the keys it pressed
  // are released here, or a held Alt would make every later Enter switch full screen.
  function releaseHeldKeys() {
    const codes = [...pressed.values()];
    pressed.clear();
    if (!running) return;
    for (const code of codes) Module._page_key_up(code);
  }

  // --- The on-screen keyboard --------------------------------------------------------------

  // A touch screen's keyboard types into the editable element out of sight. Its text often comes
  // without key events (composition, prediction; Android names such keys 229), so what the
  // element's value gained and lost since the last look goes to the game as key presses: one for
  // each character, a Backspace for each one gone. The element holds a line break before the
  // caret, so that a Backspace always has something to delete, and is put back to it whenever no
  // word is being composed.
  const entryRest = '\n';
  let entrySeen = entryRest;
  let composing = false;
  let pointerKind = 'mouse';

  const namedKeyCode = (name) => Module.ccall('page_key_code', 'number',
                                              ['string', 'string', 'number'], [name, name, 0]);

  function pressAndRelease(code, spokenAs) {
    if (code === 0) return;
    Module._page_key_down(code);
    Module._page_key_up(code);
    noteKeyForSpeech(spokenAs);
  }

  function restEntry() {
    entry.value = entryRest;
    entry.setSelectionRange(entryRest.length, entryRest.length);
    entrySeen = entryRest;
  }

  function takeEntryText() {
    if (!running) return;
    const now = entry.value;
    let same = 0;
    while (same < now.length && same < entrySeen.length && now[same] === entrySeen[same]) same += 1;
    for (let gone = entrySeen.length - same; gone > 0; gone -= 1) {
      pressAndRelease(namedKeyCode('Backspace'), 'Backspace');
    }
    for (const character of now.slice(same)) {
      if (character === '\n') {
        pressAndRelease(namedKeyCode('Enter'), 'Enter');
      } else {
        pressAndRelease(Module.ccall('page_key_code', 'number', ['string', 'string', 'number'],
                                    [character, '', 0]), character);
      }
    }
    entrySeen = now;
    if (!composing) restEntry();
    takeFrame();
  }

  // Keys with a name of their own (Enter, Backspace, a hardware keyboard's keys) arrive as key
  // events as on the canvas; text being composed arrives as the element's input.
  const textFollows = (event) => event.isComposing || event.keyCode === 229 ||
                                 event.key === 'Unidentified' || event.key === 'Process';

  entry.addEventListener('keydown', (event) => { if (!textFollows(event)) keyDown(event); });
  entry.addEventListener('keyup', (event) => { if (!textFollows(event)) keyUp(event); });
  entry.addEventListener('input', takeEntryText);
  entry.addEventListener('compositionstart', () => { composing = true; });
  entry.addEventListener('compositionend', () => {
    composing = false;
    takeEntryText();
  });
  entry.addEventListener('blur', () => {
    composing = false;
    restEntry();
    releaseHeldKeys();
  });

  // A tap on the page brings up the on-screen keyboard; it has to be asked for within the tap.
  document.addEventListener('pointerdown', (event) => {
    pointerKind = event.pointerType;
    // No mouse events follow a tap on the screen, so the canvas does not take the focus first
    // and close the keyboard again.
    if (pointerKind !== 'mouse' && stage.contains(event.target)) event.preventDefault();
  }, true);
  document.addEventListener('click', (event) => {
    if (!running || event.target.closest('button, dialog, #over')) return;
    if (pointerKind === 'touch' || pointerKind === 'pen') {
      entry.focus({ preventScroll: true });
    } else {
      canvas.focus();
    }
  });
  canvas.addEventListener('blur', releaseHeldKeys);
  window.addEventListener('blur', releaseHeldKeys);
  window.addEventListener('pagehide', releaseHeldKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseHeldKeys(); });

  // While a case is in progress, leaving the page (reload, closing the tab) asks first.
  function askBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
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
    restEntry();
    window.addEventListener('beforeunload', askBeforeLeaving);
    canvas.focus();
    takeFrame();
  }

  function caseOver(status) {
    running = false;
    window.removeEventListener('beforeunload', askBeforeLeaving);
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
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('again').addEventListener('click', () => window.location.reload());
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  return { open, wake, toggleFullscreen, showBox, caseOver, boot, stats };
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
