// The terminal presenter's decisions: the code page 437 characters in Unicode, the colours as SGR
// sequences, the cursor style, and the output that brings a terminal from what it shows to a new
// picture. The output is checked by playing it into a small terminal model (cursor moves, clear,
// colours, cursor visibility and style, UTF-8 characters, no wrapping) and reading the model back
// as text: whatever the output does, the model must end up showing the wanted picture.
#include "runtime/display/terminal/terminal_presenter.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/display/private/frame_exchange.h"
#include "runtime/text/palette.h"
#include "tests/support/utf8.h"

namespace {

// The first 16 entries of the default palette, in the 16-entry form that look_of takes.
std::array<uint32_t, 16> text_colours() {
    std::array<uint32_t, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = default_palette()[i];
    return colours;
}

// A terminal as far as the presenter drives it. Unknown sequences fail the test.
struct TerminalModel {
    // A fresh cell is a space in default colours, which is what the model shows before any output.
    struct Cell {
        char32_t character = ' ';
        std::string colours = "default";
    };
    int32_t columns = 0, rows = 0;
    std::vector<Cell> cells;
    // x and y are the zero-based cursor position. `colours` is the current SGR state as text such
    // as "ansi11 on ansi4", "rgb(...) on rgb(...)", "reverse" or "default", and each written cell
    // takes a copy of it.
    int32_t x = 0, y = 0;
    std::string colours = "default";
    bool cursor_visible = true;
    int32_t cursor_style = 0;

    TerminalModel(int32_t columns_, int32_t rows_)
        : columns(columns_), rows(rows_), cells(static_cast<size_t>(columns_ * rows_)) {}

    // Fills every cell with a space in the current colours; the cursor does not move.
    void clear() {
        for (Cell& cell : cells) cell = Cell{' ', colours == "default" ? "default" : colours};
    }

    // Parameters are read left to right: 0 resets and 7 reverses; 38/48 followed by 2;r;g;b set an
    // exact foreground or background; 30-37 and 40-47 set standard colours, and 90-97 set the
    // bright foregrounds 8-15. Any other parameter fails the test. For example, "93;44" gives
    // "ansi11 on ansi4".
    void sgr(const std::vector<int32_t>& p) {
        std::string foreground = "?", background = "?";
        for (size_t i = 0; i < p.size(); ++i) {
            const int32_t n = p[i];
            if (n == 0) {
                colours = "default";
                continue;
            }
            if (n == 7) {  // reverse video: the terminal's own colours swapped
                colours = "reverse";
                continue;
            }
            // The i + 4 bound makes sure all five parameters exist before they are read; the four
            // after 38 or 48 are then skipped.
            if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                const std::string rgb = "rgb(" + std::to_string(p[i + 2]) + "," +
                                        std::to_string(p[i + 3]) + "," + std::to_string(p[i + 4]) +
                                        ")";
                (n == 38 ? foreground : background) = rgb;
                i += 4;
            } else if (n >= 30 && n <= 37) {
                foreground = "ansi" + std::to_string(n - 30);
            } else if (n >= 90 && n <= 97) {
                foreground = "ansi" + std::to_string(n - 90 + 8);
            } else if (n >= 40 && n <= 47) {
                background = "ansi" + std::to_string(n - 40);
            } else {
                ADD_FAILURE() << "unexpected SGR parameter " << n;
            }
        }
        // The state is replaced only when a colour parameter appeared, so a sequence that sets
        // just one of the two colours is reported as a failure.
        if (foreground != "?" || background != "?") {
            // The presenter always sets both colours together.
            EXPECT_TRUE(foreground != "?" && background != "?");
            colours = foreground + " on " + background;
        }
    }

