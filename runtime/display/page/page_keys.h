// A browser page's keyboard events as runtime key codes, and which keys the browser keeps for
// itself. The page names a key by the character it types or by a key name (its `key`), and the
// physical key by another name (its `code`); the key intake below knows only the runtime's codes,
// and receives from the page the same codes the window gives for the same keys (core/key_codes.h).
// Pure: the web presenter calls these with each event.
#pragma once

#include <cstdint>
#include <string_view>

struct PageModifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// The key code of a press or release: a character the page reports (with Ctrl, the key's
// character without it, letters in the case Shift makes, as the window gives them), the editing
// and function keys, Pause (Break with Ctrl), and the six modifiers by their physical key. 0 for
// a key the runtime does not take (lock keys, dead keys, characters beyond code 255).
int32_t key_code_from_page(std::string_view key, std::string_view code, PageModifiers held);

// True when the browser keeps the key's own action (reload, the browser's full screen, its
// tools, chords with Ctrl, Alt or Meta); every other key the game takes goes to the game alone,
// Backspace, Tab, F1, the arrows, '/' and the quote among them. The game gets the key either way.
bool browser_keeps_key(std::string_view key, PageModifiers held);

// The page's own key out of the game's screen, for a player without a pointer: Ctrl with the full
// stop. The game has no use for it: it makes no keystroke (the intake's Ctrl column of '.' is
// empty) and no command edit, so it dismisses no waiting screen either.
bool leaves_game_screen(std::string_view key, PageModifiers held);
