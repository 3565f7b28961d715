// Keys from a terminal: the bytes a terminal sends in raw mode, decoded into the runtime's key
// codes (core/key_codes.h) as the window would report the same keys. A terminal reports no
// releases, so every press is followed at once by its release; a key the terminal sends with
// Ctrl, Alt or Shift is wrapped in the press and release of that modifier, so the intake sees it
// held as it would from the window.
//
// Escape starts the terminal's sequences for arrows, editing and function keys, and is a key of
// its own too. An Escape not yet followed by the rest of a sequence is left undecoded until the
// caller has waited escape_wait_ms without more input; after that it is the Escape key.
//
// Escape also starts the strings a terminal sends of its own accord (replies to queries about
// its colours or abilities: OSC "Escape ]", DCS "Escape P", APC "Escape _", PM "Escape ^", SOS
// "Escape X"). They are not keys: their bytes are dropped as they come, however long the string
// and however many reads it spans, up to its terminator (BEL, or ST "Escape \"). Since no
// reply holds a control byte, any other control byte (Enter, Ctrl+C ...) or an Escape that is not
// ST ends the string early and is decoded as itself, so a player is never left typing into one.
// An introducer followed by nothing within the wait is the Alt key a player pressed with ], P
// and the like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int32_t escape_wait_ms = 50;

struct TerminalKeyEvent {
    int32_t code = 0;   // a runtime key code
    bool down = false;  // press or release
    bool operator==(const TerminalKeyEvent&) const = default;
};

struct TerminalKeys {
    std::vector<TerminalKeyEvent> events;
    size_t consumed = 0;   // bytes decoded; the rest begins a sequence that is still arriving
    bool suspend = false;  // Ctrl+Z came: decoding stopped right after it
    bool inside_string = false;  // the bytes consumed end inside a terminal's string
};

// Decodes the keys at the start of `bytes`. `waited` says that escape_wait_ms have passed since
// the last byte arrived: an unfinished sequence is then taken as the keys its bytes are alone.
// Unknown sequences are consumed without a key. Ctrl+C gives Break. `inside_string` carries the
// previous call's answer: the bytes continue a terminal's string that has not ended yet.
TerminalKeys decode_terminal_keys(std::string_view bytes, bool waited,
                                  bool inside_string = false);
