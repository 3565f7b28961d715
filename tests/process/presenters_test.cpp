// The one choice of presenter, from the circumstances a process starts in.
#include "runtime/process/presenters.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    PresenterCircumstances circumstances;
    Presenter expected;
    const char* why;
};

// With no browser, all four combinations of display and terminal are checked. A display gives the
// window even from a terminal, the terminal is chosen only when there is no display, and having
// neither still gives the window.
TEST(PresenterChoice, EveryCircumstance) {
    const Case cases[] = {
        {{.browser = true, .x_display = false, .streams_are_terminal = true}, Presenter::page,
         "the browser build has only the page"},
        {{.browser = false, .x_display = true, .streams_are_terminal = true}, Presenter::window,
         "a display wins over the terminal it was started from"},
        {{.browser = false, .x_display = true, .streams_are_terminal = false}, Presenter::window,
         "a desktop start from a menu"},
        {{.browser = false, .x_display = false, .streams_are_terminal = true}, Presenter::terminal,
         "no display, in a terminal"},
        {{.browser = false, .x_display = false, .streams_are_terminal = false}, Presenter::window,
         "neither: the window's start reports the missing display"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_presenter(c.circumstances), c.expected) << c.why;
    }
}

}  // namespace
