#include "runtime/input/key_intake.h"

#include <algorithm>
#include <array>

#include "runtime/core/signals.h"
#include "runtime/input/key_queue.h"
#include "runtime/core/low_memory.h"
#include "runtime/input/private/key_intake_internal.h"
#include "runtime/input/private/key_intake_lock.h"
#include "runtime/platform/platform.h"

namespace {

// The translation rows of every key that has one: {key, scan, plain, Shift, Ctrl, Alt, Num Lock,
// 0, 0, Num Lock + Shift}. Character keys are listed under their character (the window layer has
// applied Shift and Caps Lock already, so both of a key's characters have rows of their own);
// extended keys under their code, scan x 256. F11 and F12 are found under 0x8500 and 0x8600 although
// their scan codes are 0x57 and 0x58.
constexpr auto present_rows = std::to_array<KeyTranslationRow>({
    {8, 0x0E, 8, 8, 127, 0x0E00, 0, 0, 0, 0},  // Backspace
    {9, 0x0F, 9, 0x0F00, 0x9400, 0, 0, 0, 0, 0},  // Tab
    {13, 0x1C, 13, 13, 10, 0, 0, 0, 0, 0},  // Enter
    {27, 0x01, 27, 27, 27, 0, 0, 0, 0, 0},  // Esc
    {32, 0x39, 32, 32, 32, 0, 0, 0, 0, 0},  // Space
    {'!', 0x02, '!', '!', 0, 0x7800, 0, 0, 0, 0},  // Shift+1
    {'"', 0x28, '"', '"', 0, 0x2800, 0, 0, 0, 0},  // Shift+'
    {'#', 0x04, '#', '#', 0, 0x7A00, 0, 0, 0, 0},  // Shift+3
    {'$', 0x05, '$', '$', 0, 0x7B00, 0, 0, 0, 0},  // Shift+4
    {'%', 0x06, '%', '%', 0, 0x7C00, 0, 0, 0, 0},  // Shift+5
    {'&', 0x08, '&', '&', 0, 0x7E00, 0, 0, 0, 0},  // Shift+7
    {'\'', 0x28, '\'', '\'', 0, 0x2800, 0, 0, 0, 0},  // ' key
    {'(', 0x0A, '(', '(', 0, 0x8000, 0, 0, 0, 0},  // Shift+9
    {')', 0x0B, ')', ')', 0, 0x8100, 0, 0, 0, 0},  // Shift+0
    {'*', 0x09, '*', '*', 0, 0x7F00, 0, 0, 0, 0},  // Shift+8
    {'+', 0x0D, '+', '+', 0, 0x8300, 0, 0, 0, 0},  // Shift+=
    {',', 0x33, ',', ',', 0, 0x3300, 0, 0, 0, 0},  // , key
    {'-', 0x0C, '-', '-', 31, 0x8200, 0, 0, 0, 0},  // - key
    {'.', 0x34, '.', '.', 0, 0x3400, 0, 0, 0, 0},  // . key
    {'/', 0x35, '/', '/', 0, 0x3500, 0, 0, 0, 0},  // / key
    {'0', 0x0B, '0', '0', 0, 0x8100, 0, 0, 0, 0},  // 0 key
    {'1', 0x02, '1', '1', 0, 0x7800, 0, 0, 0, 0},  // 1 key
    {'2', 0x03, '2', '2', 0x0300, 0x7900, 0, 0, 0, 0},  // 2 key
    {'3', 0x04, '3', '3', 0, 0x7A00, 0, 0, 0, 0},  // 3 key
    {'4', 0x05, '4', '4', 0, 0x7B00, 0, 0, 0, 0},  // 4 key
    {'5', 0x06, '5', '5', 0, 0x7C00, 0, 0, 0, 0},  // 5 key
    {'6', 0x07, '6', '6', 30, 0x7D00, 0, 0, 0, 0},  // 6 key
    {'7', 0x08, '7', '7', 0, 0x7E00, 0, 0, 0, 0},  // 7 key
    {'8', 0x09, '8', '8', 0, 0x7F00, 0, 0, 0, 0},  // 8 key
    {'9', 0x0A, '9', '9', 0, 0x8000, 0, 0, 0, 0},  // 9 key
    {':', 0x27, ':', ':', 0, 0x2700, 0, 0, 0, 0},  // Shift+;
    {';', 0x27, ';', ';', 0, 0x2700, 0, 0, 0, 0},  // ; key
    {'<', 0x33, '<', '<', 0, 0x3300, 0, 0, 0, 0},  // Shift+,
    {'=', 0x0D, '=', '=', 0, 0x8300, 0, 0, 0, 0},  // = key
    {'>', 0x34, '>', '>', 0, 0x3400, 0, 0, 0, 0},  // Shift+.
    {'?', 0x35, '?', '?', 0, 0x3500, 0, 0, 0, 0},  // Shift+/
    {'@', 0x03, '@', '@', 0x0300, 0x7900, 0, 0, 0, 0},  // Shift+2
    {'A', 0x1E, 'A', 'A', 1, 0x1E00, 0, 0, 0, 0},  // Shift+a (or Caps Lock)
    {'B', 0x30, 'B', 'B', 2, 0x3000, 0, 0, 0, 0},  // Shift+b (or Caps Lock)
    {'C', 0x2E, 'C', 'C', 3, 0x2E00, 0, 0, 0, 0},  // Shift+c (or Caps Lock)
    {'D', 0x20, 'D', 'D', 4, 0x2000, 0, 0, 0, 0},  // Shift+d (or Caps Lock)
    {'E', 0x12, 'E', 'E', 5, 0x1200, 0, 0, 0, 0},  // Shift+e (or Caps Lock)
    {'F', 0x21, 'F', 'F', 6, 0x2100, 0, 0, 0, 0},  // Shift+f (or Caps Lock)
    {'G', 0x22, 'G', 'G', 7, 0x2200, 0, 0, 0, 0},  // Shift+g (or Caps Lock)
    {'H', 0x23, 'H', 'H', 8, 0x2300, 0, 0, 0, 0},  // Shift+h (or Caps Lock)
    {'I', 0x17, 'I', 'I', 9, 0x1700, 0, 0, 0, 0},  // Shift+i (or Caps Lock)
    {'J', 0x24, 'J', 'J', 10, 0x2400, 0, 0, 0, 0},  // Shift+j (or Caps Lock)
    {'K', 0x25, 'K', 'K', 11, 0x2500, 0, 0, 0, 0},  // Shift+k (or Caps Lock)
    {'L', 0x26, 'L', 'L', 12, 0x2600, 0, 0, 0, 0},  // Shift+l (or Caps Lock)
    {'M', 0x32, 'M', 'M', 13, 0x3200, 0, 0, 0, 0},  // Shift+m (or Caps Lock)
    {'N', 0x31, 'N', 'N', 14, 0x3100, 0, 0, 0, 0},  // Shift+n (or Caps Lock)
    {'O', 0x18, 'O', 'O', 15, 0x1800, 0, 0, 0, 0},  // Shift+o (or Caps Lock)
    {'P', 0x19, 'P', 'P', 16, 0x1900, 0, 0, 0, 0},  // Shift+p (or Caps Lock)
    {'Q', 0x10, 'Q', 'Q', 17, 0x1000, 0, 0, 0, 0},  // Shift+q (or Caps Lock)
    {'R', 0x13, 'R', 'R', 18, 0x1300, 0, 0, 0, 0},  // Shift+r (or Caps Lock)
    {'S', 0x1F, 'S', 'S', 19, 0x1F00, 0, 0, 0, 0},  // Shift+s (or Caps Lock)
    {'T', 0x14, 'T', 'T', 20, 0x1400, 0, 0, 0, 0},  // Shift+t (or Caps Lock)
    {'U', 0x16, 'U', 'U', 21, 0x1600, 0, 0, 0, 0},  // Shift+u (or Caps Lock)
    {'V', 0x2F, 'V', 'V', 22, 0x2F00, 0, 0, 0, 0},  // Shift+v (or Caps Lock)
    {'W', 0x11, 'W', 'W', 23, 0x1100, 0, 0, 0, 0},  // Shift+w (or Caps Lock)
    {'X', 0x2D, 'X', 'X', 24, 0x2D00, 0, 0, 0, 0},  // Shift+x (or Caps Lock)
    {'Y', 0x15, 'Y', 'Y', 25, 0x1500, 0, 0, 0, 0},  // Shift+y (or Caps Lock)
    {'Z', 0x2C, 'Z', 'Z', 26, 0x2C00, 0, 0, 0, 0},  // Shift+z (or Caps Lock)
    {'[', 0x1A, '[', '[', 27, 0x1A00, 0, 0, 0, 0},  // [ key
    {'\\', 0x2B, '\\', '\\', 28, 0x2B00, 0, 0, 0, 0},  // backslash key
    {']', 0x1B, ']', ']', 29, 0x1B00, 0, 0, 0, 0},  // ] key
    {'^', 0x07, '^', '^', 30, 0x7D00, 0, 0, 0, 0},  // Shift+6
    {'_', 0x0C, '_', '_', 31, 0x8200, 0, 0, 0, 0},  // Shift+-
    {'`', 0x29, '`', '`', 0, 0x2900, 0, 0, 0, 0},  // ` key
    {'a', 0x1E, 'a', 'a', 1, 0x1E00, 0, 0, 0, 0},  // a key
    {'b', 0x30, 'b', 'b', 2, 0x3000, 0, 0, 0, 0},  // b key
    {'c', 0x2E, 'c', 'c', 3, 0x2E00, 0, 0, 0, 0},  // c key
    {'d', 0x20, 'd', 'd', 4, 0x2000, 0, 0, 0, 0},  // d key
    {'e', 0x12, 'e', 'e', 5, 0x1200, 0, 0, 0, 0},  // e key
    {'f', 0x21, 'f', 'f', 6, 0x2100, 0, 0, 0, 0},  // f key
    {'g', 0x22, 'g', 'g', 7, 0x2200, 0, 0, 0, 0},  // g key
    {'h', 0x23, 'h', 'h', 8, 0x2300, 0, 0, 0, 0},  // h key
    {'i', 0x17, 'i', 'i', 9, 0x1700, 0, 0, 0, 0},  // i key
    {'j', 0x24, 'j', 'j', 10, 0x2400, 0, 0, 0, 0},  // j key
    {'k', 0x25, 'k', 'k', 11, 0x2500, 0, 0, 0, 0},  // k key
    {'l', 0x26, 'l', 'l', 12, 0x2600, 0, 0, 0, 0},  // l key
    {'m', 0x32, 'm', 'm', 13, 0x3200, 0, 0, 0, 0},  // m key
    {'n', 0x31, 'n', 'n', 14, 0x3100, 0, 0, 0, 0},  // n key
    {'o', 0x18, 'o', 'o', 15, 0x1800, 0, 0, 0, 0},  // o key
    {'p', 0x19, 'p', 'p', 16, 0x1900, 0, 0, 0, 0},  // p key
    {'q', 0x10, 'q', 'q', 17, 0x1000, 0, 0, 0, 0},  // q key
    {'r', 0x13, 'r', 'r', 18, 0x1300, 0, 0, 0, 0},  // r key
    {'s', 0x1F, 's', 's', 19, 0x1F00, 0, 0, 0, 0},  // s key
    {'t', 0x14, 't', 't', 20, 0x1400, 0, 0, 0, 0},  // t key
    {'u', 0x16, 'u', 'u', 21, 0x1600, 0, 0, 0, 0},  // u key
    {'v', 0x2F, 'v', 'v', 22, 0x2F00, 0, 0, 0, 0},  // v key
    {'w', 0x11, 'w', 'w', 23, 0x1100, 0, 0, 0, 0},  // w key
    {'x', 0x2D, 'x', 'x', 24, 0x2D00, 0, 0, 0, 0},  // x key
    {'y', 0x15, 'y', 'y', 25, 0x1500, 0, 0, 0, 0},  // y key
    {'z', 0x2C, 'z', 'z', 26, 0x2C00, 0, 0, 0, 0},  // z key
    {'{', 0x1A, '{', '{', 27, 0x1A00, 0, 0, 0, 0},  // Shift+[
    {'|', 0x2B, '|', '|', 28, 0x2B00, 0, 0, 0, 0},  // Shift+backslash
    {'}', 0x1B, '}', '}', 29, 0x1B00, 0, 0, 0, 0},  // Shift+]
    {'~', 0x29, '~', '~', 0, 0x2900, 0, 0, 0, 0},  // Shift+`
    {key_f1, 0x3B, key_f1, key_shift_f1, key_ctrl_f1, key_alt_f1, 0, 0, 0, 0},
    {key_f2, 0x3C, key_f2, key_shift_f2, key_ctrl_f2, key_alt_f2, 0, 0, 0, 0},
    {key_f3, 0x3D, key_f3, key_shift_f3, key_ctrl_f3, key_alt_f3, 0, 0, 0, 0},
    {key_f4, 0x3E, key_f4, key_shift_f4, key_ctrl_f4, key_alt_f4, 0, 0, 0, 0},
    {key_f5, 0x3F, key_f5, key_shift_f5, key_ctrl_f5, key_alt_f5, 0, 0, 0, 0},
    {key_f6, 0x40, key_f6, key_shift_f6, key_ctrl_f6, key_alt_f6, 0, 0, 0, 0},
    {key_f7, 0x41, key_f7, key_shift_f7, key_ctrl_f7, key_alt_f7, 0, 0, 0, 0},
    {key_f8, 0x42, key_f8, key_shift_f8, key_ctrl_f8, key_alt_f8, 0, 0, 0, 0},
    {key_f9, 0x43, key_f9, key_shift_f9, key_ctrl_f9, key_alt_f9, 0, 0, 0, 0},
    {key_f10, 0x44, key_f10, key_shift_f10, key_ctrl_f10, key_alt_f10, 0, 0, 0, 0},
    {key_home, 0x47, key_home, key_home, key_ctrl_home, key_alt_home, 0, 0, 0, 0},
    {key_up, 0x48, key_up, key_up, key_ctrl_up, key_alt_up, 0, 0, 0, 0},
    {key_page_up, 0x49, key_page_up, key_page_up, key_ctrl_page_up, key_alt_page_up, 0, 0, 0, 0},
    {key_left, 0x4B, key_left, key_left, key_ctrl_left, key_alt_left, 0, 0, 0, 0},
    {key_right, 0x4D, key_right, key_right, key_ctrl_right, key_alt_right, 0, 0, 0, 0},
    {key_end, 0x4F, key_end, key_end, key_ctrl_end, key_alt_end, 0, 0, 0, 0},
    {key_down, 0x50, key_down, key_down, key_ctrl_down, key_alt_down, 0, 0, 0, 0},
    {key_page_down, 0x51, key_page_down, key_page_down, key_ctrl_page_down, key_alt_page_down, 0, 0, 0, 0},
    {key_insert, 0x52, key_insert, key_insert, key_ctrl_insert, key_alt_insert, 0, 0, 0, 0},
    {key_delete, 0x53, key_delete, key_delete, key_ctrl_delete, key_alt_delete, 0, 0, 0, 0},
    {key_f11, 0x57, key_f11, key_f11, key_ctrl_f11, key_alt_f11, 0, 0, 0, 0},
    {key_f12, 0x58, key_f12, key_f12, key_ctrl_f12, key_alt_f12, 0, 0, 0, 0},
});
static_assert(present_rows.size() == 99 + 22, "99 character rows and 22 extended rows");

constexpr size_t row_index_of(int32_t key) {
    return key < 256 ? static_cast<size_t>(key) : 256 + static_cast<size_t>(key) / 256;
}

constexpr std::array<KeyTranslationRow, key_translation_table_rows> build_translation_table() {
    std::array<KeyTranslationRow, key_translation_table_rows> table{};
    for (const KeyTranslationRow& row : present_rows) table[row_index_of(row.key)] = row;
    return table;
}

constexpr bool rows_have_distinct_places() {
    for (size_t i = 0; i < present_rows.size(); ++i) {
        for (size_t j = i + 1; j < present_rows.size(); ++j) {
            if (row_index_of(present_rows[i].key) == row_index_of(present_rows[j].key)) return false;
        }
    }
    return true;
}
static_assert(rows_have_distinct_places(), "two rows would share one place in the table");

constexpr std::array<KeyTranslationRow, key_translation_table_rows> translation_table =
    build_translation_table();

struct KeyIntakeState {
    // GUARDED by key_intake_mutex(): reached by the window thread and the housekeeping thread.
    HeldKeys held;
    KeyIntakeHooks hooks;
};

KeyIntakeState& intake() {
    static KeyIntakeState state;
    return state;
}

bool is_modifier_or_lock(int32_t code) { return code >= key_num_lock && code <= key_left_alt; }

int32_t choose_column(const KeyTranslationRow& row, Modifiers held) {
    // A later line wins: Alt beats Ctrl beats Shift.
    int32_t chosen = row.plain;
    if (held.shift) chosen = row.shift;
    if (held.ctrl) chosen = row.ctrl;
    if (held.alt) chosen = row.alt;
    return chosen;
}

KeystrokeEntry entry_for_chosen(int32_t chosen, int32_t scan) {
    if (chosen == 0) return {};
    if (chosen >= 256) return {true, 0, static_cast<uint8_t>(chosen / 256)};
    return {true, static_cast<uint8_t>(chosen), static_cast<uint8_t>(scan)};
}

void update_keyboard_flags_locked() {
    const KeyboardStatusBytes bytes = keyboard_status_bytes(intake().held);
    uint8_t* memory = low_memory();
    memory[keyboard_status_1_offset] = bytes.status_1;
    memory[keyboard_status_2_offset] = bytes.status_2;
    memory[keyboard_status_3_offset] = bytes.status_3;
}

void handle_key_down_locked(int32_t code) {
    if (code == 0) code = key_character_0;
    HeldKeys& held = intake().held;
    const bool insert_was_held = held_keys_contain(held, key_insert);
    const bool scroll_lock_was_held = held_keys_contain(held, key_scroll_lock);
    held_keys_add(held, code);
    const Modifiers modifiers = modifiers_of(held);
    RuntimeSignals& signals = runtime_signals();

    if (code == key_break || (code == key_scroll_lock && modifiers.ctrl)) {
        signals.exit_now.store(1);
        return;
    }
    if (code == key_pause || (code == key_num_lock && modifiers.ctrl)) {
        signals.pause_requested.fetch_or(1);
        signals.event_pending.store(1);
        return;
    }
    // Any other key while paused only resumes the program.
    if ((signals.pause_requested.load() & 1) != 0) {
        signals.pause_requested.fetch_and(static_cast<uint8_t>(~1u));
        return;
    }
    if (modifiers.alt && code == 13) {
        if (intake().hooks.cycle_fullscreen != nullptr) intake().hooks.cycle_fullscreen();
        return;
    }
    key_hit_append_locked(code, 0);

    if (is_modifier_or_lock(code)) {
        if (code == key_scroll_lock && !scroll_lock_was_held && !modifiers.ctrl) {
            held_keys_switch(held, state_scroll_lock_on);
        }
        update_keyboard_flags_locked();
        return;
    }
    if (code == key_insert && !insert_was_held && !modifiers.alt && !modifiers.shift &&
        !modifiers.ctrl) {
        held_keys_switch(held, state_insert_on);
        update_keyboard_flags_locked();
    }
    const KeystrokeEntry entry = keystroke_for(code, modifiers);
    if (entry.present) key_buffer_append(entry.character, entry.scan);
}

void handle_key_up_locked(int32_t code) {
    if (code == 0) code = key_character_0;
    held_keys_remove(intake().held, code);
    key_hit_append_locked(-code, 0);
    if (is_modifier_or_lock(code) || code == key_insert) update_keyboard_flags_locked();
}

}  // namespace