    // An Escape must begin a control sequence, which runs to the first byte in 0x40-0x7E. Any
    // other byte below 0x20 fails the test. Otherwise one UTF-8 character is written under the
    // cursor, which then moves right but stays on the last column.
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "only control sequences are expected";
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                ASSERT_LT(end, bytes.size()) << "unfinished sequence";
                const std::string body = bytes.substr(i + 2, end - i - 2);
                control(body, bytes[end]);
                i = end + 1;
                continue;
            }
            ASSERT_GE(byte, 0x20) << "a control character was written";
            const Utf8Character decoded = decode_utf8(bytes, i);
            ASSERT_LE(i + decoded.length, bytes.size()) << "a character cut short";
            const char32_t code_point = decoded.code_point;
            i += decoded.length;
            ASSERT_TRUE(x >= 0 && x < columns && y >= 0 && y < rows);
            cells[static_cast<size_t>(y * columns + x)] = Cell{code_point, colours};
            if (x + 1 < columns) ++x;  // no wrapping: the last column is written over
        }
    }

    // A leading '?' marks a private mode. Parameters split on ';', an empty one counts as 0, and
    // spaces are skipped so that "3 q" reads as 3. For H, an absent or zero row or column means 1,
    // so "3;3H" puts the cursor at x 2, y 2. Anything other than H, 2J, m, ?25h/?25l or "n q"
    // fails the test.
    void control(const std::string& body, char final) {
        std::vector<int32_t> numbers;
        std::string digits;
        bool private_mode = !body.empty() && body[0] == '?';
        const std::string parameters = private_mode ? body.substr(1) : body;
        for (const char c : parameters + ";") {
            if (c == ';') {
                numbers.push_back(digits.empty() ? 0 : std::stoi(digits));
                digits.clear();
            } else if (c != ' ') {
                digits += c;
            }
        }
        if (final == 'H') {
            y = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
            x = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
        } else if (final == 'J' && numbers == std::vector<int32_t>{2}) {
            clear();
        } else if (final == 'm') {
            sgr(numbers);
        } else if (private_mode && numbers == std::vector<int32_t>{25} && (final == 'h' || final == 'l')) {
            cursor_visible = final == 'h';
        } else if (final == 'q' && body.find(' ') != std::string::npos) {
            cursor_style = numbers.at(0);
        } else {
            ADD_FAILURE() << "unexpected sequence ESC [" << body << final;
        }
    }

    // Each cell's code point is appended as UTF-8, so a row reads back as the text it shows.
    std::string row_text(int32_t row) const {
        std::string text;
        for (int32_t column = 0; column < columns; ++column) {
            append_utf8(text, cells[static_cast<size_t>(row * columns + column)].character);
        }
        return text;
    }
};

// What the model should show for a look in a colour depth.
std::string expected_colours(const CellLook& look, ColourDepth depth) {
    // Without colour, only a look with a nonzero background is reversed. With exact colour, the
    // RGB values are written out. Otherwise, terminal_order maps the page's colour order (blue 1,
    // red 4) to the terminal's (red 1, blue 4); the foreground keeps its bright bit and the
    // background uses only three bits. For example, attribute 0x1E gives foreground 14 -> 3 + 8 =
    // "ansi11" and background 1 -> "ansi4".
    if (depth == ColourDepth::no_colour) return look.background != 0 ? "reverse" : "default";
    if (depth == ColourDepth::exact_24_bit) {
        const auto rgb = [](uint32_t value) {
            return "rgb(" + std::to_string((value >> 16) & 0xFF) + "," +
                   std::to_string((value >> 8) & 0xFF) + "," + std::to_string(value & 0xFF) + ")";
        };
        return rgb(look.foreground_rgb) + " on " + rgb(look.background_rgb);
    }
    constexpr std::array<int, 8> terminal_order = {0, 4, 2, 6, 1, 5, 3, 7};
    return "ansi" + std::to_string(terminal_order[look.foreground & 7] + (look.foreground & 8)) +
           " on ansi" + std::to_string(terminal_order[look.background & 7]);
}

// Success when the model shows `picture` cell for cell, with its cursor.
testing::AssertionResult model_shows(const TerminalModel& model, const TerminalPicture& picture,
                                     ColourDepth depth) {
    // Only the picture's area is compared, so a model larger than the picture passes as long as
    // its top-left corner matches. The cursor's place and style count only when the cursor is
    // shown.
    for (int32_t row = 0; row < picture.rows; ++row) {
        for (int32_t column = 0; column < picture.columns; ++column) {
            const CellLook& look = picture.looks[static_cast<size_t>(row * picture.columns + column)];
            const TerminalModel::Cell& cell = model.cells[static_cast<size_t>(row * model.columns + column)];
            const std::string colours = expected_colours(look, depth);
            if (cell.character != unicode_of_cp437(look.character) || cell.colours != colours) {
                return testing::AssertionFailure()
                       << "row " << row << ", column " << column << " shows U+" << std::hex
                       << static_cast<uint32_t>(cell.character) << " in " << cell.colours
                       << ", not U+" << static_cast<uint32_t>(unicode_of_cp437(look.character))
                       << std::dec << " in " << colours << "\nrow: " << model.row_text(row);
            }
        }
    }
    if (model.cursor_visible != picture.cursor.shown) {
        return testing::AssertionFailure() << "cursor visible " << model.cursor_visible;
    }
    if (picture.cursor.shown &&
        (model.x != picture.cursor.column || model.y != picture.cursor.row ||
         model.cursor_style != picture.cursor.style)) {
        return testing::AssertionFailure() << "cursor at " << model.x << "," << model.y
                                           << " style " << model.cursor_style;
    }
    return testing::AssertionSuccess();
}

