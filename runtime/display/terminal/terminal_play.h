// Play in a terminal: when no X display can be opened and standard input and output are a
// terminal, the process's first thread runs the terminal in place of the window. It presents the
// display frames as text (terminal_presenter.h) and feeds the keys it reads (terminal_keys.h)
// into the same key intake as the window, until the one shutdown ends the process.
#pragma once

#include <cstdint>

// Whether the terminal named by TERM can show the page: it must place the cursor and switch
// screens. Not when TERM is unset or empty, nor "dumb" (an editor's shell buffer, a pipe-like
// console), which would print the page's sequences as text.
bool terminal_can_show_page(const char* term);

// How long the terminal thread may wait for input before its next look at the frames: while a
// new frame waits, until the next picture may be written (at most about 30 a second); with none,
// up to terminal_idle_wait_ms, since a builder pass ends the wait; while an Escape waits to be
// told apart from a sequence, until that wait is over at the latest. Never less than 1 ms.
inline constexpr int32_t terminal_idle_wait_ms = 1000;
int32_t terminal_read_wait_ms(int64_t now_ms, int64_t last_picture_ms, bool frame_waiting,
                              bool escape_pending, int64_t last_byte_ms);

// Takes the terminal and runs its loop on the calling thread; returns only when the terminal
// cannot be taken (nothing has changed then). Otherwise the process ends through the shutdown
// (Ctrl+C as Break, the closing prompt, a hang-up or termination signal as a close request),
// and every exit gives the terminal back first. A terminal that cannot show the page is not
// taken: the process ends with status 1 and a line on standard error saying why.
void play_in_terminal();
