// The program's control over when its page is shown: automatic display (the housekeeping
// thread builds a frame every other cycle) or explicit display (the program builds one itself
// whenever it has a page to show).
#pragma once

#include <cstdint>

// Explicit display: builds a frame of the page as it is now and leaves automatic display off.
// With automatic display on it hands over through -1 and waits (1 ms sleeps) for the
// housekeeping thread's next pass.
void display_now();
// Automatic display on again; the next housekeeping pass builds.
void set_auto_display();
enum class AutoDisplay : int32_t {
    off = 0,             // the program builds its own frames (display_now)
    on = 1,              // the housekeeping thread builds every other cycle
    switching_off = -1,  // display_now asked; the next housekeeping pass turns it off
};
AutoDisplay auto_display_state();
