/*
 * Turns text frames into terminal escape sequences and writes them. look_of and terminal_picture
 * turn each cell's character and attribute into a CellLook, and the text cursor into a terminal
 * cursor style. terminal_output compares that picture with the TerminalShown record of what the
 * terminal holds and where its cursor stands. It emits a full clear and redraw when that record is
 * unknown or the sizes changed, and otherwise only the changed cells. A terminal smaller than the
 * page gets a one-line request for more room instead. present_to_terminal ties these together for
 * each frame and marks the record unknown when a write fails, so the next call redraws everything.
 */
#include "runtime/display/terminal_presenter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/display/frames.h"
#include "runtime/display/private/frame_exchange.h"

namespace {

// Code page 437 in Unicode, by character code: the glyphs of the built-in fonts as characters.
// Codes 1-31 and 127 are the font's pictures, not control characters; code 0 is a blank glyph,
// shown as a space; code 255 is the blank of the no-break space.
constexpr auto cp437_unicode = std::to_array<char32_t>({
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
});
// unicode_of_cp437 indexes this table with a uint8_t, so 256 entries make every possible index
// valid.
static_assert(cp437_unicode.size() == 256, "one character for every code");

// The page's colour numbers in the order of the standard terminal colours: the page counts blue
// as 1 and red as 4, the terminal the other way round.
constexpr auto standard_colour_of = std::to_array<uint8_t>({0, 4, 2, 6, 1, 5, 3, 7});

// Drops the top byte: 0xFF336699 gives 0x336699.
constexpr uint32_t rgb_of(uint32_t argb) { return argb & 0x00FFFFFFu; }

void append_number(std::string& bytes, int32_t number) { bytes += std::to_string(number); }

// Cursor position, 1-based as the terminal counts.
void append_move(std::string& bytes, int32_t column, int32_t row) {
    // Column 0, row 2 gives "\x1b[3;1H".
    bytes += "\x1b[";
    append_number(bytes, row + 1);
    bytes += ';';
    append_number(bytes, column + 1);
    bytes += 'H';
}

// Writes the three channels in decimal, red first: 0x336699 gives "51;102;153".
void append_rgb(std::string& bytes, uint32_t rgb) {
    append_number(bytes, static_cast<int32_t>((rgb >> 16) & 0xFF));
    bytes += ';';
    append_number(bytes, static_cast<int32_t>((rgb >> 8) & 0xFF));
    bytes += ';';
    append_number(bytes, static_cast<int32_t>(rgb & 0xFF));
}

// Compares colours only, not the character, so a run of differently lettered cells in one colour
// needs a single colour sequence.
bool same_colours(const CellLook& a, const CellLook& b) {
    return a.foreground == b.foreground && a.background == b.background &&
           a.foreground_rgb == b.foreground_rgb && a.background_rgb == b.background_rgb;
}

// Writes one cell where the terminal's cursor is asked to be, moving it only when it is not
// there already.
void append_cell(std::string& bytes, TerminalShown& shown, const CellLook& look, int32_t column,
                 int32_t row, ColourDepth depth) {
    // An at_column of -1 never equals a real column, so an unknown cursor position always forces
    // an explicit move.
    if (shown.at_column != column || shown.at_row != row) append_move(bytes, column, row);
    // colours_known is false after a clear, whose "0m" resets the terminal's colours, so the first
    // cell drawn after it always sets its colours.
    if (!shown.colours_known || !same_colours(shown.colours, look)) {
        bytes += colour_sequence(look, depth);
        shown.colours = look;
        shown.colours_known = true;
    }
    append_utf8(bytes, unicode_of_cp437(look.character));
    // Wrapping is off: in the terminal's last column the cursor stays where it is.
    shown.at_column = column + 1 < shown.size.columns ? column + 1 : -1;
    shown.at_row = shown.at_column < 0 ? -1 : row;
}

void append_clear(std::string& bytes, TerminalShown& shown) {
    // Resets colours, hides the cursor, homes it and erases the screen; the record is reset to
    // match that state.
    bytes += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    shown.colours_known = false;
    shown.cursor = TerminalCursor{};
    shown.at_column = 0;
    shown.at_row = 0;
}

}  // namespace

// The uint8_t argument keeps the index inside the 256-entry table.
char32_t unicode_of_cp437(uint8_t character) { return cp437_unicode[character]; }

// Returns the code page index of a Unicode character, or -1 when the page has none, for example
// 0xA0 gives 255.
int32_t cp437_of_unicode(char32_t code_point) {
    // The space is in the table at both 0 and 32, and a search would find 0 first.
    if (code_point == 0x20) return 0x20;  // code 0 shows a space as well; the space is 32
    const auto found = std::find(cp437_unicode.begin(), cp437_unicode.end(), code_point);
    if (found == cp437_unicode.end()) return -1;
    return static_cast<int32_t>(found - cp437_unicode.begin());
}

