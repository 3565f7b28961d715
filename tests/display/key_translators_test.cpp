// The three key translators agree: a key pressed in the window, typed in a terminal or pressed on
// the page reaches the key intake as the same codes, the held modifier's press first. Each row
// asks all three for one key; the expected codes are typed by hand from the key code table
// (extended keys as scan code x 256: F1 0x3B00, Up 0x4800, F11 0x8500; left Shift 100304, left
// Ctrl 100306, left Alt 100308), so a wrong value among the named codes fails here as well.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/display/page/page_keys.h"
#include "runtime/display/terminal/terminal_keys.h"
#include "runtime/display/window/key_numbers.h"

namespace {

enum class Held { none, shift, ctrl, alt };

struct Row {
    const char* key;
    Held held;
    int32_t expected;           // the key's own code
    int window_special;         // the window's special-key number; 0: it reports a character
    int window_character;       // the character the window reports
    std::string_view terminal;  // the bytes a terminal sends
    const char* page_key;       // the page event's `key` and `code`
    const char* page_code;
};

constexpr int none = 0;

// A terminal's Escape is told from a sequence by a wait: every row is decoded after it.
constexpr bool waited = true;

std::string codes_text(const std::vector<int32_t>& codes) {
    std::string text;
    for (const int32_t code : codes) {
        char number[16];
        std::snprintf(number, sizeof number, code >= 256 && code < 0x10000 ? "0x%X" : "%d", code);
        text += text.empty() ? "" : " ";
        text += number;
    }
    return text;
}

struct HeldModifier {
    int32_t code;
    int window_special;
    const char* page_key;
    const char* page_code;
    PageModifiers page_held;
};

HeldModifier modifier_of(Held held) {
    switch (held) {
    case Held::shift: return {100304, 112, "Shift", "ShiftLeft", {true, false, false, false}};
    case Held::ctrl: return {100306, 114, "Control", "ControlLeft", {false, true, false, false}};
    case Held::alt: return {100308, 116, "Alt", "AltLeft", {false, false, true, false}};
    case Held::none: break;
    }
    return {0, 0, "", "", {}};
}

std::vector<int32_t> from_window(const Row& row) {
    std::vector<int32_t> presses;
    const HeldModifier modifier = modifier_of(row.held);
    if (row.held != Held::none) presses.push_back(key_code_from_special(modifier.window_special));
    if (row.window_special != none) {
        presses.push_back(key_code_from_special(row.window_special));
    } else {
        presses.push_back(key_code_from_character(static_cast<unsigned char>(row.window_character),
                                                  row.held == Held::ctrl, row.held == Held::shift));
    }
    return presses;
}

std::vector<int32_t> from_terminal(const Row& row) {
    std::vector<int32_t> presses;
    for (const TerminalKeyEvent& event : decode_terminal_keys(row.terminal, waited).events) {
        if (event.down) presses.push_back(event.code);
    }
    return presses;
}

std::vector<int32_t> from_page(const Row& row) {
    std::vector<int32_t> presses;
    const HeldModifier modifier = modifier_of(row.held);
    if (row.held != Held::none) {
        presses.push_back(
            key_code_from_page(modifier.page_key, modifier.page_code, modifier.page_held));
    }
    presses.push_back(key_code_from_page(row.page_key, row.page_code, modifier.page_held));
    return presses;
}

TEST(KeyTranslators, AKeyMeansTheSameCodeFromTheWindowTheTerminalAndThePage) {
    const Row rows[] = {
        {"F1", Held::none, 0x3B00, 1, none, "\x1bOP", "F1", "F1"},
        {"F2", Held::none, 0x3C00, 2, none, "\x1bOQ", "F2", "F2"},
        {"F3", Held::none, 0x3D00, 3, none, "\x1bOR", "F3", "F3"},
        {"F4", Held::none, 0x3E00, 4, none, "\x1bOS", "F4", "F4"},
        {"F5", Held::none, 0x3F00, 5, none, "\x1b[15~", "F5", "F5"},
        {"F6", Held::none, 0x4000, 6, none, "\x1b[17~", "F6", "F6"},
        {"F7", Held::none, 0x4100, 7, none, "\x1b[18~", "F7", "F7"},
        {"F8", Held::none, 0x4200, 8, none, "\x1b[19~", "F8", "F8"},
        {"F9", Held::none, 0x4300, 9, none, "\x1b[20~", "F9", "F9"},
        {"F10", Held::none, 0x4400, 10, none, "\x1b[21~", "F10", "F10"},
        {"F11", Held::none, 0x8500, 11, none, "\x1b[23~", "F11", "F11"},
        {"F12", Held::none, 0x8600, 12, none, "\x1b[24~", "F12", "F12"},
        {"Left", Held::none, 0x4B00, 100, none, "\x1b[D", "ArrowLeft", "ArrowLeft"},
        {"Up", Held::none, 0x4800, 101, none, "\x1b[A", "ArrowUp", "ArrowUp"},
        {"Right", Held::none, 0x4D00, 102, none, "\x1b[C", "ArrowRight", "ArrowRight"},
        {"Down", Held::none, 0x5000, 103, none, "\x1b[B", "ArrowDown", "ArrowDown"},
        {"Page Up", Held::none, 0x4900, 104, none, "\x1b[5~", "PageUp", "PageUp"},
        {"Page Down", Held::none, 0x5100, 105, none, "\x1b[6~", "PageDown", "PageDown"},
        {"Home", Held::none, 0x4700, 106, none, "\x1b[H", "Home", "Home"},
        {"End", Held::none, 0x4F00, 107, none, "\x1b[F", "End", "End"},
        {"Insert", Held::none, 0x5200, 108, none, "\x1b[2~", "Insert", "Insert"},
        {"Delete", Held::none, 0x5300, none, 127, "\x1b[3~", "Delete", "Delete"},
        {"Enter", Held::none, 13, none, 13, "\r", "Enter", "Enter"},
        {"Backspace", Held::none, 8, none, 8, "\x7f", "Backspace", "Backspace"},
        {"Tab", Held::none, 9, none, 9, "\t", "Tab", "Tab"},
        {"Escape", Held::none, 27, none, 27, "\x1b", "Escape", "Escape"},
        {"a", Held::none, 'a', none, 'a', "a", "a", "KeyA"},
        // With a modifier: the window and the page report the modifier as a key of its own, the
        // terminal sends one sequence or byte for both.
        {"Shift+F5", Held::shift, 0x3F00, 5, none, "\x1b[15;2~", "F5", "F5"},
        {"Shift+Tab", Held::shift, 9, none, 9, "\x1b[Z", "Tab", "Tab"},
        {"Ctrl+Up", Held::ctrl, 0x4800, 101, none, "\x1b[1;5A", "ArrowUp", "ArrowUp"},
        {"Ctrl+Delete", Held::ctrl, 0x5300, none, 127, "\x1b[3;5~", "Delete", "Delete"},
        {"Ctrl+Enter", Held::ctrl, 13, none, 10, "\n", "Enter", "Enter"},
        {"Ctrl+A", Held::ctrl, 'a', none, 1, "\x01", "a", "KeyA"},
        {"Alt+Home", Held::alt, 0x4700, 106, none, "\x1b[1;3H", "Home", "Home"},
        {"Alt+F12", Held::alt, 0x8600, 12, none, "\x1b[24;3~", "F12", "F12"},
        {"Alt+a", Held::alt, 'a', none, 'a', "\x1b" "a", "a", "KeyA"},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> expected;
        if (row.held != Held::none) expected.push_back(modifier_of(row.held).code);
        expected.push_back(row.expected);
        const std::string want = codes_text(expected);
        const std::string window = codes_text(from_window(row));
        const std::string terminal = codes_text(from_terminal(row));
        const std::string page = codes_text(from_page(row));
        EXPECT_TRUE(window == want && terminal == want && page == want)
            << row.key << ": want " << want << "; window " << window << ", terminal " << terminal
            << ", page " << page;
    }
}

}  // namespace
