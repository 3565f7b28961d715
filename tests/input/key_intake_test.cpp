// Key intake from the window layer's reports to both queues, the translation pieces on their own,
// the status bytes, the start-up sampling and the lock-key synchronisation. Expected values are
// the key codes, translations and special keys of a PC keyboard, typed by hand.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/signals.h"
#include "runtime/input/key_intake.h"
#include "runtime/input/key_queue.h"
#include "runtime/core/low_memory.h"
#include "tests/support/input_fixture.h"
#include "tests/support/key_reports.h"

namespace {

// The window layer's special-key numbers.
constexpr int special_f1 = 1, special_up_arrow = 101, special_insert = 108;
// The Shift, Ctrl and Alt numbers are delivered as presses ahead of a character in the cases
// below, so the intake already counts the modifier as held when the character report arrives and
// picks the Shift, Ctrl or Alt translation for it.
constexpr int special_shift_left = 112, special_shift_right = 113;
constexpr int special_ctrl_left = 114, special_alt_left = 116, special_alt_right = 117;

// Chooses which intake entry point deliver calls; pause_key and break_key both reach deliver_pause
// and differ only in its first argument (false for Pause, true for Break), and their Event value
// is never read.
enum class Source { character, special, pause_key, break_key };
// One report from the window layer: value is a character code for Source::character and a
// special-key number for Source::special, and down is true for a press and false for a release.
struct Event {
    Source source;
    int value;
    bool down;
};
// Pause and Break events have no helper and are written out in the cases as braced Event values.
Event character_down(int c) { return {Source::character, c, true}; }
Event character_up(int c) { return {Source::character, c, false}; }
Event special_down(int n) { return {Source::special, n, true}; }
Event special_up(int n) { return {Source::special, n, false}; }

// Characters are cast to unsigned char, so codes up to 255 such as 0xE9 reach deliver_character
// unchanged.
void deliver(const Event& event) {
    switch (event.source) {
    case Source::character:
        deliver_character(static_cast<unsigned char>(event.value), event.down);
        break;
    case Source::special:
        deliver_special(event.value, event.down);
        break;
    case Source::pause_key:
        deliver_pause(false, event.down);
        break;
    case Source::break_key:
        deliver_pause(true, event.down);
        break;
    }
}

using Keystrokes = std::vector<std::pair<int, int>>;

// One scenario: the events are delivered in order, hits is the whole expected key-hit queue
// (presses positive, releases negative), and keystrokes is the expected ring as (character, scan)
// pairs; the last three fields default to zero, so only the Pause, Break and Alt+Enter cases list
// them.
struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<int32_t> hits;
    Keystrokes keystrokes;
    uint8_t pause_requested = 0;
    uint8_t exit_now = 0;
    int fullscreen_cycles = 0;
};

using KeyIntake = FreshInput;

