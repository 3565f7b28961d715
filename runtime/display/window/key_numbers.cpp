/*
 * Turns the window library's key reports into runtime key codes. Characters go through the Ctrl
 * rule and a Delete check, and special-key numbers are looked up in a fixed table; a number with
 * no entry gives 0.
 */
#include "runtime/display/window/key_numbers.h"

#include <array>

#include "runtime/core/key_codes.h"

namespace {

struct SpecialKeyMapping {
    int special_key;
    int32_t key_code;
};

// F1-F9 are written as offsets from special_f1 because the enum names only F1 and F10-F12, so they
// rely on the library numbering them 1-9 in order.
constexpr auto special_key_map = std::to_array<SpecialKeyMapping>({
    {special_f1 + 0, key_f1},                // F1
    {special_f1 + 1, key_f2},                // F2
    {special_f1 + 2, key_f3},                // F3
    {special_f1 + 3, key_f4},                // F4
    {special_f1 + 4, key_f5},                // F5
    {special_f1 + 5, key_f6},                // F6
    {special_f1 + 6, key_f7},                // F7
    {special_f1 + 7, key_f8},                // F8
    {special_f1 + 8, key_f9},                // F9
    {special_f10, key_f10},                  // F10
    {special_f11, key_f11},                  // F11
    {special_f12, key_f12},                  // F12
    {special_left, key_left},                // Left
    {special_up, key_up},                    // Up
    {special_right, key_right},              // Right
    {special_down, key_down},                // Down
    {special_page_up, key_page_up},          // Page Up
    {special_page_down, key_page_down},      // Page Down
    {special_home, key_home},                // Home
    {special_end, key_end},                  // End
    {special_insert, key_insert},            // Insert
    {special_shift_left, key_left_shift},    // left Shift
    {special_shift_right, key_right_shift},  // right Shift
    {special_ctrl_left, key_left_ctrl},      // left Ctrl
    {special_ctrl_right, key_right_ctrl},    // right Ctrl
    {special_alt_left, key_left_alt},        // left Alt
    {special_alt_right, key_right_alt},      // right Alt
});
// Fails the build if an entry is added or dropped without updating the count.
static_assert(special_key_map.size() == 12 + 9 + 6, "F1-F12, the nine editing keys, six modifiers");

}  // namespace

int32_t key_code_from_character(unsigned char character, bool ctrl, bool shift) {
    int32_t code = character;
    // With Ctrl, character 1 becomes 97 without Shift and 65 with it, and 10 becomes 13. Without
    // Ctrl, the character passes through unchanged.
    if (ctrl && character == 10) {
        code = 13;
    } else if (ctrl && character >= 1 && character <= 26) {
        code = character + (shift ? 64 : 96);
    }
    // The check comes after the Ctrl rule, so any path that yields 127 gives key_delete.
    if (code == 127) return key_delete;
    return code;
}

// A linear scan over the 27 entries; an unmapped number such as 109 gives 0.
int32_t key_code_from_special(int special_key) {
    for (const SpecialKeyMapping& mapping : special_key_map) {
        if (mapping.special_key == special_key) return mapping.key_code;
    }
    return 0;
}