bool held_keys_contain(const HeldKeys& held, int32_t code) {
    return std::find(held.codes.begin(), held.codes.end(), code) != held.codes.end();
}

void held_keys_add(HeldKeys& held, int32_t code) {
    if (!held_keys_contain(held, code)) held.codes.push_back(code);
}

void held_keys_remove(HeldKeys& held, int32_t code) {
    const auto found = std::find(held.codes.begin(), held.codes.end(), code);
    if (found != held.codes.end()) held.codes.erase(found);
}

void held_keys_switch(HeldKeys& held, int32_t code) {
    if (held_keys_contain(held, code)) {
        held_keys_remove(held, code);
    } else {
        held_keys_add(held, code);
    }
}

Modifiers modifiers_of(const HeldKeys& held) {
    return {held_keys_contain(held, key_right_shift) || held_keys_contain(held, key_left_shift),
            held_keys_contain(held, key_right_ctrl) || held_keys_contain(held, key_left_ctrl),
            held_keys_contain(held, key_right_alt) || held_keys_contain(held, key_left_alt)};
}

const KeyTranslationRow& key_translation_row(size_t index) { return translation_table.at(index); }

KeystrokeEntry keystroke_for(int32_t code, Modifiers held) {
    if (code == key_character_0) code = 0;
    if (code < 0 || code > 0xFFFF) return {};
    if (code < 256) {
        const KeyTranslationRow& row = translation_table[static_cast<size_t>(code)];
        if (row.scan == 0) return {true, static_cast<uint8_t>(code), 0};
        return entry_for_chosen(choose_column(row, held), row.scan);
    }
    const KeyTranslationRow& row = translation_table[row_index_of(code)];
    if (row.plain == 0) return {true, 0, static_cast<uint8_t>(code / 256)};
    return entry_for_chosen(choose_column(row, held), row.scan);
}

