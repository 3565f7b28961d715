#include "runtime/display/page/page_keys.h"

#include <array>
#include <span>

#include "runtime/core/key_codes.h"

namespace {

struct NamedKey {
    std::string_view name;
    int32_t key_code;
};

// The page's key names for keys that type no character (the `key` of its keyboard events).
constexpr auto named_keys = std::to_array<NamedKey>({
    {"Enter", 13},
    {"Backspace", 8},
    {"Tab", 9},
    {"Escape", 27},
    {"Delete", key_delete},
    {"Insert", key_insert},
    {"Home", key_home},
    {"End", key_end},
    {"PageUp", key_page_up},
    {"PageDown", key_page_down},
    {"ArrowLeft", key_left},
    {"ArrowUp", key_up},
    {"ArrowRight", key_right},
    {"ArrowDown", key_down},
    {"F1", key_f1},
    {"F2", key_f2},
    {"F3", key_f3},
    {"F4", key_f4},
    {"F5", key_f5},
    {"F6", key_f6},
    {"F7", key_f7},
    {"F8", key_f8},
    {"F9", key_f9},
    {"F10", key_f10},
    {"F11", key_f11},
    {"F12", key_f12},
    {"Pause", key_pause},  // Break with Ctrl, as on PC keyboards
    {"Cancel", key_break},  // what some browsers name Ctrl+Pause
});
static_assert(named_keys.size() == 14 + 12 + 2, "editing keys, F1-F12, Pause and Break");

// The modifiers by physical key (the `code` of the page's events): left and right differ.
constexpr auto modifier_keys = std::to_array<NamedKey>({
    {"ShiftLeft", key_left_shift},
    {"ShiftRight", key_right_shift},
    {"ControlLeft", key_left_ctrl},
    {"ControlRight", key_right_ctrl},
    {"AltLeft", key_left_alt},
    {"AltRight", key_right_alt},
});
static_assert(modifier_keys.size() == 6);

// Keys whose browser action a player expects to keep: reload, the browser's full screen, its tools.
constexpr auto browser_keys = std::to_array<std::string_view>({"F5", "F11", "F12"});

// Chords the game takes although they carry a modifier: Alt+Enter (full screen), Ctrl+Enter,
// Ctrl+Backspace and Break.
constexpr auto game_chords =
    std::to_array<std::string_view>({"Enter", "Backspace", "Pause", "Cancel"});

int32_t find_named(std::string_view name, std::span<const NamedKey> table) {
    for (const NamedKey& named : table) {
        if (named.name == name) return named.key_code;
    }
    return 0;
}

// The one code point of a UTF-8 `key`, or -1 when it is not exactly one.
int32_t single_code_point(std::string_view key) {
    if (key.empty()) return -1;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(key[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return key.size() == 1 ? first : -1;
    size_t length = 0;
    int32_t point = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        point = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        point = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        point = first & 0x07;
    } else {
        return -1;
    }
    if (key.size() != length) return -1;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return -1;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    return point;
}

bool is_ascii_letter(int32_t character) {
    return (character | 0x20) >= 'a' && (character | 0x20) <= 'z';
}

}  // namespace

int32_t key_code_from_page(std::string_view key, std::string_view code, PageModifiers held) {
    if (const int32_t modifier = find_named(code, modifier_keys); modifier != 0) return modifier;
    if (const int32_t named = find_named(key, named_keys); named != 0) {
        if (named == key_pause && held.ctrl) return key_break;
        return named;
    }
    int32_t character = single_code_point(key);
    if (character < 1 || character > 255) return 0;
    // With Ctrl the page still names the key's own character; the window gives letters in the
    // case Shift makes, whatever Caps Lock says.
    if (held.ctrl && is_ascii_letter(character)) {
        character = held.shift ? character & ~0x20 : character | 0x20;
    }
    // The character 127 is the Delete key, as the window takes it.
    return character == 127 ? key_delete : character;
}

bool browser_keeps_key(std::string_view key, PageModifiers held) {
    for (std::string_view kept : browser_keys) {
        if (key == kept) return true;
    }
    if (held.meta) return true;
    if (held.ctrl || held.alt) {
        for (std::string_view chord : game_chords) {
            if (key == chord) return false;
        }
        return true;
    }
    return false;
}

bool leaves_game_screen(std::string_view key, PageModifiers held) {
    return key == "." && held.ctrl && !held.alt && !held.meta;
}
