// The terminal presenter: the second presenter of the display frames, for play in a terminal.
// Where the window shows a frame's pixels, this writes the frame's text: each code page 437
// character as its Unicode character in UTF-8, its colours as SGR sequences (exact palette colours
// when the terminal announces 24-bit colour, the 16 standard colours otherwise, none at all when
// the player asks for none), blinking cells in the frame's blink phase, and the cursor in its cell
// with its shape by the cursor-style sequence.
//
// Pipeline: frame slot (take_presentation, as every presenter takes it) -> TerminalPicture (how
// every cell looks) -> terminal_output (the bytes for the cells that differ from what the
// terminal shows) -> platform::write_terminal. The decisions are pure functions over these small
// records; present_to_terminal is the thin effect around them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display/code_page.h"
#include "runtime/display/presenting.h"
#include "runtime/display/render.h"
#include "runtime/platform/terminal.h"
#include "runtime/text/screen.h"

void append_utf8(std::string& bytes, char32_t code_point);

enum class ColourDepth { standard_16, exact_24_bit, no_colour };
// No colour at all when NO_COLOR is set to anything but the empty string; otherwise 24-bit colour
// when the terminal announces it in COLORTERM ("truecolor" or "24bit"); nullptr (not set) or
// anything else gives the 16 standard colours.
ColourDepth colour_depth_announced(const char* colorterm, const char* no_color = nullptr);

// How one cell looks: what is compared to decide whether a cell is written again.
struct CellLook {
    uint8_t character = ' ';
    uint8_t foreground = 7;  // colour index 0-15, the background's while a blinking cell is off
    uint8_t background = 0;  // colour index 0-7
    uint32_t foreground_rgb = 0;  // 0x00RRGGBB from the frame's palette
    uint32_t background_rgb = 0;
    bool operator==(const CellLook&) const = default;
};
CellLook look_of(TextCell cell, int32_t blink_phase, const std::array<uint32_t, 16>& palette);

// The SGR sequence that selects a look's colours. Without colour it selects the terminal's own
// colours, reversed when the look has a background other than black.
std::string colour_sequence(const CellLook& look, ColourDepth depth);

// The cursor-style number for the page cursor's lines: a blinking block when they cover at least
// half the cell, else a blinking underline; 0 when no line is drawn (the cursor stays hidden).
// Blinking, since the page's cursor blinks too.
int32_t cursor_style(CursorLines lines, int32_t cell_height);

struct TerminalCursor {
    bool shown = false;
    int32_t column = 0;  // 0-based
    int32_t row = 0;
    int32_t style = 0;  // cursor-style number
    bool operator==(const TerminalCursor&) const = default;
};

// A frame as the terminal is to show it.
struct TerminalPicture {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<CellLook> looks;  // row by row
    TerminalCursor cursor;
};
struct FrameText;
TerminalPicture terminal_picture(const FrameText& text);

// The picture in the terminal's own colours: a cell whose background is not the page's most
// common one (what the page sets apart) is reversed, a cell whose text has its background's
// colour (nothing to read in the window either, as a blinking cell in its off phase) is blank,
// every other cell plain. The looks come out as white on black and black on white.
TerminalPicture picture_without_colour(const TerminalPicture& picture);

// The size to draw for. A terminal that does not know its size reports 0 for it (a serial line,
// "stty rows 0 cols 0"); such a dimension is taken from `assumed`.
platform::TerminalSize usable_terminal_size(platform::TerminalSize reported,
                                            platform::TerminalSize assumed);
// What to assume for a terminal of unknown size: the LINES and COLUMNS of the environment where
// they are whole numbers from 1 to 9999, the page's own 80x25 otherwise.
inline constexpr platform::TerminalSize page_terminal_size{80, 25};
platform::TerminalSize assumed_terminal_size(const char* lines, const char* columns);

// What the terminal shows, as the presenter last wrote it.
struct TerminalShown {
    bool known = false;      // false: the next output clears the screen and draws every cell
    bool size_line = false;  // the line asking for a larger terminal stands
    platform::TerminalSize size{};  // the terminal size the screen was drawn for
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<CellLook> looks;
    TerminalCursor cursor;
    bool colours_known = false;  // the SGR colours in force are `colours`
    CellLook colours;
    int32_t at_column = -1;  // where the terminal's cursor stands after the output; -1 unknown
    int32_t at_row = -1;
};

// The one line shown instead of the page when the terminal is smaller than it, cut to the
// terminal's width.
std::string size_line(platform::TerminalSize size, int32_t columns, int32_t rows);

// The bytes that make the terminal show `wanted`, and `shown` updated to match: only the cells
// that look different, a full redraw when the screen is not known or its size changed, the size
// line instead when the terminal is too small, then the cursor. Empty when nothing differs.
// Without colour the picture is shown as picture_without_colour makes it.
std::string terminal_output(TerminalShown& shown, const TerminalPicture& wanted,
                            platform::TerminalSize size, ColourDepth depth);

struct TerminalPresenter {
    TerminalShown shown;
    ShownFrame shown_frame;  // the frame `picture` was made from
    TerminalPicture picture;
    ColourDepth depth = ColourDepth::standard_16;
    platform::TerminalSize assumed_size = page_terminal_size;  // for a terminal that reports none
};

// One presentation pass on the terminal's thread: takes the newest frame (take_presentation: a
// paused program's picture stands), and writes what differs from what the terminal shows; `redraw` draws everything again. Nothing
// is written while nothing changed.
void present_to_terminal(TerminalPresenter& presenter, bool redraw);
