/*
 * Turns the display frames' text into the bytes that make a terminal show them.
 * present_to_terminal takes the newest frame, terminal_picture turns each cell into a CellLook
 * (look_of) and the cursor into a TerminalCursor (cursor_style), and terminal_output compares that
 * picture with TerminalShown. It then writes the size line, a clear and full draw, or only the
 * differing cells, and after them the cursor. TerminalShown is carried from pass to pass:
 * at_column and at_row let append_cell skip cursor moves, and colours lets it skip SGR sequences
 * that are already in force. A failed write marks the screen unknown, so the next pass draws
 * everything.
 */
#include "runtime/display/terminal/terminal_presenter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "runtime/display/presenting.h"

namespace {



// The page's colour numbers in the order of the standard terminal colours: the page counts blue
// as 1 and red as 4, the terminal the other way round.
constexpr auto standard_colour_of = std::to_array<uint8_t>({0, 4, 2, 6, 1, 5, 3, 7});

// The top byte of a palette entry is dropped, so only the red, green and blue bytes are compared
// and written.
constexpr uint32_t rgb_of(uint32_t argb) { return argb & 0x00FFFFFFu; }

void append_number(std::string& bytes, int32_t number) { bytes += std::to_string(number); }

// Cursor position, 1-based as the terminal counts.
void append_move(std::string& bytes, int32_t column, int32_t row) {
    // Column 0, row 0 becomes "\x1b[1;1H".
    bytes += "\x1b[";
    append_number(bytes, row + 1);
    bytes += ';';
    append_number(bytes, column + 1);
    bytes += 'H';
}

// Writes the three channels as decimal numbers: 0x00FF8000 gives "255;128;0".
void append_rgb(std::string& bytes, uint32_t rgb) {
    append_number(bytes, static_cast<int32_t>((rgb >> 16) & 0xFF));
    bytes += ';';
    append_number(bytes, static_cast<int32_t>((rgb >> 8) & 0xFF));
    bytes += ';';
    append_number(bytes, static_cast<int32_t>(rgb & 0xFF));
}

bool same_colours(const CellLook& a, const CellLook& b) {
    return a.foreground == b.foreground && a.background == b.background &&
           a.foreground_rgb == b.foreground_rgb && a.background_rgb == b.background_rgb;
}

// Writes one cell where the terminal's cursor is asked to be, moving it only when it is not
// there already.
void append_cell(std::string& bytes, TerminalShown& shown, const CellLook& look, int32_t column,
                 int32_t row, ColourDepth depth) {
    // An unknown position (-1) never equals a column, so it always forces a move.
    if (shown.at_column != column || shown.at_row != row) append_move(bytes, column, row);
    // Only a change of colours writes an SGR sequence, so a run of cells in the same colours costs
    // one sequence.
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
    // Resets attributes, hides the cursor, homes it and erases the screen. The state below is set
    // to match: colours unknown, no cursor shown, position 0,0.
    bytes += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    shown.colours_known = false;
    shown.cursor = TerminalCursor{};
    shown.at_column = 0;
    shown.at_row = 0;
}

}  // namespace

// Encodes in 1 to 4 bytes by the size of the code point: U+2591 gives E2 96 91.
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

ColourDepth colour_depth_announced(const char* colorterm, const char* no_color) {
    // NO_COLOR is checked first, so it wins over any COLORTERM.
    if (no_color != nullptr && no_color[0] != '\0') return ColourDepth::no_colour;
    if (colorterm == nullptr) return ColourDepth::standard_16;
    const std::string_view announced = colorterm;
    if (announced == "truecolor" || announced == "24bit") return ColourDepth::exact_24_bit;
    return ColourDepth::standard_16;
}

CellLook look_of(TextCell cell, int32_t blink_phase, const std::array<uint32_t, 16>& palette) {
    CellLook look;
    look.character = cell.character;
    // The background index comes from the attribute's bits above the low four, the foreground from
    // the low bits.
    look.background = static_cast<uint8_t>((cell.attribute & attribute_background_mask) >> 4);
    look.foreground = static_cast<uint8_t>(cell.attribute & attribute_foreground_mask);
    // A blinking character is drawn in its background colour while the phase is 1, as in the
    // window. It stays in the cell, so a screen reader still reads it.
    if ((cell.attribute & attribute_blink_bit) != 0 && blink_phase == 1) {
        look.foreground = look.background;
    }
    // The exact colours come from the frame's own palette, so they follow palette changes; only
    // the 24-bit output uses them.
    look.foreground_rgb = rgb_of(palette[look.foreground]);
    look.background_rgb = rgb_of(palette[look.background]);
    return look;
}

