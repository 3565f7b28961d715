// A browser page's keyboard events as runtime key codes, and the keys the browser keeps. The
// expected codes are typed by hand from the keyboard's extended codes (scan code x 256), the
// runtime's modifier, Pause and Break codes, and the codes the window gives for the same keys
// (key_numbers_test.cpp); the page's key names are those its keyboard events carry.
#include <gtest/gtest.h>

#include "runtime/display/page/page_keys.h"
#include "runtime/input/key_intake.h"

namespace {

constexpr PageModifiers none{};
constexpr PageModifiers shift{true, false, false, false};
constexpr PageModifiers ctrl{false, true, false, false};
constexpr PageModifiers ctrl_shift{true, true, false, false};
constexpr PageModifiers alt{false, false, true, false};
constexpr PageModifiers meta{false, false, false, true};

struct KeyCase {
    const char* key;
    const char* code;
    PageModifiers held;
    int32_t expected;
};

TEST(PageKeys, EventsAsTheWindowsKeyCodes) {
    const KeyCase cases[] = {
        // Characters as typed; Shift and Caps Lock are already in the page's character.
        {"a", "KeyA", none, 'a'},
        {"A", "KeyA", shift, 'A'},
        {"A", "KeyA", none, 'A'},  // Caps Lock
        {"/", "Slash", none, '/'},
        {"'", "Quote", none, '\''},
        {" ", "Space", none, ' '},
        {"?", "Slash", shift, '?'},
        {"\xC3\xA9", "KeyE", none, 0xE9},  // a Latin-1 letter, as the window reports it
        {"a", "KeyA", alt, 'a'},
        // With Ctrl the key's own character, letters in the case Shift makes (not Caps Lock).
        {"a", "KeyA", ctrl, 'a'},
        {"A", "KeyA", ctrl, 'a'},
        {"a", "KeyA", ctrl_shift, 'A'},
        {"2", "Digit2", ctrl, '2'},
        // Keys without a character.
        {"Enter", "Enter", none, 13},
        {"Enter", "NumpadEnter", none, 13},
        {"Enter", "Enter", ctrl, 13},  // the intake's Ctrl column makes it 10
        {"Backspace", "Backspace", none, 8},
        {"Tab", "Tab", shift, 9},
        {"Escape", "Escape", none, 27},
        {"Delete", "Delete", none, 0x5300},
        {"Insert", "Insert", none, 0x5200},
        {"Home", "Home", none, 0x4700},
        {"End", "End", none, 0x4F00},
        {"PageUp", "PageUp", none, 0x4900},
        {"PageDown", "PageDown", none, 0x5100},
        {"ArrowLeft", "ArrowLeft", none, 0x4B00},
        {"ArrowUp", "ArrowUp", none, 0x4800},
        {"ArrowRight", "ArrowRight", none, 0x4D00},
        {"ArrowDown", "ArrowDown", shift, 0x5000},
        {"F1", "F1", none, 0x3B00},
        {"F10", "F10", none, 0x4400},
        {"F11", "F11", none, 0x8500},
        {"F12", "F12", none, 0x8600},
        {"Pause", "Pause", none, 100019},
        {"Pause", "Pause", ctrl, 100318},  // Break
        {"Cancel", "Pause", ctrl, 100318},
        // The modifiers by their physical key, left and right apart.
        {"Shift", "ShiftLeft", shift, 100304},
        {"Shift", "ShiftRight", shift, 100303},
        {"Control", "ControlLeft", ctrl, 100306},
        {"Control", "ControlRight", ctrl, 100305},
        {"Alt", "AltLeft", alt, 100308},
        {"AltGraph", "AltRight", none, 100307},
        // Keys the runtime does not take: the lock toggles follow the page's lock states.
        {"CapsLock", "CapsLock", none, 0},
        {"NumLock", "NumLock", none, 0},
        {"Dead", "Quote", none, 0},
        {"Unidentified", "", none, 0},
        {"Meta", "MetaLeft", meta, 0},
        {"\xE2\x82\xAC", "KeyE", alt, 0},  // the euro sign is beyond code 255
        {"", "", none, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(key_code_from_page(c.key, c.code, c.held), c.expected)
            << "key \"" << c.key << "\" code " << c.code << " shift " << c.held.shift
            << " ctrl " << c.held.ctrl << " alt " << c.held.alt;
    }
}

TEST(PageKeys, TheBrowserKeepsItsOwnKeysAndChords) {
    struct KeepCase {
        const char* key;
        PageModifiers held;
        bool kept;
    };
    const KeepCase cases[] = {
        // The keys a browser acts on that the game takes.
        {"Backspace", none, false}, {"Tab", none, false},       {"Tab", shift, false},
        {"F1", none, false},        {"ArrowUp", none, false},   {"ArrowDown", none, false},
        {"/", none, false},         {"'", none, false},         {" ", none, false},
        {"PageDown", none, false},  {"a", none, false},         {"A", shift, false},
        {"Pause", none, false},     {"Pause", ctrl, false},     {"Cancel", ctrl, false},
        {"Enter", alt, false},      {"Enter", ctrl, false},     {"Backspace", ctrl, false},
        // Reload, the browser's full screen and its tools stay the browser's.
        {"F5", none, true},         {"F11", none, true},        {"F12", none, true},
        {"r", ctrl, true},          {"f", alt, true},           {"c", meta, true},
        {"Control", ctrl, true},
    };
    for (const KeepCase& c : cases) {
        EXPECT_EQ(browser_keeps_key(c.key, c.held), c.kept)
            << "key \"" << c.key << "\" shift " << c.held.shift << " ctrl " << c.held.ctrl
            << " alt " << c.held.alt << " meta " << c.held.meta;
    }
}

// Ctrl+. leaves the game's screen. The key must stay one the game has no use for: if it reached
// the keystroke buffer it would dismiss every "press any key" screen, and the command prompt
// edits only letters, Space, Backspace and Enter.
TEST(PageKeys, TheWayOutOfTheScreenIsAKeyTheGameHasNoUseFor) {
    struct WayOutCase {
        const char* key;
        const char* code;
        PageModifiers held;
        bool leaves;
    };
    const WayOutCase cases[] = {
        {".", "Period", ctrl, true},
        {".", "Comma", ctrl_shift, true},  // layouts where the full stop needs Shift
        {".", "Period", none, false},       // typed into a command
        {".", "Period", {false, true, true, false}, false},
        {".", "Period", {false, true, false, true}, false},
        {",", "Comma", ctrl, false},
        {"Escape", "Escape", none, false},  // dismisses a waiting screen
        {"Tab", "Tab", none, false},
    };
    for (const WayOutCase& c : cases) {
        EXPECT_EQ(leaves_game_screen(c.key, c.held), c.leaves) << c.key << " ctrl " << c.held.ctrl;
        if (!c.leaves) continue;
        const int32_t code = key_code_from_page(c.key, c.code, c.held);
        EXPECT_EQ(code, '.');
        EXPECT_FALSE(keystroke_for(code, Modifiers{c.held.shift, c.held.ctrl, c.held.alt}).present)
            << c.key << " shift " << c.held.shift;
    }
}

}  // namespace