// A keystroke comes from the held modifier's column of the character's row, for example Ctrl+Enter
// reported as 10 gives hit 13 and keystroke (10, 0x1C), Ctrl's column of row 13; Shift+Tab takes
// Shift's 0x0F00 and so queues (0, 0x0F); Alt+Tab finds 0 in Alt's column and queues nothing;
// Shift+F1 takes (0x3B+0x19)*256 = 0x5400 and queues (0, 0x54).
TEST_F(KeyIntake, ReportsReachBothQueues) {
    // Ctrl+H shows that hits and keystrokes part ways: the report 8 with Ctrl held is queued as
    // the hit 104 ('h') but as the keystroke (8, 0x23), 0x23 being h's scan code (0x1E plus its
    // place 5 in "asdfghjkl"); a character with no row such as 0xE9 keeps scan 0, and character 0
    // uses its own hit code 200013 instead of 0.
    const Case cases[] = {
        {"a, pressed and released", {character_down('a'), character_up('a')}, {97, -97},
         {{97, 0x1E}}},
        {"Enter", {character_down(13)}, {13}, {{13, 0x1C}}},
        {"Ctrl+Enter (reported as 10)", {special_down(special_ctrl_left), character_down(10)},
         {100306, 13}, {{10, 0x1C}}},
        {"Backspace", {character_down(8)}, {8}, {{8, 0x0E}}},
        {"Ctrl+H: the letter as hit, the control code as keystroke",
         {special_down(special_ctrl_left), character_down(8)}, {100306, 104}, {{8, 0x23}}},
        {"Ctrl+Shift+A (reported as 1)",
         {special_down(special_shift_right), special_down(special_ctrl_left), character_down(1)},
         {100303, 100306, 65}, {{1, 0x1E}}},
        {"Shift+Tab", {special_down(special_shift_left), character_down(9)}, {100304, 9},
         {{0, 0x0F}}},
        {"Alt+Tab has no keystroke", {special_down(special_alt_left), character_down(9)},
         {100308, 9}, {}},
        {"Alt+a", {special_down(special_alt_right), character_down('a')}, {100307, 97},
         {{0, 0x1E}}},
        {"Ctrl+2", {special_down(special_ctrl_left), character_down('2')}, {100306, '2'},
         {{0, 0x03}}},
        {"Ctrl+1 has no keystroke", {special_down(special_ctrl_left), character_down('1')},
         {100306, '1'}, {}},
        {"Up", {special_down(special_up_arrow), special_up(special_up_arrow)}, {0x4800, -0x4800},
         {{0, 0x48}}},
        {"Shift+F1", {special_down(special_shift_left), special_down(special_f1)},
         {100304, 0x3B00}, {{0, 0x54}}},
        {"left Shift alone", {special_down(special_shift_left), special_up(special_shift_left)},
         {100304, -100304}, {}},
        {"character 0", {character_down(0), character_up(0)}, {200013, -200013}, {{0, 0}}},
        {"Delete arrives as 127", {character_down(127), character_up(127)}, {0x5300, -0x5300},
         {{0, 0x53}}},
        {"a character without a row", {character_down(0xE9)}, {0xE9}, {{0xE9, 0}}},
        {"unmapped special keys are ignored",
         {special_down(109), special_down(111), special_down(0), special_up(118)}, {}, {}},
        {"Pause, then a key: it only resumes, its release is still queued",
         {{Source::pause_key, 0, true}, {Source::pause_key, 0, false}, character_down('x'),
          character_up('x')},
         {-100019, -'x'}, {}},
        {"Pause holds until the next key", {{Source::pause_key, 0, true}}, {}, {}, 1},
        {"Break", {{Source::break_key, 0, true}}, {}, {}, 0, 1},
        {"Alt+Enter cycles full screen and queues nothing",
         {special_down(special_alt_left), character_down(13)}, {100308}, {}, 0, 0, 1},
    };
    // SetUp runs again for each case so that modifiers held, queues filled or flags set by one
    // case do not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Event& event : c.events) deliver(event);
        // Comparing whole vectors checks both the order of what was queued and that nothing extra
        // was queued.
        EXPECT_EQ(drain_key_hits(), c.hits);
        EXPECT_EQ(drain_keystrokes(), c.keystrokes);
        // Only the Pause case expects pause_requested 1, and only the Break case expects exit_now
        // 1.
        EXPECT_EQ(runtime_signals().pause_requested.load(), c.pause_requested);
        EXPECT_EQ(runtime_signals().exit_now.load(), c.exit_now);
        EXPECT_EQ(fullscreen_cycles(), c.fullscreen_cycles);
    }
}

// A Pause press raises event_pending but leaves exit_now alone; exit_now is set only by Break, as
// the Break case above checks.
TEST_F(KeyIntake, PauseSetsTheEventFlag) {
    deliver_pause(false, true);
    EXPECT_EQ(runtime_signals().event_pending.load(), 1);
    EXPECT_EQ(runtime_signals().exit_now.load(), 0);
}

// Bit 0x80 of status byte 1 is insert mode; it toggles only on a press that follows a release, so
// the press turns it on, the repeat and the release leave it on, the next press and release turn
// it off, and with Shift held it does not change at all.
TEST_F(KeyIntake, InsertSwitchesInsertModeOncePerPressAndNotWithShift) {
    auto insert_mode = [] { return (low_memory()[keyboard_status_1_offset] & 0x80) != 0; };
    deliver_special(special_insert, true);
    EXPECT_TRUE(insert_mode());
    EXPECT_TRUE(key_is_down(state_insert_on));
    deliver_special(special_insert, true);  // auto-repeat
    EXPECT_TRUE(insert_mode());
    deliver_special(special_insert, false);
    EXPECT_TRUE(insert_mode());
    deliver_special(special_insert, true);
    deliver_special(special_insert, false);
    EXPECT_FALSE(insert_mode());

    deliver_special(special_shift_left, true);
    deliver_special(special_insert, true);
    deliver_special(special_insert, false);
    EXPECT_FALSE(insert_mode());
    // Every press, the repeat included, still leaves its keystroke.
    EXPECT_EQ(drain_keystrokes(), Keystrokes(4, {0, 0x52}));
}