// Encodes by range: 0x41 is one byte, 0xE9 two (C3 A9), and 0x263A three (E2 98 BA).
void append_utf8(std::string& bytes, char32_t code_point) {
    const auto put = [&bytes](uint32_t byte) { bytes += static_cast<char>(byte); };
    const uint32_t c = code_point;
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// Only the exact texts "truecolor" and "24bit" choose 24-bit colour; null or any other text gives
// the 16 standard colours.
ColourDepth colour_depth_announced(const char* colorterm) {
    if (colorterm == nullptr) return ColourDepth::standard_16;
    const std::string_view announced = colorterm;
    if (announced == "truecolor" || announced == "24bit") return ColourDepth::exact_24_bit;
    return ColourDepth::standard_16;
}

CellLook look_of(TextCell cell, int32_t blink_phase, const std::array<uint32_t, 16>& palette) {
    CellLook look;
    look.character = cell.character;
    // The attribute's high four bits pick the background and the low four the foreground, so 0x1E
    // gives background 1 and foreground 14.
    look.background = static_cast<uint8_t>((cell.attribute & attribute_background_mask) >> 4);
    look.foreground = static_cast<uint8_t>(cell.attribute & attribute_foreground_mask);
    // A blinking character is drawn in its background colour while the phase is 1, as in the
    // window. It stays in the cell, so a screen reader still reads it.
    if ((cell.attribute & attribute_blink_bit) != 0 && blink_phase == 1) {
        look.foreground = look.background;
    }
    look.foreground_rgb = rgb_of(palette[look.foreground]);
    look.background_rgb = rgb_of(palette[look.background]);
    return look;
}

// In 16-colour mode, foreground 14 maps through standard_colour_of[6] = 3 and, being 8 or more,
// becomes 93. Background 1 becomes 44, giving "\x1b[93;44m". A background of 8 or more loses its
// bright bit.
std::string colour_sequence(const CellLook& look, ColourDepth depth) {
    std::string bytes = "\x1b[";
    if (depth == ColourDepth::exact_24_bit) {
        bytes += "38;2;";
        append_rgb(bytes, look.foreground_rgb);
        bytes += ";48;2;";
        append_rgb(bytes, look.background_rgb);
    } else {
        const int32_t foreground = standard_colour_of[look.foreground & 7];
        append_number(bytes, (look.foreground >= 8 ? 90 : 30) + foreground);
        bytes += ';';
        append_number(bytes, 40 + standard_colour_of[look.background & 7]);
    }
    bytes += 'm';
    return bytes;
}

int32_t cursor_style(CursorLines lines, int32_t cell_height) {
    if (cursor_lines_empty(lines)) return 0;
    constexpr int32_t blinking_block = 1;
    constexpr int32_t blinking_underline = 3;
    const int32_t covered = lines.last_row - lines.first_row + 1;
    return covered * 2 >= cell_height ? blinking_block : blinking_underline;
}

TerminalPicture terminal_picture(const FrameText& text) {
    TerminalPicture picture;
    picture.columns = text.columns;
    picture.rows = text.rows;
    // Multiplied as size_t so large dimensions cannot overflow int before the resize.
    const size_t count = static_cast<size_t>(text.columns) * static_cast<size_t>(text.rows);
    picture.looks.resize(count);
    for (size_t n = 0; n < count; ++n) {
        picture.looks[n] = look_of(text.cells[n], text.blink_phase, text.palette);
    }
    const int32_t style = cursor_style(text.cursor_lines, text.cell_height);
    const bool inside = text.cursor_column >= 0 && text.cursor_column < text.columns &&
                        text.cursor_row >= 0 && text.cursor_row < text.rows;
    // A hidden, empty or off-page cursor leaves picture.cursor as default-constructed.
    if (text.cursor_visible && style != 0 && inside) {
        picture.cursor = TerminalCursor{true, text.cursor_column, text.cursor_row, style};
    }
    return picture;
}

// Cut to the terminal's width because wrapping is off: in a 40-column terminal only the first 40
// characters of the message are written.
std::string size_line(platform::TerminalSize size, int32_t columns, int32_t rows) {
    std::string line = "Please make this terminal at least " + std::to_string(columns) + "x" +
                       std::to_string(rows) + "; it is " + std::to_string(size.columns) + "x" +
                       std::to_string(size.rows) + ".";
    if (size.columns >= 0 && line.size() > static_cast<size_t>(size.columns)) {
        line.resize(static_cast<size_t>(size.columns));
    }
    return line;
}

// Returns the bytes to write and updates `shown` as though they had already been written, so the
// caller must write them all or mark `shown` unknown.
std::string terminal_output(TerminalShown& shown, const TerminalPicture& wanted,
                            platform::TerminalSize size, ColourDepth depth) {
    std::string bytes;
    // A picture with no cells produces no output and leaves `shown` untouched.
    if (wanted.columns <= 0 || wanted.rows <= 0) return bytes;
    const bool size_changed =
        shown.size.columns != size.columns || shown.size.rows != size.rows;

    if (size.columns < wanted.columns || size.rows < wanted.rows) {
        // The request is written once per terminal size; further calls at the same too-small size
        // return nothing.
        if (shown.size_line && !size_changed) return bytes;
        shown.size = size;
        append_clear(bytes, shown);
        bytes += size_line(size, wanted.columns, wanted.rows);
        shown.size_line = true;
        shown.known = false;  // the page comes back in full once the terminal is large enough
        // After the message text the cursor's column is not tracked, so the next cell drawn moves
        // explicitly.
        shown.at_column = -1;
        return bytes;
    }

    // A full redraw is needed after a forced redraw, after the size request, or when the terminal
    // or page size changed; otherwise the stored looks still describe the screen and a
    // cell-by-cell diff is enough.
    const bool full = !shown.known || shown.size_line || size_changed ||
                      shown.columns != wanted.columns || shown.rows != wanted.rows;
    if (full) {
        shown.size = size;
        append_clear(bytes, shown);
        shown.size_line = false;
        shown.columns = wanted.columns;
        shown.rows = wanted.rows;
        // Copied before drawing so that later diffs compare against exactly what this pass wrote.
        shown.looks = wanted.looks;
        for (int32_t row = 0; row < wanted.rows; ++row) {
            for (int32_t column = 0; column < wanted.columns; ++column) {
                append_cell(bytes, shown,
                            wanted.looks[static_cast<size_t>(row * wanted.columns + column)],
                            column, row, depth);
            }
        }
        shown.known = true;
    } else {
        for (int32_t row = 0; row < wanted.rows; ++row) {
            for (int32_t column = 0; column < wanted.columns; ++column) {
                const size_t index = static_cast<size_t>(row * wanted.columns + column);
                // Unchanged cells are skipped; the next changed cell then costs a move, since the
                // tracked position no longer follows.
                if (shown.looks[index] == wanted.looks[index]) continue;
                append_cell(bytes, shown, wanted.looks[index], column, row, depth);
                shown.looks[index] = wanted.looks[index];
            }
        }
    }

    const TerminalCursor& cursor = wanted.cursor;
    if (cursor.shown) {
        // The shape sequence is sent only when the cursor becomes visible or its style changes.
        if (!shown.cursor.shown || shown.cursor.style != cursor.style) {
            bytes += "\x1b[";
            append_number(bytes, cursor.style);
            bytes += " q";
        }
        // Writing cells moves the terminal's cursor: put it back in its cell.
        if (shown.at_column != cursor.column || shown.at_row != cursor.row) {
            append_move(bytes, cursor.column, cursor.row);
            shown.at_column = cursor.column;
            shown.at_row = cursor.row;
        }
        // The cursor is made visible only after it has been moved into its cell.
        if (!shown.cursor.shown) bytes += "\x1b[?25h";
    } else if (shown.cursor.shown) {
        bytes += "\x1b[?25l";
    }
    // Recorded even when hidden, so a later visible cursor is compared against this state.
    shown.cursor = cursor;
    return bytes;
}

void present_to_terminal(TerminalPresenter& presenter, bool redraw) {
    // Clearing `known` makes the next terminal_output do a full clear and redraw.
    if (redraw) presenter.shown.known = false;
    const FrameChoice choice = take_frame_for_display();
    // The picture is rebuilt only for a new frame, or when none has been built yet (zero columns).
    // An old frame re-taken otherwise keeps the stored picture.
    if (choice.slot >= 0 && (choice.is_new || presenter.picture.columns == 0)) {
        const FrameText& text = frame_exchange().slots[static_cast<size_t>(choice.slot)].text;
        // A slot with no columns leaves the previous picture in place.
        if (text.columns > 0) presenter.picture = terminal_picture(text);
    }
    // Nothing is written until a first picture exists.
    if (presenter.picture.columns == 0) return;
    const std::string bytes = terminal_output(presenter.shown, presenter.picture,
                                              platform::terminal_size(), presenter.depth);
    // A terminal given back meanwhile (a message box) shows something else: draw it all again.
    if (!bytes.empty() && !platform::write_terminal(bytes)) presenter.shown.known = false;
}
