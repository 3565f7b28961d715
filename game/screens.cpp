/*
 * Prints the game's lines and screens, finishing one numbered step per printed line. print_lines
 * does the line-by-line output. show_screen wraps it in a clear and a key wait. pause_for_key
 * first drains any keys already queued, so a stale keystroke cannot dismiss a fresh screen.
 */
#include "game/screens.h"

#include "game/steps.h"
#include "runtime/input/key_queue.h"
#include "runtime/text/cursor.h"
#include "runtime/text/print.h"

void pause_for_key() {
    const Steps steps;
    // Whatever was typed before the screen was drawn must not skip it.
    bool typed = true;
    // Step 150 is finished on every pass, including the last one, which finds the queue empty.
    while (typed) {
        typed = read_key()->length != 0;
        finish_step(steps, 150);
    }
    bool pressed = false;
    while (!pressed) {
        pressed = read_key()->length != 0;
        finish_step(steps, 151);
    }
}

void print_lines(std::span<const std::string_view> lines, uint32_t first_statement) {
    const Steps steps;
    uint32_t statement = first_statement;
    for (const std::string_view line : lines) {
        if (line.empty()) print_blank_line(); else print_line(line);
        finish_step(steps, statement++);
    }
}

void show_screen(const Screen& screen) {
    const Steps steps;
    clear_screen(0, 0, 0);
    finish_step(steps, screen.first_statement);
    print_lines(screen.lines, screen.first_statement + 1);
    pause_for_key();
    // For a screen starting at 320 with fifteen lines, this is step 336.
    finish_step(steps, screen.first_statement + 1 + static_cast<uint32_t>(screen.lines.size()));
}

void print_line(std::string_view text) { print_line(string_from_literal(text)); }

void print_line(const RtString* text) {
    make_fit(text);
    print_string(text, 0);
    print_string(nullptr, 1);
}

void print_without_line_end(std::string_view text) {
    const RtString* string = string_from_literal(text);
    make_fit(string);
    print_string(string, 0);
}

void print_blank_line() { print_string(nullptr, 1); }
