// The runtime's key code space. Every press and release reaches the key intake as one 32-bit
// code, whichever of the window, the terminal or the page reported it, and the program reads the
// same codes back as key hits (a release as the negative code):
//
//   1-255                   a character, as typed (Shift and Caps Lock already applied)
//   256-65535, x 256        an extended key: its scan code x 256 (F1 = 0x3B00, Up = 0x4800)
//   100019-100318           keys the runtime numbers itself: Pause, Break, locks, modifiers
//   200011-200013           states that are never key hits, and a stand-in for character 0
//
// Each code is named here once, so the three translators, the key intake and the key traps
// cannot drift apart.
#pragma once

#include <cstdint>

// The function keys.
inline constexpr int32_t key_f1 = 0x3B00;
inline constexpr int32_t key_f2 = 0x3C00;
inline constexpr int32_t key_f3 = 0x3D00;
inline constexpr int32_t key_f4 = 0x3E00;
inline constexpr int32_t key_f5 = 0x3F00;
inline constexpr int32_t key_f6 = 0x4000;
inline constexpr int32_t key_f7 = 0x4100;
inline constexpr int32_t key_f8 = 0x4200;
inline constexpr int32_t key_f9 = 0x4300;
inline constexpr int32_t key_f10 = 0x4400;
inline constexpr int32_t key_f11 = 0x8500;  // not scan x 256: its scan code is 0x57
inline constexpr int32_t key_f12 = 0x8600;  // its scan code is 0x58

// The editing keys and the arrows.
inline constexpr int32_t key_home = 0x4700;
inline constexpr int32_t key_up = 0x4800;
inline constexpr int32_t key_page_up = 0x4900;
inline constexpr int32_t key_left = 0x4B00;
inline constexpr int32_t key_right = 0x4D00;
inline constexpr int32_t key_end = 0x4F00;
inline constexpr int32_t key_down = 0x5000;
inline constexpr int32_t key_page_down = 0x5100;
inline constexpr int32_t key_insert = 0x5200;
inline constexpr int32_t key_delete = 0x5300;

// What the keystroke translation makes of an extended key held with Shift, Ctrl or Alt: another
// extended code, whose high byte is the scan code of the keystroke left for the program. No
// translator reports these; a key with a modifier arrives as the modifier's press, then the key.
// Where Shift changes nothing (F11, F12, the editing keys) the key's own code serves.
inline constexpr int32_t key_shift_f1 = 0x5400, key_ctrl_f1 = 0x5E00, key_alt_f1 = 0x6800;
inline constexpr int32_t key_shift_f2 = 0x5500, key_ctrl_f2 = 0x5F00, key_alt_f2 = 0x6900;
inline constexpr int32_t key_shift_f3 = 0x5600, key_ctrl_f3 = 0x6000, key_alt_f3 = 0x6A00;
inline constexpr int32_t key_shift_f4 = 0x5700, key_ctrl_f4 = 0x6100, key_alt_f4 = 0x6B00;
inline constexpr int32_t key_shift_f5 = 0x5800, key_ctrl_f5 = 0x6200, key_alt_f5 = 0x6C00;
inline constexpr int32_t key_shift_f6 = 0x5900, key_ctrl_f6 = 0x6300, key_alt_f6 = 0x6D00;
inline constexpr int32_t key_shift_f7 = 0x5A00, key_ctrl_f7 = 0x6400, key_alt_f7 = 0x6E00;
inline constexpr int32_t key_shift_f8 = 0x5B00, key_ctrl_f8 = 0x6500, key_alt_f8 = 0x6F00;
inline constexpr int32_t key_shift_f9 = 0x5C00, key_ctrl_f9 = 0x6600, key_alt_f9 = 0x7000;
inline constexpr int32_t key_shift_f10 = 0x5D00, key_ctrl_f10 = 0x6700, key_alt_f10 = 0x7100;
inline constexpr int32_t key_ctrl_f11 = 0x8900, key_alt_f11 = 0x8B00;
inline constexpr int32_t key_ctrl_f12 = 0x8A00, key_alt_f12 = 0x8C00;
inline constexpr int32_t key_ctrl_home = 0x7700, key_alt_home = 0x9700;
inline constexpr int32_t key_ctrl_up = 0x8D00, key_alt_up = 0x9800;
inline constexpr int32_t key_ctrl_page_up = 0x8400, key_alt_page_up = 0x9900;
inline constexpr int32_t key_ctrl_left = 0x7300, key_alt_left = 0x9B00;
inline constexpr int32_t key_ctrl_right = 0x7400, key_alt_right = 0x9D00;
inline constexpr int32_t key_ctrl_end = 0x7500, key_alt_end = 0x9F00;
inline constexpr int32_t key_ctrl_down = 0x9100, key_alt_down = 0xA000;
inline constexpr int32_t key_ctrl_page_down = 0x7600, key_alt_page_down = 0xA100;
inline constexpr int32_t key_ctrl_insert = 0x9200, key_alt_insert = 0xA200;
inline constexpr int32_t key_ctrl_delete = 0x9300, key_alt_delete = 0xA300;

// Keys of the runtime's own numbering.
inline constexpr int32_t key_pause = 100019;
inline constexpr int32_t key_num_lock = 100300;     // held: Num Lock is on
inline constexpr int32_t key_caps_lock = 100301;    // held: Caps Lock is on
inline constexpr int32_t key_scroll_lock = 100302;  // the Scroll Lock key held down
inline constexpr int32_t key_right_shift = 100303;
inline constexpr int32_t key_left_shift = 100304;
inline constexpr int32_t key_right_ctrl = 100305;
inline constexpr int32_t key_left_ctrl = 100306;
inline constexpr int32_t key_right_alt = 100307;
inline constexpr int32_t key_left_alt = 100308;
inline constexpr int32_t key_sys_req = 100317;       // only read, for a status bit
inline constexpr int32_t key_break = 100318;
inline constexpr int32_t state_scroll_lock_on = 200011;  // a state, never a key hit
inline constexpr int32_t state_insert_on = 200012;       // a state, never a key hit
inline constexpr int32_t key_character_0 = 200013;       // stands for the character code 0