// A picture of text rows in one attribute.
TerminalPicture picture_of(const std::vector<std::string>& rows, uint8_t attribute = 0x08,
                           int32_t blink_phase = 0) {
    // The column count comes from the first row, so the rows are expected to be of equal length.
    // Every cell gets the same attribute and phase; the default 0x08 is dark grey on black, per
    // the SGR cases below.
    TerminalPicture picture;
    picture.rows = static_cast<int32_t>(rows.size());
    picture.columns = static_cast<int32_t>(rows.at(0).size());
    for (const std::string& row : rows) {
        for (const char c : row) {
            picture.looks.push_back(look_of(TextCell{static_cast<uint8_t>(c), attribute},
                                            blink_phase, text_colours()));
        }
    }
    return picture;
}

void set_cell(TerminalPicture& picture, int32_t column, int32_t row, uint8_t character,
              uint8_t attribute, int32_t blink_phase = 0) {
    // Replaces one look, row-major: in a 6-column picture, column 2 of row 2 is index 14.
    picture.looks[static_cast<size_t>(row * picture.columns + column)] =
        look_of(TextCell{character, attribute}, blink_phase, text_colours());
}

// Hand-checked against the published code page 437 chart.
TEST(Cp437, CharactersAreTheirUnicodeEquivalents) {
    struct Case {
        uint8_t code;
        char32_t unicode;
    };
    const auto cases = std::to_array<Case>({
        {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0D, 0x266A}, {0x1A, 0x2192},
        {0x1F, 0x25BC}, {'A', 'A'},     {'~', '~'},     {0x7F, 0x2302}, {0x80, 0x00C7},
        {0x9E, 0x20A7}, {0xA9, 0x2310}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500},
        {0xC9, 0x2554}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xE6, 0x00B5},
        {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFB, 0x221A}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    });
    // Compared as integers so that a mismatch prints readable numbers.
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(unicode_of_cp437(c.code)), static_cast<uint32_t>(c.unicode))
            << "code 0x" << std::hex << int{c.code};
    }
}

TEST(Cp437, EveryCodeButZeroReadsBackFromItsCharacter) {
    // Code 0 is left out because it shows as U+0020, like the space, and so reads back as 0x20.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(cp437_of_unicode(unicode_of_cp437(static_cast<uint8_t>(code))), code);
    }
    EXPECT_EQ(cp437_of_unicode(0x20), 0x20);
    EXPECT_EQ(cp437_of_unicode(0x4E00), -1);  // a character no code shows
}

TEST(Cp437, Utf8Encoding) {
    struct Case {
        char32_t code_point;
        std::string bytes;
    };
    const auto cases = std::to_array<Case>({
        {'A', "A"}, {0x00E9, "\xC3\xA9"}, {0x2591, "\xE2\x96\x91"}, {0x1F600, "\xF0\x9F\x98\x80"},
    });
    // The cases cover one, two, three and four bytes, the last beyond what code page 437 needs.
    for (const Case& c : cases) {
        std::string bytes;
        append_utf8(bytes, c.code_point);
        EXPECT_EQ(bytes, c.bytes) << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
    }
}

