#include "runtime/display/terminal/terminal_keys.h"

#include <array>

#include "runtime/core/key_codes.h"
#include "runtime/display/terminal/terminal_presenter.h"

namespace {

constexpr char escape = 0x1B;
constexpr char bell = 0x07;
constexpr char string_terminator_final = '\\';  // ST is Escape and a backslash

// The second bytes of the string introducers: OSC, DCS, APC, PM and SOS.
constexpr std::string_view string_introducers = "]P_^X";

enum class ControlAction : uint8_t {
    key,        // the code as it is
    with_ctrl,  // the code with Ctrl held, as the window reports Ctrl and a key
    break_key,  // Ctrl+C ends the game as Break does
    suspend,    // Ctrl+Z
    escape,     // Escape, or the start of a sequence
};

struct ControlByte {
    ControlAction action;
    int32_t code;
};

// The bytes 0-31 a terminal sends for Ctrl and a key, and for the keys that are control
// characters themselves. Ctrl+H and Backspace, Ctrl+I and Tab, Ctrl+M and Enter send the same
// byte and are taken as Backspace, Tab and Enter.
constexpr auto control_bytes = std::to_array<ControlByte>({
    {ControlAction::key, 0},                 // 0 Ctrl+Space: the character 0
    {ControlAction::with_ctrl, 'a'},         // 1 Ctrl+A
    {ControlAction::with_ctrl, 'b'},         // 2 Ctrl+B
    {ControlAction::break_key, key_break},   // 3 Ctrl+C
    {ControlAction::with_ctrl, 'd'},         // 4 Ctrl+D
    {ControlAction::with_ctrl, 'e'},         // 5 Ctrl+E
    {ControlAction::with_ctrl, 'f'},         // 6 Ctrl+F
    {ControlAction::with_ctrl, 'g'},         // 7 Ctrl+G
    {ControlAction::key, 8},                 // 8 Backspace
    {ControlAction::key, 9},                 // 9 Tab
    {ControlAction::with_ctrl, 13},          // 10 Ctrl+Enter (Ctrl+J)
    {ControlAction::with_ctrl, 'k'},         // 11 Ctrl+K
    {ControlAction::with_ctrl, 'l'},         // 12 Ctrl+L
    {ControlAction::key, 13},                // 13 Enter
    {ControlAction::with_ctrl, 'n'},         // 14 Ctrl+N
    {ControlAction::with_ctrl, 'o'},         // 15 Ctrl+O
    {ControlAction::with_ctrl, 'p'},         // 16 Ctrl+P
    {ControlAction::with_ctrl, 'q'},         // 17 Ctrl+Q
    {ControlAction::with_ctrl, 'r'},         // 18 Ctrl+R
    {ControlAction::with_ctrl, 's'},         // 19 Ctrl+S
    {ControlAction::with_ctrl, 't'},         // 20 Ctrl+T
    {ControlAction::with_ctrl, 'u'},         // 21 Ctrl+U
    {ControlAction::with_ctrl, 'v'},         // 22 Ctrl+V
    {ControlAction::with_ctrl, 'w'},         // 23 Ctrl+W
    {ControlAction::with_ctrl, 'x'},         // 24 Ctrl+X
    {ControlAction::with_ctrl, 'y'},         // 25 Ctrl+Y
    {ControlAction::suspend, 0},             // 26 Ctrl+Z
    {ControlAction::escape, 27},             // 27 Escape
    {ControlAction::with_ctrl, '\\'},        // 28 Ctrl+backslash
    {ControlAction::with_ctrl, ']'},         // 29 Ctrl+]
    {ControlAction::with_ctrl, '^'},         // 30 Ctrl+^
    {ControlAction::with_ctrl, '_'},         // 31 Ctrl+_
});
static_assert(control_bytes.size() == 32, "a row for every control byte");

static_assert(control_bytes[escape].action == ControlAction::escape);

// "Escape [ number ~" keys, by number.
struct NumberedKey {
    int32_t number;
    int32_t code;
};
constexpr auto numbered_keys = std::to_array<NumberedKey>({
    {1, key_home},
    {2, key_insert},
    {3, key_delete},
    {4, key_end},
    {5, key_page_up},
    {6, key_page_down},
    {7, key_home},
    {8, key_end},
    {11, key_f1},
    {12, key_f2},
    {13, key_f3},
    {14, key_f4},
    {15, key_f5},
    {17, key_f6},
    {18, key_f7},
    {19, key_f8},
    {20, key_f9},
    {21, key_f10},
    {23, key_f11},
    {24, key_f12},
});

// "Escape [ letter" and "Escape O letter" keys, by their last byte.
struct LetterKey {
    char letter;
    int32_t code;
};
constexpr auto letter_keys = std::to_array<LetterKey>({
    {'A', key_up},
    {'B', key_down},
    {'C', key_right},
    {'D', key_left},
    {'H', key_home},
    {'F', key_end},
    {'P', key_f1},
    {'Q', key_f2},
    {'R', key_f3},
    {'S', key_f4},
});

// "Escape [ [ letter": F1-F5 of the text console.
constexpr auto console_function_keys = std::to_array<LetterKey>({
    {'A', key_f1},
    {'B', key_f2},
    {'C', key_f3},
    {'D', key_f4},
    {'E', key_f5},
});

struct Held {
    bool shift = false, ctrl = false, alt = false;
};

// The modifier parameter of a sequence: 1 + Shift 1 + Alt 2 + Ctrl 4.
Held held_from_parameter(int32_t parameter) {
    const int32_t bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

void press_and_release(TerminalKeys& keys, int32_t code, Held held) {
    auto& events = keys.events;
    if (held.shift) events.push_back({key_left_shift, true});
    if (held.ctrl) events.push_back({key_left_ctrl, true});
    if (held.alt) events.push_back({key_left_alt, true});
    events.push_back({code, true});
    events.push_back({code, false});
    if (held.alt) events.push_back({key_left_alt, false});
    if (held.ctrl) events.push_back({key_left_ctrl, false});
    if (held.shift) events.push_back({key_left_shift, false});
}

template <size_t count>
int32_t letter_code(const std::array<LetterKey, count>& table, char letter) {
    for (const LetterKey& key : table) {
        if (key.letter == letter) return key.code;
    }
    return 0;
}

int32_t numbered_code(int32_t number) {
    for (const NumberedKey& key : numbered_keys) {
        if (key.number == number) return key.code;
    }
    return 0;
}

// A byte that is a key by itself (not Escape, Break, Ctrl+Z or part of a UTF-8 sequence), with
// Alt held when `alt`; false when the byte is no such key.
bool single_byte_key(TerminalKeys& keys, unsigned char byte, bool alt) {
    if (byte >= 0x20 && byte < 0x7F) {
        press_and_release(keys, byte, {false, false, alt});
        return true;
    }
    if (byte == 0x7F) {  // the other byte terminals send for Backspace
        press_and_release(keys, 8, {false, false, alt});
        return true;
    }
    if (byte >= 0x20) return false;
    const ControlByte& control = control_bytes[byte];
    if (control.action == ControlAction::key) {
        press_and_release(keys, control.code, {false, false, alt});
        return true;
    }
    if (control.action == ControlAction::with_ctrl) {
        press_and_release(keys, control.code, {false, true, alt});
        return true;
    }
    return false;
}

constexpr size_t incomplete = 0;

// Escape, when what follows it cannot (or not yet) be told apart from a lone Escape.
size_t lone_escape(TerminalKeys& keys, bool waited) {
    if (!waited) return incomplete;
    press_and_release(keys, 27, {});
    return 1;
}

// What follows a sequence's introducer: up to two numbers separated by ';', then a final byte.
struct SequenceTail {
    enum class Kind { complete, incomplete, broken } kind = Kind::incomplete;
    std::array<int32_t, 2> parameters{0, 0};
    size_t separators = 0;  // the ';' seen
    unsigned char final_byte = 0;
    size_t length = 0;  // from the Escape, with the final byte
};

// Reads the tail that starts at bytes[start]. A control sequence may carry other parameter and
// intermediate bytes, which no key sends here and which are passed over; any other byte that is
// not a final one means the Escape stood alone (`broken`).
SequenceTail read_sequence_tail(std::string_view bytes, size_t start, bool other_bytes_pass) {
    SequenceTail tail;
    for (size_t n = start; n < bytes.size(); ++n) {
        const auto byte = static_cast<unsigned char>(bytes[n]);
        if (byte >= '0' && byte <= '9') {
            int32_t* number = tail.separators < tail.parameters.size()
                                  ? &tail.parameters[tail.separators]
                                  : nullptr;
            if (number != nullptr && *number < 10000) *number = *number * 10 + (byte - '0');
        } else if (byte == ';') {
            ++tail.separators;
        } else if (other_bytes_pass && byte >= 0x20 && byte <= 0x3F) {
            // part of a sequence no key sends here
        } else if (byte >= 0x40 && byte <= 0x7E) {
            tail.kind = SequenceTail::Kind::complete;
            tail.final_byte = byte;
            tail.length = n + 1;
            return tail;
        } else {
            tail.kind = SequenceTail::Kind::broken;
            return tail;
        }
    }
    return tail;
}

// A tail that did not end in a final byte: the Escape stands alone, now or once the wait for
// the rest is over.
size_t unfinished_sequence(TerminalKeys& keys, const SequenceTail& tail, bool waited) {
    if (tail.kind == SequenceTail::Kind::broken) {
        press_and_release(keys, 27, {});
        return 1;
    }
    return lone_escape(keys, waited);
}

// "Escape [ ...": parameters, then a final byte. `bytes` starts at the Escape.
size_t control_sequence(TerminalKeys& keys, std::string_view bytes, bool waited) {
    if (bytes.size() < 3) return lone_escape(keys, waited);
    if (bytes[2] == '[') {
        if (bytes.size() < 4) return lone_escape(keys, waited);
        const int32_t code = letter_code(console_function_keys, bytes[3]);
        if (code != 0) press_and_release(keys, code, {});
        return 4;
    }
    const SequenceTail tail = read_sequence_tail(bytes, 2, true);
    if (tail.kind != SequenceTail::Kind::complete) return unfinished_sequence(keys, tail, waited);
    const Held held = held_from_parameter(tail.parameters[1]);
    int32_t code = 0;
    if (tail.final_byte == '~') {
        code = numbered_code(tail.parameters[0]);
    } else if (tail.final_byte == 'Z') {
        press_and_release(keys, 9, {true, false, false});  // Shift+Tab
    } else {
        code = letter_code(letter_keys, static_cast<char>(tail.final_byte));
    }
    if (code != 0) press_and_release(keys, code, held);
    return tail.length;
}

// "Escape O ...": an optional modifier, then a final byte. Terminals send the modifier alone
// ("Escape O 5 P", Ctrl+F1) or after a 1 ("Escape O 1 ; 5 P"). `bytes` starts at the Escape.
size_t single_shift_sequence(TerminalKeys& keys, std::string_view bytes, bool waited) {
    const SequenceTail tail = read_sequence_tail(bytes, 2, false);
    if (tail.kind != SequenceTail::Kind::complete) return unfinished_sequence(keys, tail, waited);
    const int32_t modifier = tail.separators > 0 ? tail.parameters[1] : tail.parameters[0];
    const int32_t code = letter_code(letter_keys, static_cast<char>(tail.final_byte));
    if (code != 0) press_and_release(keys, code, held_from_parameter(modifier));
    return tail.length;
}

// The content of a terminal's string, from just after its introducer (or where the previous read
// left it): dropped up to and with its terminator, or up to the byte that ends it early. Returns
// the bytes dropped; keys.inside_string stays set while the string has not ended.
size_t string_content(TerminalKeys& keys, std::string_view bytes, bool waited) {
    for (size_t n = 0; n < bytes.size(); ++n) {
        const auto byte = static_cast<unsigned char>(bytes[n]);
        if (byte == bell) {
            keys.inside_string = false;
            return n + 1;
        }
        if (byte == escape) {
            if (n + 1 == bytes.size() && !waited) return n;  // perhaps ST, still arriving
            keys.inside_string = false;
            const bool terminator = n + 1 < bytes.size() && bytes[n + 1] == string_terminator_final;
            return terminator ? n + 2 : n;
        }
        if (byte < 0x20 || byte == 0x7F) {
            keys.inside_string = false;
            return n;
        }
    }
    return bytes.size();
}

size_t escape_sequence(TerminalKeys& keys, std::string_view bytes, bool waited) {
    if (bytes.size() < 2) return lone_escape(keys, waited);
    const auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') return control_sequence(keys, bytes, waited);
    if (next == 'O') return single_shift_sequence(keys, bytes, waited);
    if (string_introducers.find(static_cast<char>(next)) != std::string_view::npos) {
        if (bytes.size() > 2) {
            keys.inside_string = true;
            return 2;
        }
        // Nothing follows yet: a terminal sends its string at once, a player's Alt key alone.
        if (!waited) return incomplete;
    }
    // Escape and a key: that key with Alt, as terminals send Alt.
    if (single_byte_key(keys, next, true)) return 2;
    press_and_release(keys, 27, {});
    return 1;
}

// A UTF-8 sequence: the code page 437 character showing it, if there is one.
size_t utf8_character(TerminalKeys& keys, std::string_view bytes, bool waited) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    size_t length = 0;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
    } else {
        return 1;  // not the start of a character
    }
    for (size_t n = 1; n < length; ++n) {
        if (n >= bytes.size()) return waited ? 1 : incomplete;
        const auto byte = static_cast<unsigned char>(bytes[n]);
        if ((byte & 0xC0) != 0x80) return 1;
        code_point = (code_point << 6) | (byte & 0x3Fu);
    }
    const int32_t character = cp437_of_unicode(code_point);
    // Only the upper half: the pictures of codes 1-31 would arrive as control characters.
    if (character >= 0x80) press_and_release(keys, character, {});
    return length;
}

size_t decode_one(TerminalKeys& keys, std::string_view bytes, bool waited) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte >= 0x80) return utf8_character(keys, bytes, waited);
    if (byte < 0x20) {
        const ControlByte& control = control_bytes[byte];
        if (control.action == ControlAction::escape) return escape_sequence(keys, bytes, waited);
        if (control.action == ControlAction::break_key) {
            press_and_release(keys, key_break, {});
            return 1;
        }
        if (control.action == ControlAction::suspend) {
            keys.suspend = true;
            return 1;
        }
    }
    single_byte_key(keys, byte, false);
    return 1;
}

}  // namespace

TerminalKeys decode_terminal_keys(std::string_view bytes, bool waited, bool inside_string) {
    TerminalKeys keys;
    keys.inside_string = inside_string;
    while (keys.consumed < bytes.size() && !keys.suspend) {
        const std::string_view rest = bytes.substr(keys.consumed);
        if (keys.inside_string) {
            keys.consumed += string_content(keys, rest, waited);
            // Still inside: every byte is dropped, or an Escape at the end may yet become ST.
            if (keys.inside_string) break;
            continue;
        }
        const size_t used = decode_one(keys, rest, waited);
        if (used == incomplete) break;
        keys.consumed += used;
    }
    return keys;
}
