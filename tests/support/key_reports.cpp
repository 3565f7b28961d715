/*
 * Hands synthetic key presses and releases to the key intake, translating characters and special
 * keys with the Shift and Ctrl state the intake holds at that moment.
 */
#include "tests/support/key_reports.h"

#include <cstdint>

#include "runtime/display/window/key_numbers.h"
#include "runtime/input/key_intake.h"

namespace {

void deliver(int32_t code, bool down) {
    if (down) {
        handle_key_down(code);
    } else {
        handle_key_up(code);
    }
}

}  // namespace

void deliver_character(unsigned char character, bool down) {
    const bool ctrl = key_is_down(key_left_ctrl) || key_is_down(key_right_ctrl);
    const bool shift = key_is_down(key_left_shift) || key_is_down(key_right_shift);
    deliver(key_code_from_character(character, ctrl, shift), down);
}

void deliver_special(int special_key, bool down) {
    const int32_t code = key_code_from_special(special_key);
    // A special key without a translation (code 0) is dropped rather than delivered.
    if (code != 0) deliver(code, down);
}

void deliver_pause(bool ctrl_held, bool down) { deliver(ctrl_held ? key_break : key_pause, down); }