TEST(TerminalColours, DepthFollowsTheAnnouncement) {
    // Only "truecolor" and "24bit" give exact colours; an unset, empty or other value gives the
    // standard 16. The second argument is the NO_COLOR value.
    EXPECT_EQ(colour_depth_announced("truecolor"), ColourDepth::exact_24_bit);
    EXPECT_EQ(colour_depth_announced("24bit"), ColourDepth::exact_24_bit);
    EXPECT_EQ(colour_depth_announced(nullptr), ColourDepth::standard_16);
    EXPECT_EQ(colour_depth_announced(""), ColourDepth::standard_16);
    EXPECT_EQ(colour_depth_announced("yes"), ColourDepth::standard_16);
    // NO_COLOR set to anything but "" wins over any announcement.
    EXPECT_EQ(colour_depth_announced("truecolor", "1"), ColourDepth::no_colour);
    EXPECT_EQ(colour_depth_announced(nullptr, "0"), ColourDepth::no_colour);
    EXPECT_EQ(colour_depth_announced("truecolor", ""), ColourDepth::exact_24_bit);
}

// Without colour the page is read in the terminal's own colours: what it sets apart by its
// background is reversed, whatever the page's own background; text in its background's colour
// (nothing to read in the window) is blank.
TEST(TerminalColours, WithoutColourOnlyWhatIsSetApartIsReversed) {
    struct Case {
        const char* what;
        uint8_t page_attribute;
        uint8_t cell_attribute;
        int32_t blink_phase;
        char shown;
        bool reversed;
    };
    const auto cases = std::to_array<Case>({
        {"the game's grey on black", 0x08, 0x08, 0, 'X', false},
        {"a blue bar on a black page", 0x08, 0x1F, 0, 'X', true},
        {"the yellow-on-blue ending page", 0x1E, 0x1E, 0, 'X', false},
        {"a black cell on the blue page", 0x1E, 0x0E, 0, 'X', true},
        {"text in its background's colour", 0x08, 0x00, 0, ' ', false},
        {"a blinking cell, shown", 0x08, 0x8F, 0, 'X', false},
        {"a blinking cell, hidden", 0x08, 0x8F, 1, ' ', false},
    });
    // Each case is a 3x2 page with X put at column 1, row 1 (look 1 * 3 + 1 = 4); look 0 is an
    // untouched cell of the page, which must stay plain. Without colour a hidden blinking
    // character becomes a space, although look_of keeps it.
    for (const Case& c : cases) {
        TerminalPicture picture = picture_of({"abc", "def"}, c.page_attribute);
        set_cell(picture, 1, 1, 'X', c.cell_attribute, c.blink_phase);
        const TerminalPicture plain = picture_without_colour(picture);
        const CellLook& look = plain.looks[4];
        EXPECT_EQ(look.character, static_cast<uint8_t>(c.shown)) << c.what;
        const char* const expected = c.reversed ? "\x1b[0;7m" : "\x1b[0m";
        EXPECT_EQ(colour_sequence(look, ColourDepth::no_colour), expected) << c.what;
        EXPECT_EQ(plain.looks[0].character, 'a') << c.what;
        EXPECT_EQ(colour_sequence(plain.looks[0], ColourDepth::no_colour), "\x1b[0m") << c.what;
    }
}

TEST(TerminalSize, AnUnknownSizeIsAssumed) {
    struct Case {
        const char* what;
        platform::TerminalSize reported;
        const char* lines;
        const char* columns;
        platform::TerminalSize used;
    };
    // TerminalSize is {columns, rows}. A nonzero reported dimension stands. A zero one is taken
    // from LINES or COLUMNS only when that value is a whole positive number in range, and
    // otherwise falls back to the page's 80 or 25; for example, {120, 0} with LINES "30" gives
    // 120x30.
    const auto cases = std::to_array<Case>({
        {"a known size stands", {100, 40}, "50", "132", {100, 40}},
        {"0x0 is the page's size", {0, 0}, nullptr, nullptr, {80, 25}},
        {"0x0 with LINES and COLUMNS", {0, 0}, "50", "132", {132, 50}},
        {"one dimension unknown", {120, 0}, "30", nullptr, {120, 30}},
        {"LINES not a number", {0, 0}, "fifty", "90", {90, 25}},
        {"COLUMNS with a tail", {0, 0}, "30", "90x", {80, 30}},
        {"zero and negative", {0, 0}, "0", "-80", {80, 25}},
        {"empty", {0, 0}, "", "", {80, 25}},
        {"out of range", {0, 0}, "10000", "99999999999", {80, 25}},
    });
    for (const Case& c : cases) {
        const platform::TerminalSize used =
            usable_terminal_size(c.reported, assumed_terminal_size(c.lines, c.columns));
        EXPECT_EQ(used.columns, c.used.columns) << c.what;
        EXPECT_EQ(used.rows, c.used.rows) << c.what;
    }
}