// keyboard_status_bytes builds the three bytes from held codes alone; byte three keeps 0x10 even
// with nothing held, left Ctrl and Alt also set 0x01 and 0x02 in byte two, while right Ctrl and
// Alt set the same bits in byte three instead (0x11, 0x12).
TEST_F(KeyIntake, StatusBytesFollowTheHeldKeys) {
    struct StatusCase {
        const char* name;
        std::vector<int32_t> held;
        KeyboardStatusBytes expected;
    };
    const StatusCase cases[] = {
        {"nothing", {}, {0x00, 0x00, 0x10}},
        {"right Shift", {100303}, {0x01, 0x00, 0x10}},
        {"left Shift", {100304}, {0x02, 0x00, 0x10}},
        {"left Ctrl", {100306}, {0x04, 0x01, 0x10}},
        {"right Ctrl", {100305}, {0x04, 0x00, 0x11}},
        {"left Alt", {100308}, {0x08, 0x02, 0x10}},
        {"right Alt", {100307}, {0x08, 0x00, 0x12}},
        {"locks and insert mode", {200011, 100300, 100301, 200012}, {0xF0, 0x00, 0x10}},
        {"SysReq, Pause, Scroll Lock and Insert held", {100317, 100019, 100302, 0x5200},
         {0x00, 0x9C, 0x10}},
    };
    for (const StatusCase& c : cases) {
        // A fresh HeldKeys for each case keeps codes from earlier cases out of the bytes.
        HeldKeys held;
        for (const int32_t code : c.held) held_keys_add(held, code);
        EXPECT_EQ(keyboard_status_bytes(held), c.expected) << c.name;
    }
}

// The live path writes the status bytes into low memory on both the press and the release, so byte
// one falls back to 0 once Shift is up.
TEST_F(KeyIntake, ShiftPressSetsStatusByteOneUntilReleased) {
    uint8_t* memory = low_memory();
    deliver_special(special_shift_left, true);
    EXPECT_EQ(memory[keyboard_status_1_offset], 0x02);
    EXPECT_EQ(memory[keyboard_status_3_offset], 0x10);
    deliver_special(special_shift_left, false);
    EXPECT_EQ(memory[keyboard_status_1_offset], 0x00);
}

// Adding a code already held (the second 5) changes nothing, removing an absent code (42) changes
// nothing, and codes keep the order of their first add; switch drops a held code (5) and appends
// an absent one (11).
TEST_F(KeyIntake, HeldKeysKeepOrderWithoutDuplicates) {
    HeldKeys held;
    held_keys_add(held, 5);
    held_keys_add(held, 7);
    held_keys_add(held, 5);
    held_keys_add(held, 9);
    held_keys_remove(held, 7);
    held_keys_remove(held, 42);
    EXPECT_EQ(held.codes, (std::vector<int32_t>{5, 9}));
    held_keys_switch(held, 5);
    held_keys_switch(held, 11);
    EXPECT_EQ(held.codes, (std::vector<int32_t>{9, 11}));
}