KeyboardStatusBytes keyboard_status_bytes(const HeldKeys& held) {
    auto bit = [&held](int shift, int32_t code, int32_t other_code = -1) {
        const bool on = held_keys_contain(held, code) ||
                        (other_code >= 0 && held_keys_contain(held, other_code));
        return static_cast<uint8_t>(on ? 1u << shift : 0u);
    };
    KeyboardStatusBytes bytes;
    bytes.status_1 = static_cast<uint8_t>(
        bit(0, key_right_shift) | bit(1, key_left_shift) | bit(2, key_right_ctrl, key_left_ctrl) |
        bit(3, key_right_alt, key_left_alt) | bit(4, state_scroll_lock_on) | bit(5, key_num_lock) |
        bit(6, key_caps_lock) | bit(7, state_insert_on));
    bytes.status_2 = static_cast<uint8_t>(bit(0, key_left_ctrl) | bit(1, key_left_alt) |
                                          bit(2, key_sys_req) | bit(3, key_pause) |
                                          bit(4, key_scroll_lock) | bit(7, key_insert));
    bytes.status_3 = static_cast<uint8_t>(bit(0, key_right_ctrl) | bit(1, key_right_alt) | 0x10);
    return bytes;
}

void handle_key_down(int32_t key_code) {
    {
        std::lock_guard lock(key_intake_mutex());
        handle_key_down_locked(key_code);
    }
    wake_waiting_threads();
}