// Colours from the 16-colour table of the text screen; the standard terminal colours count red
// as 1 and blue as 4, the bright ones from 90.
TEST(TerminalColours, AttributesBecomeSgrSequences) {
    struct Case {
        uint8_t attribute;
        int32_t blink_phase;
        const char* standard;
        const char* exact;
    };
    // In 0x4C, foreground 12 maps to 1 + 8 = 9, giving 91, and background 4 maps to 1, giving 41.
    // In 0xF0 in phase 1 the blink hides the foreground, so it takes the background colour, light
    // grey on light grey.
    const auto cases = std::to_array<Case>({
        {0x07, 0, "\x1b[37;40m", "\x1b[38;2;170;170;170;48;2;0;0;0m"},  // light grey on black
        {0x08, 0, "\x1b[90;40m", "\x1b[38;2;85;85;85;48;2;0;0;0m"},     // the game's dark grey
        {0x1E, 0, "\x1b[93;44m", "\x1b[38;2;255;255;85;48;2;0;0;170m"},  // yellow on blue
        {0x4C, 0, "\x1b[91;41m", "\x1b[38;2;255;85;85;48;2;170;0;0m"},   // light red on red
        {0x36, 0, "\x1b[33;46m", "\x1b[38;2;170;85;0;48;2;0;170;170m"},  // brown on cyan
        {0x8F, 0, "\x1b[97;40m", "\x1b[38;2;255;255;255;48;2;0;0;0m"},   // blinking, shown
        {0x8F, 1, "\x1b[30;40m", "\x1b[38;2;0;0;0;48;2;0;0;0m"},         // blinking, hidden
        {0xF0, 1, "\x1b[37;47m", "\x1b[38;2;170;170;170;48;2;170;170;170m"},
    });
    for (const Case& c : cases) {
        const CellLook look = look_of(TextCell{'X', c.attribute}, c.blink_phase, text_colours());
        EXPECT_EQ(look.character, 'X');  // a hidden blinking character stays for screen readers
        EXPECT_EQ(colour_sequence(look, ColourDepth::standard_16), c.standard)
            << "attribute 0x" << std::hex << int{c.attribute} << " phase " << c.blink_phase;
        EXPECT_EQ(colour_sequence(look, ColourDepth::exact_24_bit), c.exact)
            << "attribute 0x" << std::hex << int{c.attribute} << " phase " << c.blink_phase;
    }
}

TEST(TerminalColours, ExactColoursComeFromTheFramesPalette) {
    std::array<uint32_t, 16> palette = text_colours();
    // Only palette entry 1 is replaced; attribute 0x1F uses it as the background, so the exact
    // background reads 16;32;48 while the foreground stays the table's white.
    palette[1] = 0xFF102030u;
    const CellLook look = look_of(TextCell{'X', 0x1F}, 0, palette);
    EXPECT_EQ(colour_sequence(look, ColourDepth::exact_24_bit),
              "\x1b[38;2;255;255;255;48;2;16;32;48m");
}

// Shapes from the worked examples of the 8x16 cell.
TEST(TerminalCursor, StyleFollowsTheCursorLines) {
    struct Case {
        int32_t start, stop, style;
    };
    // Style 3 is an underline, 1 a block and 0 no cursor, per the cases' own notes: short shapes
    // near the bottom become underlines, and shapes reaching up to half the cell or more become
    // blocks.
    const auto cases = std::to_array<Case>({
        {4, 4, 3},   // row 14: an underline
        {6, 7, 3},   // rows 13-14
        {3, 7, 1},   // rows 8-15, the lower half: a block
        {0, 7, 1},   // a full block
        {0, 2, 3},   // rows 0-2
        {5, 0, 0},   // no cursor at all
    });
    for (const Case& c : cases) {
        EXPECT_EQ(cursor_style(cursor_lines(c.start, c.stop, 16), 16), c.style)
            << "start " << c.start << ", stop " << c.stop;
    }
}

