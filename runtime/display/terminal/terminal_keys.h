// Keys from a terminal: the bytes a terminal sends in raw mode, decoded into the runtime's key
// codes (key_intake.h) as the window would report the same keys. A terminal reports no
// releases, so every press is followed at once by its release; a key the terminal sends with
// Ctrl, Alt or Shift is wrapped in the press and release of that modifier, so the intake sees it
// held as it would from the window.
//
// Escape starts the terminal's sequences for arrows, editing and function keys, and is a key of
// its own too. An Escape not yet followed by the rest of a sequence is left undecoded until the
// caller has waited escape_wait_ms without more input; after that it is the Escape key.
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
};

// Decodes the keys at the start of `bytes`. `waited` says that escape_wait_ms have passed since
// the last byte arrived: an unfinished sequence is then taken as the keys its bytes are alone.
// Unknown sequences are consumed without a key. Ctrl+C gives Break.
TerminalKeys decode_terminal_keys(std::string_view bytes, bool waited);