std::string colour_sequence(const CellLook& look, ColourDepth depth) {
    // Without colour a look keeps only whether it is reversed: background 0 is plain, any other
    // background is reverse video.
    if (depth == ColourDepth::no_colour) return look.background != 0 ? "\x1b[0;7m" : "\x1b[0m";
    std::string bytes = "\x1b[";
    if (depth == ColourDepth::exact_24_bit) {
        bytes += "38;2;";
        append_rgb(bytes, look.foreground_rgb);
        bytes += ";48;2;";
        append_rgb(bytes, look.background_rgb);
    } else {
        // Foregrounds 8 to 15 use the bright codes 90 to 97. Foreground 12 on background 1 maps 4
        // to 1 and 1 to 4, giving "\x1b[91;44m".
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
    // The product is taken in size_t, and each of the cells is looked up in order, row by row.
    const size_t count = static_cast<size_t>(text.columns) * static_cast<size_t>(text.rows);
    picture.looks.resize(count);
    for (size_t n = 0; n < count; ++n) {
        picture.looks[n] =
            look_of(text.cells[n], text.blink_and_cursor.blink_phase, text.palette);
    }
    const BlinkAndCursor& cursor = text.blink_and_cursor;
    const int32_t style = cursor_style(cursor.cursor_lines, text.cell_height);
    const bool inside = cursor.cursor_column >= 0 && cursor.cursor_column < text.columns &&
                        cursor.cursor_row >= 0 && cursor.cursor_row < text.rows;
    // The cursor is placed only when it is visible, has lines to draw and lies on the page;
    // otherwise the picture keeps the default hidden cursor.
    if (cursor.cursor_visible && style != 0 && inside) {
        picture.cursor = TerminalCursor{true, cursor.cursor_column, cursor.cursor_row, style};
    }
    return picture;
}

TerminalPicture picture_without_colour(const TerminalPicture& picture) {
    std::array<size_t, 8> background_count{};
    // Counts backgrounds by their low three bits. max_element returns the first of equal counts,
    // so a tie goes to the lowest colour index.
    for (const CellLook& look : picture.looks) ++background_count[look.background & 7];
    const auto page_background = static_cast<uint8_t>(
        std::max_element(background_count.begin(), background_count.end()) -
        background_count.begin());
    TerminalPicture plain = picture;
    for (CellLook& look : plain.looks) {
        // Equal indices also cover a blinking cell in its off phase, since look_of gave it its
        // background as foreground.
        const bool unseen = look.foreground == look.background;
        const bool set_apart = look.background != page_background;
        CellLook mapped;
        mapped.character = unseen ? ' ' : look.character;
        // The rgb fields stay 0 in every mapped look, so only character and the two indices decide
        // whether a cell changed.
        mapped.foreground = set_apart ? 0 : 7;
        mapped.background = set_apart ? 7 : 0;
        look = mapped;
    }
    return plain;
}

platform::TerminalSize usable_terminal_size(platform::TerminalSize reported,
                                            platform::TerminalSize assumed) {
    // Each dimension is replaced on its own: a report of 0x40 with 80x25 assumed gives 80x40.
    if (reported.columns <= 0) reported.columns = assumed.columns;
    if (reported.rows <= 0) reported.rows = assumed.rows;
    return reported;
}

platform::TerminalSize assumed_terminal_size(const char* lines, const char* columns) {
    const auto dimension = [](const char* text, int32_t otherwise) {
        if (text == nullptr) return otherwise;
        const std::string_view digits = text;
        int32_t value = 0;
        const char* const last = digits.data() + digits.size();
        const auto [end, error] = std::from_chars(digits.data(), last, value);
        // The whole text must parse: "80x", " 80" and "+80" fall back, and so do "0" and "10000"
        // by the range check.
        const bool whole = error == std::errc{} && end == last;
        return whole && value >= 1 && value <= 9999 ? value : otherwise;
    };
    return {dimension(columns, page_terminal_size.columns),
            dimension(lines, page_terminal_size.rows)};
}

std::string size_line(platform::TerminalSize size, int32_t columns, int32_t rows) {
    std::string line = "Please make this terminal at least " + std::to_string(columns) + "x" +
                       std::to_string(rows) + "; it is " + std::to_string(size.columns) + "x" +
                       std::to_string(size.rows) + ".";
    // For a 40-column terminal the line is cut to its first 40 characters. A negative width leaves
    // it whole.
    if (size.columns >= 0 && line.size() > static_cast<size_t>(size.columns)) {
        line.resize(static_cast<size_t>(size.columns));
    }
    return line;
}

std::string terminal_output(TerminalShown& shown, const TerminalPicture& picture,
                            platform::TerminalSize size, ColourDepth depth) {
    // The colourless picture is built only for that depth; otherwise an empty one is made and
    // never used.
    const TerminalPicture plain =
        depth == ColourDepth::no_colour ? picture_without_colour(picture) : TerminalPicture{};
    const TerminalPicture& wanted = depth == ColourDepth::no_colour ? plain : picture;
    std::string bytes;
    if (wanted.columns <= 0 || wanted.rows <= 0) return bytes;
    const bool size_changed =
        shown.size.columns != size.columns || shown.size.rows != size.rows;

    if (size.columns < wanted.columns || size.rows < wanted.rows) {
        // While the size line stands and the size has not changed, nothing is written, so a
        // too-small terminal is not redrawn every pass.
        if (shown.size_line && !size_changed) return bytes;
        shown.size = size;
        append_clear(bytes, shown);
        bytes += size_line(size, wanted.columns, wanted.rows);
        shown.size_line = true;
        // Both flags force the full draw at the next pass that fits.
        shown.known = false;  // the page comes back in full once the terminal is large enough
        // The cursor is left after the size line, so its position is set to unknown.
        shown.at_column = -1;
        return bytes;
    }

    // Any change of terminal size, or of the page's own dimensions, redraws everything, because
    // shown.looks holds cells of the old layout.
    const bool full = !shown.known || shown.size_line || size_changed ||
                      shown.columns != wanted.columns || shown.rows != wanted.rows;
    if (full) {
        shown.size = size;
        append_clear(bytes, shown);
        shown.size_line = false;
        shown.columns = wanted.columns;
        shown.rows = wanted.rows;
        // The copy is taken before drawing, and append_cell writes the same looks, so shown.looks
        // matches the screen afterwards.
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
                // Cells equal in character and colours are skipped; an unchanged frame writes no
                // cell bytes.
                if (shown.looks[index] == wanted.looks[index]) continue;
                append_cell(bytes, shown, wanted.looks[index], column, row, depth);
                shown.looks[index] = wanted.looks[index];
            }
        }
    }

    const TerminalCursor& cursor = wanted.cursor;
    if (cursor.shown) {
        // The shape sequence is written only when the cursor appears or its style changes.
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
        // The cursor is shown only after it has been moved into its cell.
        if (!shown.cursor.shown) bytes += "\x1b[?25h";
    } else if (shown.cursor.shown) {
        bytes += "\x1b[?25l";
    }
    // The hidden state is recorded too, so the next pass knows whether to show the cursor again.
    shown.cursor = cursor;
    return bytes;
}

void present_to_terminal(TerminalPresenter& presenter, bool redraw) {
    // Clearing known turns the next terminal_output into a full draw.
    if (redraw) presenter.shown.known = false;
    const Presentation presentation = take_presentation(presenter.shown_frame);
    // A new frame with no columns keeps the previous picture.
    if (presentation.new_picture && presentation.text->columns > 0) {
        presenter.picture = terminal_picture(*presentation.text);
    }
    // finish_presentation follows every take_presentation, whether or not a picture was made.
    finish_presentation(presentation);
    // Nothing is written before the first picture arrives.
    if (presenter.picture.columns == 0) return;
    const platform::TerminalSize size =
        usable_terminal_size(platform::terminal_size(), presenter.assumed_size);
    const std::string bytes = terminal_output(presenter.shown, presenter.picture, size,
                                              presenter.depth);
    // A terminal given back meanwhile (a message box) shows something else: draw it all again.
    if (!bytes.empty() && !platform::write_terminal(bytes)) presenter.shown.known = false;
}
