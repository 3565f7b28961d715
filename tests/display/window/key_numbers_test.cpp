// The window library's key reports as runtime key codes. Expected codes are typed by hand from
// the keyboard's extended codes (scan code x 256) and the runtime's modifier codes.
#include <utility>

#include <gtest/gtest.h>

#include "runtime/display/window/key_numbers.h"

// The cases show the rule: with ctrl, codes 1 to 26 turn back into their letters, so 8 gives 'h',
// or 'H' with shift. 10 is the exception and becomes 13, while 27 stays 27. Without ctrl a
// character passes through unchanged, and 127 gives the extended code 0x5300 with or without ctrl.
TEST(KeyNumbers, CharacterWithTheCtrlRule) {
    struct AdjustCase {
        int character;
        bool ctrl, shift;
        int32_t expected;
    };
    const AdjustCase cases[] = {
        {10, true, false, 13},    {10, false, false, 10},   {8, true, false, 'h'},
        {8, true, true, 'H'},     {1, true, false, 'a'},    {26, true, false, 'z'},
        {26, false, false, 26},   {27, true, false, 27},    {127, false, false, 0x5300},
        {127, true, false, 0x5300}, {0, false, false, 0},   {'a', false, true, 'a'},
    };
    for (const AdjustCase& c : cases) {
        EXPECT_EQ(key_code_from_character(static_cast<unsigned char>(c.character), c.ctrl,
                                          c.shift),
                  c.expected)
            << c.character << " ctrl " << c.ctrl << " shift " << c.shift;
    }
}

TEST(KeyNumbers, SpecialKeyMap) {
    const std::pair<int, int32_t> mapped[] = {
        {1, 0x3B00},   {2, 0x3C00},   {3, 0x3D00},   {4, 0x3E00},   {5, 0x3F00},
        {6, 0x4000},   {7, 0x4100},   {8, 0x4200},   {9, 0x4300},   {10, 0x4400},
        {11, 0x8500},  {12, 0x8600},  {100, 0x4B00}, {101, 0x4800}, {102, 0x4D00},
        {103, 0x5000}, {104, 0x4900}, {105, 0x5100}, {106, 0x4700}, {107, 0x4F00},
        {108, 0x5200}, {112, 100304}, {113, 100303}, {114, 100306}, {115, 100305},
        {116, 100308}, {117, 100307},
    };
    // Function keys 1 to 12 and the arrow and navigation keys 100 to 108 give scan code x 256.
    // Numbers 112 to 117 give the runtime's modifier codes.
    for (const auto& [number, code] : mapped) EXPECT_EQ(key_code_from_special(number), code) << number;
    // Numbers in the gaps and just past each range give 0.
    for (const int number : {0, 13, 99, 109, 110, 111, 118, 119, 200}) {
        EXPECT_EQ(key_code_from_special(number), 0) << number;
    }
}
