// The terminal key decoder: bytes as terminals send them, and the key events they become.
// Expected codes come from the key code table (characters as themselves, extended keys as scan
// code x 256: Up 0x4800, F1 0x3B00, F11 0x8500, Insert 0x5200 ...); the sequences are the ones
// terminals send in their usual modes (cursor keys in both forms, F1-F4 as "Escape O P" ...).
#include "runtime/display/terminal/terminal_keys.h"

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "runtime/input/key_intake.h"

namespace {

// Names the modifier and Break codes first; printable ASCII 33 to 126 is quoted, other codes below
// 256 print in decimal (so space prints as 32), and extended codes print in hex, e.g. 0x4800.
std::string name_of(int32_t code) {
    if (code == key_left_ctrl) return "Ctrl";
    if (code == key_left_alt) return "Alt";
    if (code == key_left_shift) return "Shift";
    if (code == key_break) return "Break";
    if (code > 32 && code < 127) return std::string("'") + static_cast<char>(code) + "'";
    if (code < 256) return std::to_string(code);
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%X", static_cast<unsigned>(code));
    return hex.data();
}

// The events as "+code -code ...", presses with +, releases with -.
std::string events_text(const TerminalKeys& keys) {
    // Each press is "+name" and each release "-name", separated by single spaces, in the order the
    // decoder produced them.
    std::string text;
    for (const TerminalKeyEvent& event : keys.events) {
        if (!text.empty()) text += ' ';
        text.append(event.down ? "+" : "-").append(name_of(event.code));
    }
    return text;
}

// `waited` says the caller has already waited for more bytes, so a trailing incomplete sequence
// must be decided now; `consumed` is how many leading bytes the decoder used, the rest being kept
// for the next read.
struct Case {
    const char* what;
    std::string bytes;
    bool waited;
    const char* events;
    size_t consumed;
};

// Also requires no suspend request; only the Ctrl+Z test expects one.
void check(const Case& c) {
    const TerminalKeys keys = decode_terminal_keys(c.bytes, c.waited);
    EXPECT_EQ(events_text(keys), c.events) << c.what;
    EXPECT_EQ(keys.consumed, c.consumed) << c.what;
    EXPECT_FALSE(keys.suspend) << c.what;
}

TEST(TerminalKeys, CharactersAndControlKeys) {
    // Ctrl+letter bytes become Ctrl held around the lower-case letter, except 0x03, which is
    // Break, and 0x00, which is code 0 with no Ctrl. UTF-8 characters become their code page 437
    // codes (e.g. 130, 176); one whose code is below 32 or that has no code is consumed but types
    // nothing. An unfinished character is held (consumed 1 of 2) until after the wait, when its
    // lone lead byte is dropped.
    const auto cases = std::to_array<Case>({
        {"a letter", "a", false, "+'a' -'a'", 1},
        {"a capital", "Q", false, "+'Q' -'Q'", 1},
        {"a word", "go 2", false, "+'g' -'g' +'o' -'o' +32 -32 +'2' -'2'", 4},
        {"punctuation", "?,~", false, "+'?' -'?' +',' -',' +'~' -'~'", 3},
        {"Enter", "\r", false, "+13 -13", 1},
        {"Backspace as DEL", "\x7f", false, "+8 -8", 1},
        {"Backspace as BS", "\b", false, "+8 -8", 1},
        {"Tab", "\t", false, "+9 -9", 1},
        {"Ctrl+Enter", "\n", false, "+Ctrl +13 -13 -Ctrl", 1},
        {"Ctrl+A", "\x01", false, "+Ctrl +'a' -'a' -Ctrl", 1},
        {"Ctrl+]", "\x1d", false, "+Ctrl +']' -']' -Ctrl", 1},
        {"Ctrl+Space", std::string(1, '\0'), false, "+0 -0", 1},
        {"Ctrl+C is Break", "\x03", false, "+Break -Break", 1},
        {"e acute in UTF-8", "\xc3\xa9", false, "+130 -130", 2},
        {"a shade in UTF-8", "\xe2\x96\x91", false, "+176 -176", 3},
        {"a picture of the low codes gives no key", "\xe2\x98\xba", false, "", 3},
        {"a character code page 437 lacks", "\xe4\xb8\x80", false, "", 3},
        {"half a character waits", "x\xc3", false, "+'x' -'x'", 1},
        {"half a character after the wait", "\xc3", true, "", 1},
    });
    for (const Case& c : cases) check(c);
}

TEST(TerminalKeys, EscapeAloneAndInSequences) {
    // Before the wait, a lone Escape or an unfinished sequence consumes nothing. After it, every
    // byte types as a key. A modifier parameter follows the xterm numbering: 2 is Shift, 3 Alt, 4
    // Shift+Alt, 5 Ctrl. Modifiers are pressed in the order Shift then Alt and released in
    // reverse. A complete unknown sequence is consumed whole, and a control byte inside a sequence
    // turns all of its bytes back into keys.
    const auto cases = std::to_array<Case>({
        {"a lone Escape waits", "\x1b", false, "", 0},
        {"a lone Escape after the wait", "\x1b", true, "+27 -27", 1},
        {"a sequence's start waits", "\x1b[", false, "", 0},
        {"Escape then [ after the wait", "\x1b[", true, "+27 -27 +'[' -'['", 2},
        {"Escape Escape", "\x1b\x1b[A", false, "+27 -27 +0x4800 -0x4800", 4},
        {"Alt+x", "\x1bx", false, "+Alt +'x' -'x' -Alt", 2},
        {"Alt+Enter", "\x1b\r", false, "+Alt +13 -13 -Alt", 2},
        {"Up", "\x1b[A", false, "+0x4800 -0x4800", 3},
        {"Down, application mode", "\x1bOB", false, "+0x5000 -0x5000", 3},
        {"Right", "\x1b[C", false, "+0x4D00 -0x4D00", 3},
        {"Left", "\x1bOD", false, "+0x4B00 -0x4B00", 3},
        {"Home", "\x1b[H", false, "+0x4700 -0x4700", 3},
        {"End", "\x1bOF", false, "+0x4F00 -0x4F00", 3},
        {"Home, numbered", "\x1b[1~", false, "+0x4700 -0x4700", 4},
        {"End, numbered", "\x1b[4~", false, "+0x4F00 -0x4F00", 4},
        {"Insert", "\x1b[2~", false, "+0x5200 -0x5200", 4},
        {"Delete", "\x1b[3~", false, "+0x5300 -0x5300", 4},
        {"Page Up", "\x1b[5~", false, "+0x4900 -0x4900", 4},
        {"Page Down", "\x1b[6~", false, "+0x5100 -0x5100", 4},
        {"F1", "\x1bOP", false, "+0x3B00 -0x3B00", 3},
        {"F4", "\x1bOS", false, "+0x3E00 -0x3E00", 3},
        {"F1, numbered", "\x1b[11~", false, "+0x3B00 -0x3B00", 5},
        {"F1, text console", "\x1b[[A", false, "+0x3B00 -0x3B00", 4},
        {"F5", "\x1b[15~", false, "+0x3F00 -0x3F00", 5},
        {"F6", "\x1b[17~", false, "+0x4000 -0x4000", 5},
        {"F10", "\x1b[21~", false, "+0x4400 -0x4400", 5},
        {"F11", "\x1b[23~", false, "+0x8500 -0x8500", 5},
        {"F12", "\x1b[24~", false, "+0x8600 -0x8600", 5},
        {"Ctrl+Up", "\x1b[1;5A", false, "+Ctrl +0x4800 -0x4800 -Ctrl", 6},
        {"Shift+F5", "\x1b[15;2~", false, "+Shift +0x3F00 -0x3F00 -Shift", 7},
        {"Alt+Shift+F1", "\x1b[1;4P", false, "+Shift +Alt +0x3B00 -0x3B00 -Alt -Shift", 6},
        {"Shift+Tab", "\x1b[Z", false, "+Shift +9 -9 -Shift", 3},
        {"an unknown sequence is dropped", "\x1b[200~x", false, "+'x' -'x'", 7},
        {"a numbered sequence still arriving", "\x1b[15", false, "", 0},
        {"a sequence broken by a control byte", "\x1b[1\r", false, "+27 -27 +'[' -'[' +'1' -'1' +13 -13", 4},
    });
    for (const Case& c : cases) check(c);
}

// Single-shift keys with a modifier, in both forms terminals send it; the final byte never
// types itself.
TEST(TerminalKeys, SingleShiftSequencesWithModifiers) {
    // The single-shift form takes the modifier either alone (O5P) or after "1;" (O1;5P); both must
    // decode to the same key.
    const auto cases = std::to_array<Case>({
        {"Ctrl+F1, modifier alone", "\x1bO5P", false, "+Ctrl +0x3B00 -0x3B00 -Ctrl", 4},
        {"Ctrl+F1, after a 1", "\x1bO1;5P", false, "+Ctrl +0x3B00 -0x3B00 -Ctrl", 6},
        {"Shift+F4", "\x1bO2S", false, "+Shift +0x3E00 -0x3E00 -Shift", 4},
        {"Alt+Up", "\x1bO3A", false, "+Alt +0x4800 -0x4800 -Alt", 4},
        {"an unknown final byte is dropped", "\x1bO5zq", false, "+'q' -'q'", 5},
        {"a modifier still arriving", "\x1bO1;", false, "", 0},
        {"broken by a control byte", "\x1bO5\r", false, "+27 -27 +'O' -'O' +'5' -'5' +13 -13", 4},
    });
    for (const Case& c : cases) check(c);
}

// Strings a terminal sends of its own accord. `inside` is the state carried in from the previous
// read and out to the next.
TEST(TerminalKeys, TerminalStringsTypeNothing) {
    // inside_before and inside_after carry, between reads, whether the decoder is in the middle of
    // a string the terminal sent.
    struct StringCase {
        const char* what;
        std::string bytes;
        bool inside_before;
        bool waited;
        const char* events;
        size_t consumed;
        bool inside_after;
    };
    const auto cases = std::to_array<StringCase>({
        {"a colour reply ended by BEL", "\x1b]11;rgb:ffff/ffff/ffff\ax", false, false,
         "+'x' -'x'", 25, false},
        {"a colour reply ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\x", false, false,
         "+'x' -'x'", 26, false},
        {"DCS", "\x1bP1$r0m\x1b\\a", false, false, "+'a' -'a'", 10, false},
        {"APC", "\x1b_Gi=1;OK\x1b\\a", false, false, "+'a' -'a'", 12, false},
        {"PM", "\x1b^note\a", false, false, "", 7, false},
        {"SOS", "\x1bXnote\a", false, false, "", 7, false},
        {"UTF-8 inside", "\x1b]2;caf\xC3\xA9\a", false, false, "", 10, false},
        {"first part of a reply", "\x1b]11;rgb:ff", false, false, "", 11, true},
        {"first part, even after the wait", "\x1b]11;rgb:ff", false, true, "", 11, true},
        {"the middle of a reply", "ff/ffff", true, false, "", 7, true},
        {"the rest of a reply", "ff/ffff\ax", true, false, "+'x' -'x'", 9, false},
        {"an Escape at the end may begin ST", "ffff\x1b", true, false, "", 4, true},
        {"with the backslash after it, it ends", "\x1b\\x", true, false, "+'x' -'x'", 3,
         false},
        {"an Escape that is not ST ends it", "ff\x1b[A", true, false, "+0x4800 -0x4800", 5,
         false},
        {"an Escape at the end after the wait", "ff\x1b", true, true, "+27 -27", 3, false},
        {"Enter ends it and is Enter", "abc\rd", true, false, "+13 -13 +'d' -'d'", 5, false},
        {"Ctrl+C ends it and breaks", "abc\x03", true, false, "+Break -Break", 4, false},
        {"Backspace ends it", "abc\x7f", true, false, "+8 -8", 4, false},
        {"an introducer alone waits", "\x1b]", false, false, "", 0, false},
        {"an introducer alone after the wait is Alt", "\x1b]", false, true,
         "+Alt +']' -']' -Alt", 2, false},
        {"Alt+Shift+P after the wait", "\x1bP", false, true, "+Alt +'P' -'P' -Alt", 2, false},
    });
    for (const StringCase& c : cases) {
        const TerminalKeys keys = decode_terminal_keys(c.bytes, c.waited, c.inside_before);
        EXPECT_EQ(events_text(keys), c.events) << c.what;
        EXPECT_EQ(keys.consumed, c.consumed) << c.what;
        EXPECT_EQ(keys.inside_string, c.inside_after) << c.what;
    }
}

// However a long reply is split into reads, decoding it read by read as the terminal loop does
// types nothing of it and holds none of it back.
TEST(TerminalKeys, LongStringSplitAcrossReadsTypesNothing) {
    // A DCS string 100,004 bytes long, followed by two typed characters.
    const std::string reply = "\x1bP" + std::string(100'000, 'A') + "\x1b\\";
    const std::string bytes = reply + "go";
    for (const size_t read_size : {1, 2, 7, 4096}) {
        std::string pending;
        bool inside = false;
        TerminalKeys typed;
        // Mimics the terminal loop: each read is appended to the pending bytes, decoded with the
        // carried `inside` flag, and the consumed prefix is dropped. The size assertion shows the
        // string's body is consumed as it arrives; only an unfinished introducer or terminator of
        // at most two bytes is ever held.
        for (size_t at = 0; at < bytes.size(); at += read_size) {
            pending += bytes.substr(at, read_size);
            const TerminalKeys keys = decode_terminal_keys(pending, false, inside);
            typed.events.insert(typed.events.end(), keys.events.begin(), keys.events.end());
            pending.erase(0, keys.consumed);
            inside = keys.inside_string;
            ASSERT_LE(pending.size(), 2u) << "read size " << read_size;
        }
        EXPECT_EQ(events_text(typed), "+'g' -'g' +'o' -'o'") << "read size " << read_size;
        EXPECT_FALSE(inside);
    }
}

TEST(TerminalKeys, CtrlZStopsDecodingRightAfterIt) {
    // 0x1A is Ctrl+Z: the keys before it are typed, it sets suspend, and decoding stops after it.
    const TerminalKeys keys = decode_terminal_keys("ab\x1az", false);
    EXPECT_EQ(events_text(keys), "+'a' -'a' +'b' -'b'");
    EXPECT_TRUE(keys.suspend);
    EXPECT_EQ(keys.consumed, 3u);  // "z" is left for after the resume
}

}  // namespace