// The translation table against the keyboard's codes typed by hand, key by key: scan code, Ctrl
// and Alt codes (0 = none). Both characters of a key share these.
TEST_F(KeyIntake, TranslationTableMatchesTheKeyboard) {
    struct KeyCase {
        const char* characters;
        int scan;
        int32_t ctrl, alt;
    };
    const KeyCase keys[] = {
        {"1!", 0x02, 0, 0x7800},  {"2@", 0x03, 0x0300, 0x7900}, {"3#", 0x04, 0, 0x7A00},
        {"4$", 0x05, 0, 0x7B00},  {"5%", 0x06, 0, 0x7C00},      {"6^", 0x07, 30, 0x7D00},
        {"7&", 0x08, 0, 0x7E00},  {"8*", 0x09, 0, 0x7F00},      {"9(", 0x0A, 0, 0x8000},
        {"0)", 0x0B, 0, 0x8100},  {"-_", 0x0C, 31, 0x8200},     {"=+", 0x0D, 0, 0x8300},
        {"[{", 0x1A, 27, 0x1A00}, {"]}", 0x1B, 29, 0x1B00},     {";:", 0x27, 0, 0x2700},
        {"'\"", 0x28, 0, 0x2800}, {"`~", 0x29, 0, 0x2900},      {"\\|", 0x2B, 28, 0x2B00},
        {",<", 0x33, 0, 0x3300},  {".>", 0x34, 0, 0x3400},      {"/?", 0x35, 0, 0x3500},
    };
    // Marks every character checked, so the last loop can require scan 0, meaning no row, for all
    // other characters.
    std::vector<bool> seen(256, false);
    auto check_character = [&](int character, int scan, int32_t ctrl, int32_t alt) {
        const KeyTranslationRow& row = key_translation_row(static_cast<size_t>(character));
        EXPECT_EQ(row.key, character) << character;
        EXPECT_EQ(row.scan, scan) << character;
        EXPECT_EQ(row.plain, character) << character;
        EXPECT_EQ(row.shift, character) << character;
        EXPECT_EQ(row.ctrl, ctrl) << character;
        EXPECT_EQ(row.alt, alt) << character;
        seen[static_cast<size_t>(character)] = true;
    };
    for (const KeyCase& key : keys) {
        for (const char c : std::string(key.characters)) {
            check_character(static_cast<unsigned char>(c), key.scan, key.ctrl, key.alt);
        }
    }
    const std::string letter_rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int first_scan[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (size_t i = 0; i < letter_rows[r].size(); ++i) {
            const int letter = letter_rows[r][i];
            const int scan = first_scan[r] + static_cast<int>(i);
            // A letter's scan is the row's first scan plus its place, and both cases of the letter
            // share it, for example 'h' gives 0x1E + 5 = 0x23, Ctrl code 'h' - 'a' + 1 = 8 and Alt
            // code 0x2300; 'H' is 'h' - 32.
            check_character(letter, scan, letter - 'a' + 1, scan * 256);
            check_character(letter - 32, scan, letter - 'a' + 1, scan * 256);
        }
    }
    // The five control keys: no modifier, Shift, Ctrl, Alt.
    struct ControlCase {
        int character, scan;
        int32_t plain, shift, ctrl, alt;
    };
    // Here plain and shift differ from the character: Backspace gives 127 with Ctrl and 0x0E00
    // with Alt, Tab gives 0x0F00 with Shift and 0x9400 with Ctrl, and Enter gives 10 with Ctrl.
    const ControlCase controls[] = {
        {8, 0x0E, 8, 8, 127, 0x0E00},   {9, 0x0F, 9, 0x0F00, 0x9400, 0},
        {13, 0x1C, 13, 13, 10, 0},      {27, 0x01, 27, 27, 27, 0},
        {32, 0x39, 32, 32, 32, 0},
    };
    for (const ControlCase& c : controls) {
        const KeyTranslationRow& row = key_translation_row(static_cast<size_t>(c.character));
        EXPECT_EQ(row.scan, c.scan) << c.character;
        EXPECT_EQ(row.plain, c.plain) << c.character;
        EXPECT_EQ(row.shift, c.shift) << c.character;
        EXPECT_EQ(row.ctrl, c.ctrl) << c.character;
        EXPECT_EQ(row.alt, c.alt) << c.character;
        seen[static_cast<size_t>(c.character)] = true;
    }
    for (int character = 0; character < 256; ++character) {
        if (!seen[static_cast<size_t>(character)]) {
            EXPECT_EQ(key_translation_row(static_cast<size_t>(character)).scan, 0)
                << "character " << character << " should have no row";
        }
    }
}

