#include "runtime/process/presenters.h"

// The one place that knows which presenters a build has.
#if defined(__EMSCRIPTEN__)
#include "runtime/display/page/page_presenter.h"
#else
#include "runtime/display/terminal/terminal_play.h"
#include "runtime/display/window/window.h"
#include "runtime/platform/terminal.h"
#endif

#if defined(__EMSCRIPTEN__)

Presenter presenter_for_this_process() { return choose_presenter({.browser = true}); }

void prepare_presenter(Presenter) {}

void run_presenter(Presenter, int, char**) { open_page_and_run(); }

#else

Presenter presenter_for_this_process() {
    return choose_presenter({.browser = false,
                             .x_display = platform::x_display_available(),
                             .streams_are_terminal = platform::standard_streams_are_terminal()});
}

void prepare_presenter(Presenter presenter) {
    if (presenter == Presenter::terminal) platform::guard_seams_for_terminal();
}

void run_presenter(Presenter presenter, int argc, char** argv) {
    // play_in_terminal returns only when it cannot take the terminal: the window's start then
    // reports the missing display.
    if (presenter == Presenter::terminal) play_in_terminal();
    open_window_and_run(argc, argv);
}

#endif
