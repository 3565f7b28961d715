// The runtime's calls into its page (web/page.js), linked into the program with --js-library.
// Each runs on the browser's thread: a call from one of the runtime's workers is carried over,
// and 'sync' ones return only once the page has acted (the box's texts stay valid until then).
mergeInto(LibraryManager.library, {
  page_open__proxy: 'sync',
  page_open__sig: 'v',
  page_open: function () {
    Module['page'].open();
  },

  page_toggle_fullscreen__proxy: 'sync',
  page_toggle_fullscreen__sig: 'v',
  page_toggle_fullscreen: function () {
    Module['page'].toggleFullscreen();
  },

  page_show_box__proxy: 'sync',
  page_show_box__sig: 'viii',
  page_show_box: function (caption, text, kind) {
    Module['page'].showBox(UTF8ToString(caption), UTF8ToString(text), kind);
  },

  // Without shared memory (the single-thread build) the program's waits rest instead: its stack
  // is put aside and the browser runs until the time is up, or until page_end_rest (a key, an
  // event or an exit for a wait on the wake count). A rest under 5 ms is a run of messages to the
  // page itself, since the browser stretches short nested timers to 4 ms.
  page_rest__deps: ['$Asyncify'],
  page_rest__sig: 'vi',
  page_rest: function (ms) {
    Asyncify.handleSleep((wakeUp) => {
      const due = performance.now() + ms;
      const rest = { timer: 0 };
      const end = () => {
        if (Module['pageRest'] !== rest) return;
        Module['pageRest'] = null;
        clearTimeout(rest.timer);
        wakeUp();
      };
      if (!Module['pageMessages']) {
        const channel = new MessageChannel();
        const waiting = [];
        channel.port1.onmessage = () => waiting.shift()();
        Module['pageMessages'] = (then) => { waiting.push(then); channel.port2.postMessage(0); };
      }
      // Even a rest of no time lets the browser run once.
      const look = () => {
        const left = due - performance.now();
        if (left <= 0) end();
        else if (left >= 5) rest.timer = setTimeout(look, left);
        else Module['pageMessages'](look);
      };
      rest.end = end;
      Module['pageRest'] = rest;
      if (ms >= 5) rest.timer = setTimeout(look, ms);
      else if (ms >= 0) Module['pageMessages'](look);
    });
  },

  page_end_rest__sig: 'v',
  page_end_rest: function () {
    const rest = Module['pageRest'];
    // The rest ends once the caller (compiled code) is off the stack.
    if (rest) Promise.resolve().then(rest.end);
  },

  page_case_over__proxy: 'async',
  page_case_over__sig: 'vi',
  page_case_over: function (status) {
    Module['page'].caseOver(status);
  },
});