TEST(TerminalCursor, PictureTakesTheFramesCursorWhenVisibleAndDrawn) {
    // A hand-built 3x2 frame with the cursor at column 2, row 1 and a one-row shape at row 14;
    // cursor_visible starts false, so the first picture has no cursor.
    FrameText text;
    text.columns = 3;
    text.rows = 2;
    text.capacity = 6;
    text.cells.reset(new TextCell[6]);
    text.palette = text_colours();
    text.blink_and_cursor.cursor_column = 2;
    text.blink_and_cursor.cursor_row = 1;
    text.blink_and_cursor.cursor_lines = cursor_lines(4, 4, 16);
    EXPECT_FALSE(terminal_picture(text).cursor.shown);  // hidden on the page
    text.blink_and_cursor.cursor_visible = true;
    // TerminalCursor is {shown, column, row, style}; the 4/4 shape gives style 3, as in the cases
    // above.
    EXPECT_EQ(terminal_picture(text).cursor, (TerminalCursor{true, 2, 1, 3}));
    text.blink_and_cursor.cursor_lines = cursor_lines(5, 0, 16);
    EXPECT_FALSE(terminal_picture(text).cursor.shown);  // a shape without lines
}

class TerminalOutput : public testing::Test {
protected:
    static constexpr platform::TerminalSize size{6, 3};
    // `shown` carries what the terminal already displays from one call to the next, and the model
    // plays every output, so each check sees the result of all output so far.
    TerminalShown shown;
    TerminalModel model{6, 3};

    std::string show(const TerminalPicture& picture, platform::TerminalSize at = size,
                     ColourDepth depth = ColourDepth::standard_16) {
        const std::string bytes = terminal_output(shown, picture, at, depth);
        model.feed(bytes);
        return bytes;
    }
};

