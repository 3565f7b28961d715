// The presenters this build can show the game with, and the one choice among them, made once
// before start-up. The desktop build has the window and the terminal; the browser build has the
// page alone, and links neither of the others.
#pragma once

enum class Presenter {
    window,    // a freeglut window on the X display (runtime/display/window)
    terminal,  // the terminal the game was started from (runtime/display/terminal)
    page,      // the browser page around the program (runtime/display/page)
};

// What the choice depends on, asked of the platform by presenter_for_this_process.
struct PresenterCircumstances {
    bool browser = false;               // the browser build
    bool x_display = false;             // an X display opens
    bool streams_are_terminal = false;  // standard input and output are one terminal
};

// The page in the browser; on the desktop the window when an X display opens, the terminal when
// none does and the game runs in a terminal, and otherwise the window still, whose start reports
// the missing display (status 1).
constexpr Presenter choose_presenter(PresenterCircumstances circumstances) {
    if (circumstances.browser) return Presenter::page;
    if (!circumstances.x_display && circumstances.streams_are_terminal) return Presenter::terminal;
    return Presenter::window;
}

// The choice for this process.
Presenter presenter_for_this_process();

// Readies the process for the presenter before start-up: a terminal must be given back by every
// exit and every box of every thread, so those are guarded before the threads start.
void prepare_presenter(Presenter presenter);

// Hands the first thread to the presenter for good, after start-up.
[[noreturn]] void run_presenter(Presenter presenter, int argc, char** argv);
