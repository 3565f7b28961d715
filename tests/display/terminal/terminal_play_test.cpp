// The terminal loop's pace: how long it may wait for input before its next look at the frames.
// Expected waits by hand from the picture interval (33 ms, about 30 pictures a second) and the
// escape wait (escape_wait_ms after the last byte). Then which terminals can show the page.
#include "runtime/display/terminal/terminal_play.h"

#include <array>

#include <gtest/gtest.h>

#include "runtime/display/terminal/terminal_keys.h"

namespace {

TEST(TerminalPlay, ReadWaitsUntilTheNextPictureOrTheEndOfTheEscapeWait) {
    struct Case {
        const char* what;
        int64_t now_ms, last_picture_ms;
        bool frame_waiting, escape_pending;
        int64_t last_byte_ms;
        int32_t wait_ms;
    };
    const auto cases = std::to_array<Case>({
        {"a picture was just written", 1000, 1000, true, false, 0, 33},
        {"part of the interval has passed", 1020, 1000, true, false, 0, 13},
        {"the next picture is due", 1033, 1000, true, false, 0, 1},
        {"long overdue: never a wait of 0 or less", 1500, 1000, true, false, 0, 1},
        {"an Escape just came", 1000, 1000, true, true, 1000, 33},
        {"the escape wait ends first", 1030, 1000, true, true, 1000 + 30 - escape_wait_ms + 2, 2},
        {"the escape wait is over", 1010, 1000, true, true, 1010 - escape_wait_ms, 1},
        {"the clock went back: at most one interval", 900, 1000, true, false, 0, 33},
        {"no frame waits: the idle bound, a pass ends it", 1000, 1000, false, false, 0,
         terminal_idle_wait_ms},
        {"no frame waits, but an Escape does", 1000, 1000, false, true, 1000, escape_wait_ms},
    });
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_read_wait_ms(c.now_ms, c.last_picture_ms, c.frame_waiting,
                                        c.escape_pending, c.last_byte_ms),
                  c.wait_ms)
            << c.what;
    }
}

TEST(TerminalPlay, OnlyATerminalThatPlacesTheCursorShowsThePage) {
    struct Case {
        const char* term;
        bool shows;
    };
    const auto cases = std::to_array<Case>({
        {"xterm-256color", true},
        {"linux", true},
        {"vt100", true},
        {"dumb", false},
        {"", false},
        {nullptr, false},
    });
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_can_show_page(c.term), c.shows) << (c.term ? c.term : "unset");
    }
}

}  // namespace
