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

  page_case_over__proxy: 'async',
  page_case_over__sig: 'vi',
  page_case_over: function (status) {
    Module['page'].caseOver(status);
  },
});
