/*
 * Turns a decoded Screen into pass/fail verdicts for the game's screens. The table of location
 * facts drives both the compass expected in rows 11-13 and the row of the prompt.
 * check_turn_screen compares the fixed header rows literally through row_is, checks the credit row
 * and the countdown by their form, requires every description row to hold text and every row under
 * the prompt to be blank, and ends with check_colours. check_layout walks all rows against a
 * template in which any_text marks a row that only has to hold text. Each failure carries the
 * decoded screen text.
 */
#include "tests/acceptance/game_screens.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace acceptance {

namespace {

// The exits texts and the number of description rows of the eight locations.
constexpr std::array<LocationFacts, 8> locations = {{
    {1, "EAST", 2},                   // garage entrance
    {2, "NORTH, SOUTH, OR WEST", 2},  // crime scene
    {3, "NORTH", 3},                  // waiting room
    {4, "EAST OR SOUTH", 3},          // twisted hallway
    {5, "WEST OR SOUTH", 2},          // box-lined hallway
    {6, "NORTH OR SOUTH", 2},         // smoky corridor
    {7, "NORTH OR EAST", 3},          // dispatch room
    {8, "WEST", 6},                   // Fish's office
}};

std::string blanks(size_t count) { return std::string(count, ' '); }

// Rows are compared without their trailing blanks.
::testing::AssertionResult row_is(const Screen& screen, int row, std::string expected) {
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    // Only the expected text is trimmed here, so a caller may build a row with trailing padding
    // and still match the trimmed screen row.
    if (screen.row_trimmed(row) == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " is\n  \"" << screen.row_trimmed(row)
                                         << "\"\nnot\n  \"" << expected << "\"";
}

}  // namespace

// A marker that check_layout recognises by exact string equality with a layout entry, so a row
// given as any_text asks only for some non-blank text.
const std::string any_text = "\x01";

const LocationFacts& location_facts(int location) {
    // Expects a location from 1 to 8; location 8 reads index 7, Fish's office with 6 description
    // rows.
    return locations[static_cast<size_t>(location - 1)];
}

// Rows 1-16 are the header and row 17 the first description row, so location 1 (2 rows) has its
// prompt on row 19 and location 8 (6 rows) on row 23.
int prompt_row(int location) { return 17 + location_facts(location).description_rows; }

std::optional<double> countdown_seconds(const Screen& screen) {
    const std::string row = screen.row_text(2);
    for (int column = 1; column <= screen_columns; ++column) {
        // Any glyph outside columns 32-42 means row 2 is not a lone countdown; columns are
        // 1-based, the string 0-based.
        if ((column < 32 || column > 42) && row[static_cast<size_t>(column - 1)] != ' ') {
            return std::nullopt;
        }
    }
    const std::string field = row.substr(31, 11);  // columns 32-42
    // Field layout: index 0 blank, 1-3 minutes, 4 the colon, 5-10 the seconds with their point at
    // field index 7, which is index 2 of the seconds text.
    if (field[0] != ' ' || field[4] != ':' || field[7] != '.') return std::nullopt;
    const std::string minutes = field.substr(1, 3);
    const std::string seconds = field.substr(5, 6);
    // Right-aligned numbers: leading blanks, then an optional minus, then digits.
    const auto well_formed = [](const std::string& text, size_t point) {
        size_t i = 0;
        while (i < text.size() && text[i] == ' ') ++i;
        if (i < text.size() && text[i] == '-') ++i;
        if (i >= text.size()) return false;
        for (; i < text.size(); ++i) {
            if (i == point) {
                if (text[i] != '.') return false;
            } else if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                return false;
            }
        }
        return true;
    };
    if (!well_formed(minutes, std::string::npos) || !well_formed(seconds, 2)) return std::nullopt;
    // For "  12:34.500" the minutes " 12" and seconds "34.500" give 12 * 60 + 34.5 = 754.5
    // seconds.
    return std::atof(minutes.c_str()) * 60.0 + std::atof(seconds.c_str());
}

