// The browser page's presenter, in the web build only (web/page_presenter.cpp): the browser's
// own thread plays the window thread, and the page (web/page.js) calls in for frames and keys.
#pragma once

// Tells the page the runtime is ready and gives the browser's thread back to the browser for
// good, with the runtime and its threads alive.
[[noreturn]] void open_page_and_run();