// A release gives no waiting thread anything to do (keystrokes, Pause and Break come with the
// press), so it wakes none.
void handle_key_up(int32_t key_code) {
    std::lock_guard lock(key_intake_mutex());
    handle_key_up_locked(key_code);
}

bool key_is_down(int32_t key_code) {
    std::lock_guard lock(key_intake_mutex());
    return held_keys_contain(intake().held, key_code);
}

void update_keyboard_flags() {
    std::lock_guard lock(key_intake_mutex());
    update_keyboard_flags_locked();
}

void sample_keyboard() {
    const platform::KeyStates states = platform::key_states();
    {
        std::lock_guard lock(key_intake_mutex());
        HeldKeys& held = intake().held;
        if (states.scroll_lock) held_keys_add(held, state_scroll_lock_on);
        const auto held_at_start = std::to_array<std::pair<bool, int32_t>>({
            {states.scroll_lock_key, key_scroll_lock},
            {states.left_shift, key_left_shift},
            {states.right_shift, key_right_shift},
            {states.left_ctrl, key_left_ctrl},
            {states.right_ctrl, key_right_ctrl},
            {states.left_alt, key_left_alt},
            {states.right_alt, key_right_alt},
        });
        for (const auto& [down, code] : held_at_start) {
            if (down) handle_key_down_locked(code);
        }
        if (states.caps_lock) handle_key_down_locked(key_caps_lock);
        if (states.num_lock) handle_key_down_locked(key_num_lock);
        update_keyboard_flags_locked();
    }
    empty_key_queues();
}

void synchronise_lock_keys() {
    // Asked before the lock is taken: the query talks to the window system.
    const platform::KeyStates states = platform::key_states();
    std::lock_guard lock(key_intake_mutex());
    HeldKeys& held = intake().held;
    if (states.scroll_lock != held_keys_contain(held, state_scroll_lock_on)) {
        held_keys_switch(held, state_scroll_lock_on);
        update_keyboard_flags_locked();
    }
    const auto locks = std::to_array<std::pair<bool, int32_t>>({
        {states.caps_lock, key_caps_lock},
        {states.num_lock, key_num_lock},
    });
    for (const auto& [on, code] : locks) {
        if (on == held_keys_contain(held, code)) continue;
        if (on) {
            handle_key_down_locked(code);
        } else {
            handle_key_up_locked(code);
        }
        update_keyboard_flags_locked();
    }
}

void set_key_intake_hooks(const KeyIntakeHooks& hooks) {
    std::lock_guard lock(key_intake_mutex());
    intake().hooks = hooks;
}

void reset_key_intake() {
    std::lock_guard lock(key_intake_mutex());
    intake().held.codes.clear();
    intake().hooks = KeyIntakeHooks{};
}