// Extended keys sit at row 256 plus the high byte of their code, for example Up 0x4800 at row 256
// + 0x48 = 328; F1 to F10 run from scan 0x3B, so F1 has Shift 0x5400, Ctrl 0x5E00 and Alt 0x6800.
TEST_F(KeyIntake, ExtendedRowsMatchTheKeyboard) {
    struct ExtendedCase {
        const char* name;
        int32_t code;
        int scan;
        int32_t shift, ctrl, alt;
    };
    std::vector<ExtendedCase> keys;
    for (int f = 0; f < 10; ++f) {
        const int scan = 0x3B + f;
        keys.push_back({"F1-F10", scan * 256, scan, (scan + 0x19) * 256, (scan + 0x23) * 256,
                        (scan + 0x2D) * 256});
    }
    const ExtendedCase others[] = {
        {"F11", 0x8500, 0x57, 0x8500, 0x8900, 0x8B00},
        {"F12", 0x8600, 0x58, 0x8600, 0x8A00, 0x8C00},
        {"Home", 0x4700, 0x47, 0x4700, 0x7700, 0x9700},
        {"Up", 0x4800, 0x48, 0x4800, 0x8D00, 0x9800},
        {"Page Up", 0x4900, 0x49, 0x4900, 0x8400, 0x9900},
        {"Left", 0x4B00, 0x4B, 0x4B00, 0x7300, 0x9B00},
        {"Right", 0x4D00, 0x4D, 0x4D00, 0x7400, 0x9D00},
        {"End", 0x4F00, 0x4F, 0x4F00, 0x7500, 0x9F00},
        {"Down", 0x5000, 0x50, 0x5000, 0x9100, 0xA000},
        {"Page Down", 0x5100, 0x51, 0x5100, 0x7600, 0xA100},
        {"Insert", 0x5200, 0x52, 0x5200, 0x9200, 0xA200},
        {"Delete", 0x5300, 0x53, 0x5300, 0x9300, 0xA300},
    };
    keys.insert(keys.end(), std::begin(others), std::end(others));
    std::vector<bool> seen(256, false);
    for (const ExtendedCase& key : keys) {
        const size_t index = 256 + static_cast<size_t>(key.code / 256);
        const KeyTranslationRow& row = key_translation_row(index);
        EXPECT_EQ(row.scan, key.scan) << key.name;
        EXPECT_EQ(row.plain, key.code) << key.name;
        EXPECT_EQ(row.shift, key.shift) << key.name;
        EXPECT_EQ(row.ctrl, key.ctrl) << key.name;
        EXPECT_EQ(row.alt, key.alt) << key.name;
        // The OR is 0 only when the Num Lock, Num Lock with Shift and both reserved columns are
        // all 0 in every extended row.
        EXPECT_EQ(row.num_lock | row.reserved_1 | row.reserved_2 | row.num_lock_shift, 0) << key.name;
        seen[index - 256] = true;
    }
    for (size_t scan = 0; scan < 256; ++scan) {
        if (!seen[scan]) {
            EXPECT_EQ(key_translation_row(256 + scan).plain, 0) << "scan " << scan;
        }
    }
    // Rows from 512 up to key_translation_table_rows must still be empty.
    for (size_t index = 512; index < key_translation_table_rows; ++index) {
        EXPECT_EQ(key_translation_row(index).plain, 0) << "keypad row " << index;
    }
}

// keystroke_for picks the Alt column over Ctrl over Shift; Shift+q still gives 'q' because the
// Shift column holds the character, Ctrl gives 17 ('q' - 'a' + 1), and Alt's 0x1000 becomes
// character 0 with scan 0x10.
TEST_F(KeyIntake, ColumnPrecedenceIsAltOverCtrlOverShift) {
    struct PrecedenceCase {
        Modifiers held;
        KeystrokeEntry expected;
    };
    const PrecedenceCase cases[] = {
        {{false, false, false}, {true, 'q', 0x10}},
        {{true, false, false}, {true, 'q', 0x10}},
        {{true, true, false}, {true, 17, 0x10}},    // Ctrl beats Shift
        {{true, true, true}, {true, 0, 0x10}},      // Alt beats both: 0x1000
        {{false, true, true}, {true, 0, 0x10}},
    };
    for (const PrecedenceCase& c : cases) {
        EXPECT_EQ(keystroke_for('q', c.held), c.expected)
            << c.held.shift << c.held.ctrl << c.held.alt;
    }
    // 0x5400 has no row of its own, yet its keystroke is character 0 with its high byte 0x54 as
    // the scan; a modifier code such as 100304 gives an entry whose first field is false, meaning
    // no keystroke.
    EXPECT_EQ(keystroke_for(0x5400, {}), (KeystrokeEntry{true, 0, 0x54}));  // extended, no row
    EXPECT_EQ(keystroke_for(100304, {}), KeystrokeEntry{});
    EXPECT_EQ(keystroke_for(key_character_0, {}), (KeystrokeEntry{true, 0, 0}));
}

