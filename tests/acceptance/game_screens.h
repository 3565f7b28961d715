// What the player of Tarrowgate sees, as checks on a decoded screen: the turn screen (header,
// compass, countdown, description rows, prompt), screen layouts and colours.
//
// The checks are structural where the game's prose is the game's own (rows that hold text, rows
// that are blank) and literal where the texts are fixed (the title frame, the compass, the help
// screen, the prompts).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/acceptance/window_driver.h"

namespace acceptance {

// Colours of the game: dark grey on black; the accusation endings yellow on blue.
constexpr int game_foreground = 8;
constexpr int game_background = 0;
constexpr int ending_foreground = 14;
constexpr int ending_background = 1;

constexpr char closing_prompt[] = "Press any key to continue";

struct LocationFacts {
    int location;
    const char* exits;       // the exits text LOOK shows; the compass is read from it
    int description_rows;    // rows of the description under the header
};

// Locations 1 to 8, at index location - 1.
const LocationFacts& location_facts(int location);

// The countdown in row 2, columns 32-42, as seconds (minutes * 60 + seconds); nothing when the
// field does not read as " mmm:ss.sss" or the rest of row 2 is not blank.
std::optional<double> countdown_seconds(const Screen& screen);

// The row of the prompt "> " in `location` (17 + its description rows).
int prompt_row(int location);

// The whole turn screen of `location` with `typed` after the prompt: header rows 1-16 with the
// countdown, the compass of the location, the description rows, the prompt, blank rows below,
// dark grey on black throughout.
::testing::AssertionResult check_turn_screen(const Screen& screen, int location,
                                             const std::string& typed = "");

// Every cell has this background and every cell showing a glyph this foreground.
::testing::AssertionResult check_colours(const Screen& screen, int foreground, int background);

// A screen layout row by row from row 1: "\x01" a row with text, "" a blank row, anything else
// the exact row text. Rows after the layout are blank, except row 25 when `closing_row` is set,
// which must then hold the closing prompt at its left edge.
extern const std::string any_text;
::testing::AssertionResult check_layout(const Screen& screen, const std::vector<std::string>& rows,
                                        bool closing_row = false);

// All the rows of the screen joined with blanks, for finding a fact that may wrap.
std::string joined_text(const Screen& screen);

// The briefing: the game's prose in rows 3-11, then its fixed lines.
extern const std::vector<std::string> briefing_layout;

}  // namespace acceptance
