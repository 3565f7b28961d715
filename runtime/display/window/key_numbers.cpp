#include "runtime/display/window/key_numbers.h"

#include <array>

#include "runtime/input/key_intake.h"

namespace {

struct SpecialKeyMapping {
    int special_key;
    int32_t key_code;
};

constexpr auto special_key_map = std::to_array<SpecialKeyMapping>({
    {special_f1 + 0, 0x3B00},                // F1
    {special_f1 + 1, 0x3C00},                // F2
    {special_f1 + 2, 0x3D00},                // F3
    {special_f1 + 3, 0x3E00},                // F4
    {special_f1 + 4, 0x3F00},                // F5
    {special_f1 + 5, 0x4000},                // F6
    {special_f1 + 6, 0x4100},                // F7
    {special_f1 + 7, 0x4200},                // F8
    {special_f1 + 8, 0x4300},                // F9
    {special_f10, 0x4400},                   // F10
    {special_f11, 0x8500},                   // F11
    {special_f12, 0x8600},                   // F12
    {special_left, 0x4B00},                  // Left
    {special_up, 0x4800},                    // Up
    {special_right, 0x4D00},                 // Right
    {special_down, 0x5000},                  // Down
    {special_page_up, 0x4900},               // Page Up
    {special_page_down, 0x5100},             // Page Down
    {special_home, 0x4700},                  // Home
    {special_end, 0x4F00},                   // End
    {special_insert, key_insert},            // Insert
    {special_shift_left, key_left_shift},    // left Shift
    {special_shift_right, key_right_shift},  // right Shift
    {special_ctrl_left, key_left_ctrl},      // left Ctrl
    {special_ctrl_right, key_right_ctrl},    // right Ctrl
    {special_alt_left, key_left_alt},        // left Alt
    {special_alt_right, key_right_alt},      // right Alt
});
static_assert(special_key_map.size() == 12 + 9 + 6, "F1-F12, the nine editing keys, six modifiers");

}  // namespace

int32_t key_code_from_character(unsigned char character, bool ctrl, bool shift) {
    int32_t code = character;
    if (ctrl && character == 10) {
        code = 13;
    } else if (ctrl && character >= 1 && character <= 26) {
        code = character + (shift ? 64 : 96);
    }
    if (code == 127) return key_delete;
    return code;
}

int32_t key_code_from_special(int special_key) {
    for (const SpecialKeyMapping& mapping : special_key_map) {
        if (mapping.special_key == special_key) return mapping.key_code;
    }
    return 0;
}