// Sampling takes the held keys and lock toggles from the platform and writes the status bytes, so
// byte one is left Shift 0x02, Alt 0x08, Scroll Lock 0x10 and Caps Lock 0x40, and byte three is
// 0x10 plus right Alt's 0x02; it queues no hit and empties the ring, so the 'z' stored beforehand
// is gone.
TEST_F(KeyIntake, StartUpSamplingLeavesStateButNoKeys) {
    FakeInputPlatform& fake = fake_input_platform();
    fake.key_states.scroll_lock = true;
    fake.key_states.caps_lock = true;
    fake.key_states.left_shift = true;
    fake.key_states.right_alt = true;
    key_buffer_append('z', 0x2C);  // something left over
    sample_keyboard();
    EXPECT_TRUE(key_is_down(state_scroll_lock_on));
    EXPECT_TRUE(key_is_down(key_caps_lock));
    EXPECT_TRUE(key_is_down(key_left_shift));
    EXPECT_TRUE(key_is_down(key_right_alt));
    EXPECT_FALSE(key_is_down(key_num_lock));
    const uint8_t* memory = low_memory();
    EXPECT_EQ(memory[keyboard_status_1_offset], 0x02 | 0x08 | 0x10 | 0x40);
    EXPECT_EQ(memory[keyboard_status_3_offset], 0x12);
    EXPECT_EQ(read_key_hit(), 0);
    EXPECT_EQ(next_keystroke(), "");
}

// Start-up sampling marks the held Scroll Lock key in byte two's bit 0x10 and raises no exit,
// queues no hit, even though Ctrl is held too.
TEST_F(KeyIntake, StartUpSamplingSeesAHeldScrollLockKey) {
    FakeInputPlatform& fake = fake_input_platform();
    fake.key_states.scroll_lock_key = true;
    fake.key_states.left_ctrl = true;  // sampled after Scroll Lock: no Break at start-up
    sample_keyboard();
    EXPECT_TRUE(key_is_down(key_scroll_lock));
    EXPECT_EQ(low_memory()[keyboard_status_2_offset] & 0x10, 0x10);
    EXPECT_EQ(runtime_signals().exit_now.load(), 0);
    EXPECT_EQ(read_key_hit(), 0);
    // The press may switch the Scroll Lock state; the next synchronisation puts it back in step
    // with the operating system's toggle, here off.
    synchronise_lock_keys();
    EXPECT_FALSE(key_is_down(state_scroll_lock_on));
    EXPECT_EQ(low_memory()[keyboard_status_1_offset] & 0x10, 0);
}

// Only Caps Lock and Num Lock changes queue hits, first Caps (100301) and then Num (100300), with
// negative codes when a toggle goes off; Scroll Lock only changes byte one's bit 0x10, and a call
// with no change queues nothing.
TEST_F(KeyIntake, LockSynchronisationFollowsTheToggles) {
    FakeInputPlatform& fake = fake_input_platform();
    synchronise_lock_keys();
    EXPECT_EQ(read_key_hit(), 0);

    fake.key_states.caps_lock = true;
    fake.key_states.num_lock = true;
    fake.key_states.scroll_lock = true;
    synchronise_lock_keys();
    EXPECT_EQ(drain_key_hits(), (std::vector<int32_t>{100301, 100300}));
    EXPECT_EQ(low_memory()[keyboard_status_1_offset], 0x10 | 0x20 | 0x40);
    synchronise_lock_keys();  // no change, nothing queued
    EXPECT_EQ(read_key_hit(), 0);

    fake.key_states.caps_lock = false;
    fake.key_states.scroll_lock = false;
    synchronise_lock_keys();
    EXPECT_EQ(drain_key_hits(), (std::vector<int32_t>{-100301}));
    EXPECT_EQ(low_memory()[keyboard_status_1_offset], 0x20);
    // Synchronisation never stores a keystroke.
    EXPECT_EQ(next_keystroke(), "");
}

}  // namespace
