// The window library's key reports as runtime key codes. The window library names keys by the
// character they type or by a special-key number of its own; the key intake below knows only
// the runtime's key codes, so the translation happens here, where the reports arrive.
#pragma once

#include <cstdint>

// The window library's special-key numbers (the stable values of its key constants).
enum SpecialKey : int {
    special_f1 = 1,
    special_f10 = 10,
    special_f11 = 11,
    special_f12 = 12,
    special_left = 100,
    special_up = 101,
    special_right = 102,
    special_down = 103,
    special_page_up = 104,
    special_page_down = 105,
    special_home = 106,
    special_end = 107,
    special_insert = 108,
    // 109 Num Lock, 110 Begin and 111 Delete are not mapped: the lock follows the operating
    // system's toggle and Delete arrives as the character 127.
    special_shift_left = 112,
    special_shift_right = 113,
    special_ctrl_left = 114,
    special_ctrl_right = 115,
    special_alt_left = 116,
    special_alt_right = 117,
};

// A reported character as a key code, with the Ctrl rule: with Ctrl, 10 is Enter and 1-26 the
// letter (upper case with Shift); 127 is the Delete key.
int32_t key_code_from_character(unsigned char character, bool ctrl, bool shift);

// A special-key number as a key code; 0 for a number that is not mapped.
int32_t key_code_from_special(int special_key);