TEST_F(TerminalOutput, FirstPictureIsDrawnInFullThenNothingWhileNothingChanges) {
    const TerminalPicture picture = picture_of({"HELLO ", "      ", "> LOOK"});
    const std::string first = show(picture);
    // rfind from position 0 can match only at the start, so this checks that the output begins
    // with a reset, hidden cursor, home and clear.
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[?25l\x1b[H\x1b[2J", 0), 0u) << "begins with a clear";
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
    EXPECT_EQ(model.row_text(2), "> LOOK");
    EXPECT_EQ(show(picture), "");
}

TEST_F(TerminalOutput, OnlyChangedCellsAreWrittenAndARunNeedsOneMove) {
    TerminalPicture picture = picture_of({"HELLO ", "      ", ">     "});
    show(picture);
    set_cell(picture, 2, 2, 'N', 0x08);
    // Cell (2, 2) is row 3, column 3 in the terminal's 1-based terms. No SGR is needed because the
    // colours match the last cell written.
    EXPECT_EQ(show(picture), "\x1b[3;3HN");  // same colours as the last cell written
    set_cell(picture, 3, 2, 'O', 0x08);
    set_cell(picture, 4, 2, 'W', 0x08);
    EXPECT_EQ(show(picture), "OW");  // the terminal's cursor already stands after the N
    set_cell(picture, 0, 0, 'J', 0x1E);
    // A jump back home and a change to yellow on blue, so both a move and an SGR are written.
    EXPECT_EQ(show(picture), "\x1b[1;1H\x1b[93;44mJ");
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
}

TEST_F(TerminalOutput, BlinkingCellsAloneFollowThePhase) {
    TerminalPicture picture = picture_of({"AB    ", "      ", "      "});
    set_cell(picture, 4, 1, '*', 0x8F, 0);
    show(picture);
    set_cell(picture, 4, 1, '*', 0x8F, 1);
    // Only the blinking cell changed when the phase flipped, and it is written as black on black.
    EXPECT_EQ(show(picture), "\x1b[2;5H\x1b[30;40m*");
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
}

TEST_F(TerminalOutput, CursorIsPlacedShapedShownAndHidden) {
    TerminalPicture picture = picture_of({"      ", "      ", ">     "});
    show(picture);
    picture.cursor = TerminalCursor{true, 2, 2, 3};
    // The order is style, then move, then show. A later style change alone writes only "CSI 1 SP
    // q", and hiding the cursor writes only "?25l".
    EXPECT_EQ(show(picture), "\x1b[3 q\x1b[3;3H\x1b[?25h");
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
    set_cell(picture, 2, 2, 'L', 0x08);
    picture.cursor.column = 3;
    EXPECT_EQ(show(picture), "L");  // writing the cell leaves the cursor in its new place
    picture.cursor.style = 1;
    EXPECT_EQ(show(picture), "\x1b[1 q");
    picture.cursor.shown = false;
    EXPECT_EQ(show(picture), "\x1b[?25l");
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
}

// A 60x2 terminal is too short for the 6x3 picture, so it gets one request line with the rest
// blank, and nothing more until the size changes. size_line cuts the request to the terminal's
// width.
TEST_F(TerminalOutput, TooSmallTerminalShowsOneLineUntilItIsLargeEnough) {
    const TerminalPicture picture = picture_of({"ABCDEF", "GHIJKL", "MNOPQR"});
    TerminalModel small{60, 2};
    const std::string line = terminal_output(shown, picture, {60, 2}, ColourDepth::standard_16);
    small.feed(line);
    const std::string asked = "Please make this terminal at least 6x3; it is 60x2.";
    EXPECT_EQ(small.row_text(0), asked + std::string(60 - asked.size(), ' '));
    EXPECT_EQ(small.row_text(1), std::string(60, ' '));
    EXPECT_EQ(terminal_output(shown, picture, {60, 2}, ColourDepth::standard_16), "");
    // Narrower than the line: cut to the width.
    EXPECT_EQ(size_line({20, 2}, 80, 25), "Please make this ter");

    // The fixture's `shown` still records the 60x2 terminal, so at 6x3 the whole picture is drawn
    // again.
    show(picture);  // large enough again: everything is drawn
    EXPECT_TRUE(model_shows(model, picture, ColourDepth::standard_16));
}

TEST_F(TerminalOutput, ResizedOrUnknownScreenIsDrawnInFull) {
    const TerminalPicture picture = picture_of({"ABCDEF", "GHIJKL", "MNOPQR"});
    show(picture);
    TerminalModel larger{8, 4};
    // A change of size makes the presenter draw in full, so a fresh model of the new size shows
    // the whole picture.
    larger.feed(terminal_output(shown, picture, {8, 4}, ColourDepth::standard_16));
    EXPECT_TRUE(model_shows(larger, picture, ColourDepth::standard_16));
    // With `known` false, the output must rebuild the picture on a blank terminal from scratch.
    shown.known = false;  // given back and taken again, as after Ctrl+Z
    TerminalModel resumed{8, 4};
    resumed.feed(terminal_output(shown, picture, {8, 4}, ColourDepth::standard_16));
    EXPECT_TRUE(model_shows(resumed, picture, ColourDepth::standard_16));
}

// Many random changes, in every colour depth, on a picture as wide as the terminal (the last
// column writes without wrapping): the model always ends up showing the picture (without colour,
// as picture_without_colour makes it, and never a colour).
TEST(TerminalOutputRandom, ModelAlwaysShowsThePicture) {
    for (const ColourDepth depth :
         {ColourDepth::standard_16, ColourDepth::exact_24_bit, ColourDepth::no_colour}) {
        // A fixed seed keeps the run repeatable: each of the 200 rounds changes up to five random
        // cells to random characters and attributes in one shared phase, and now and then sets a
        // new cursor, shown or hidden, with style 1 or 3.
        std::mt19937 random(15);
        TerminalShown shown;
        TerminalModel model{12, 5};
        TerminalPicture picture = picture_of({"            ", "            ", "            ",
                                              "            ", "            "});
        for (int round = 0; round < 200; ++round) {
            const int changes = static_cast<int>(random() % 6);
            const int32_t phase = static_cast<int32_t>(random() % 2);
            for (int n = 0; n < changes; ++n) {
                set_cell(picture, static_cast<int32_t>(random() % 12),
                         static_cast<int32_t>(random() % 5), static_cast<uint8_t>(random() % 256),
                         static_cast<uint8_t>(random() % 256), phase);
            }
            if (random() % 4 == 0) {
                picture.cursor = TerminalCursor{random() % 2 == 0, static_cast<int32_t>(random() % 12),
                                                static_cast<int32_t>(random() % 5),
                                                random() % 2 == 0 ? 1 : 3};
            }
            model.feed(terminal_output(shown, picture, {12, 5}, depth));
            const bool plain = depth == ColourDepth::no_colour;
            // Without colour, the model is compared against picture_without_colour's version of
            // the picture, which is what that depth is meant to show.
            const TerminalPicture shown_as = plain ? picture_without_colour(picture) : picture;
            ASSERT_TRUE(model_shows(model, shown_as, depth)) << "round " << round;
        }
    }
}

}  // namespace
