// The game's screen conventions, which every screen of the game is printed with: whole lines,
// blocks of lines as numbered steps, a screen of its own, and the press-any-key wait.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/core/rt_string.h"

// A whole line is make_fit, the text without line end, then a line end; text "without line end"
// is make_fit and the text only; a blank line is just a line end.
void print_line(std::string_view text);
void print_line(const RtString* text);
void print_without_line_end(std::string_view text);
void print_blank_line();

// Whole lines, printed as consecutive steps numbered from `first_statement`; an empty line is
// printed as a blank line.
void print_lines(std::span<const std::string_view> lines, uint32_t first_statement);

// A screen of its own: cleared (step `first_statement`), its lines (the steps after it), then the
// press-any-key wait (the step after the last line). Conversation and evidence screens print no
// prompt; where one is shown it is the screen's last line.
struct Screen {
    uint32_t first_statement = 0;
    std::span<const std::string_view> lines;
};
void show_screen(const Screen& screen);

// True when every line fits the 80-column screen; the screens' text is checked with it at
// compile time.
constexpr bool lines_fit(std::span<const std::string_view> lines) {
    for (const std::string_view line : lines) {
        if (line.size() > 80) return false;
    }
    return true;
}

// The press-any-key wait: empties the keystroke buffer, then waits for a new keystroke.
void pause_for_key();