::testing::AssertionResult check_colours(const Screen& screen, int foreground, int background) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const DecodedCell& cell = screen.at(row, column);
            // A cell whose foreground decodes as unknown_colour shows no glyph, so only its
            // background is checked; a cell with an unknown background, such as the full block, is
            // checked only on its foreground.
            const bool glyph_shown = cell.foreground != unknown_colour;
            if ((cell.background != unknown_colour && cell.background != background) ||
                (glyph_shown && cell.foreground != foreground)) {
                return ::testing::AssertionFailure()
                       << "row " << row << ", column " << column << " has foreground "
                       << cell.foreground << " on background " << cell.background
                       << "; the screen is " << foreground << " on " << background << "\n"
                       << screen_text(screen) << screen_colours(screen);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult check_turn_screen(const Screen& screen, int location,
                                             const std::string& typed) {
    const LocationFacts& facts = location_facts(location);
    const std::string exits = facts.exits;
    // The compass follows the exits text: location 2, "NORTH, SOUTH, OR WEST", expects N on row
    // 11, W but no E on row 12 and S on row 13, with N and S in column 39.
    const auto has = [&](const char* way) { return exits.find(way) != std::string::npos; };
    const int prompt = prompt_row(location);

    // Rows 2 and 6 are left out here because their contents vary; they are checked by form below.
    std::vector<std::pair<int, std::string>> rows = {
        {1, ""},
        {3, ""},
        {4, blanks(23) + std::string(32, '_')},
        {5, blanks(22) + "/The Casebook of Detective Vellam\\"},
        {7, blanks(22) + "/" + std::string(32, '_') + "\\"},
        {8, ""},
        {9, blanks(33) + "Episode Twelve:"},
        {10, blanks(33) + "Tarrowgate"},
        {11, has("NORTH") ? blanks(38) + "N" : ""},
        {12, "*---------------------------------* " + std::string(has("WEST") ? "W" : " ") +
                 " + " + std::string(has("EAST") ? "E" : " ") +
                 " *------------------------------------*"},
        {13, has("SOUTH") ? blanks(38) + "S" : ""},
        {14, ""},
        {15, "If you are stuck just type HELP."},
        {16, ""},
        {prompt, "> " + typed},
    };
    const auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure() << "turn screen of location " << location << ": "
                                             << why << "\n" << screen_text(screen);
    };
    // The first row that differs is the one reported.
    for (const auto& [row, text] : rows) {
        const ::testing::AssertionResult same = row_is(screen, row, text);
        if (!same) return fail(same.message());
    }
    // The credit row: "/Written by: " and a name padded to 32 characters, "\" in column 56,
    // then blanks to the end of the row.
    const std::string credit = screen.row_text(6);
    // Columns 1-22 blank, "/Written by: " in columns 23-35, a name with at least one glyph in
    // 36-55, "\" in 56, and a trimmed length of 56 so nothing follows it.
    if (credit.substr(0, 22) != blanks(22) || credit.substr(22, 13) != "/Written by: " ||
        credit[55] != '\\' || screen.row_trimmed(6).size() != 56 ||
        credit.substr(35, 20).find_first_not_of(' ') == std::string::npos) {
        return fail("the credit row is not \"/Written by: <name>\" framed in columns 23-56");
    }
    // Only the countdown's form is checked here, not its value.
    if (!countdown_seconds(screen)) return fail("row 2 shows no countdown in columns 32-42");
    // Rows 17 up to the prompt are exactly description_rows rows; each must hold text, but its
    // words are not compared.
    for (int row = 17; row < prompt; ++row) {
        if (screen.row_blank(row)) {
            return fail("description row " + std::to_string(row) + " is blank; the description "
                        "has " + std::to_string(facts.description_rows) + " rows");
        }
    }
    for (int row = prompt + 1; row <= screen_rows; ++row) {
        if (!screen.row_blank(row)) return fail("row " + std::to_string(row) + " is not blank");
    }
    return check_colours(screen, game_foreground, game_background);
}

::testing::AssertionResult check_layout(const Screen& screen, const std::vector<std::string>& rows,
                                        bool closing_row) {
    const auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure() << why << "\n" << screen_text(screen);
    };
    for (int row = 1; row <= screen_rows; ++row) {
        const size_t index = static_cast<size_t>(row - 1);
        // The closing prompt takes precedence over any layout entry for row 25.
        if (closing_row && row == screen_rows) {
            if (screen.row_trimmed(row) != closing_prompt) {
                return fail("row 25 does not hold the closing prompt at its left edge");
            }
        } else if (index < rows.size() && rows[index] == any_text) {
            if (screen.row_blank(row)) return fail("row " + std::to_string(row) + " is blank");
        } else {
            // Rows past the layout must be blank: briefing_layout has 15 entries, so rows 16-25
            // must be empty unless the closing row is asked for.
            const std::string expected = index < rows.size() ? rows[index] : "";
            const ::testing::AssertionResult same = row_is(screen, row, expected);
            if (!same) return fail(same.message());
        }
    }
    return ::testing::AssertionSuccess();
}

std::string joined_text(const Screen& screen) {
    std::string text;
    // Each trimmed row is followed by one blank, so a fact split as "Gray" at the end of one row
    // and "Owl" at the start of the next is still found as "Gray Owl".
    for (int row = 1; row <= screen_rows; ++row) text += screen.row_trimmed(row) + " ";
    return text;
}

// Rows 1-2 blank, rows 3-11 the game's prose, then a blank row between each of the two fixed
// lines.
const std::vector<std::string> briefing_layout = {
    "", "", any_text, any_text, any_text, any_text, any_text, any_text, any_text, any_text,
    any_text, "", "The Adventure begins...now.", "", "Press any key to Continue..."};

}  // namespace acceptance
