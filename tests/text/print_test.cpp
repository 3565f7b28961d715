// Text output on the start-up screen (80x25, view rows 1-24). Expected screens are worked out by
// hand from the output rules: a character in the last column holds its line break pending when
// it ends a print without finish_line, and a break below the view scrolls only the view rows.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/text/cursor.h"
#include "runtime/text/print.h"
#include "runtime/text/screen.h"
#include "tests/support/fresh_text_runtime.h"
#include "tests/support/page_text.h"

namespace {

// Every duration passed to the platform sleep seam during a test, in call order; SetUp empties it
// so each test sees only its own sleeps.
std::vector<int32_t> slept_ms;

void record_sleep(int32_t ms) { slept_ms.push_back(ms); }

class PrintTest : public testing::Test {
protected:
    void SetUp() override {
        fresh_text_runtime();
        slept_ms.clear();
        // Routing sleeps here lets the bell test check for a single 250 ms pause without the test
        // actually waiting.
        platform::seams().sleep_ms = record_sleep;
    }
    // Putting the platform seams back keeps the recording sleep from leaking into tests outside
    // this fixture.
    void TearDown() override { platform::reset_seams(); }
};

// The ASSERT inside this void helper only returns from the helper, so a failed locate is reported
// but the calling test keeps running.
void move_to(int32_t row, int32_t column) {
    locate(row, column, 0, 0, 0, locate_row_given | locate_column_given);
    ASSERT_FALSE(error_pending()) << "locate " << row << "," << column;
}

// Labels every row "row N" so that moved rows can be recognised.
void label_rows() {
    // All 25 rows are labelled, including row 25, which lies below the 1-24 view, so the tests can
    // show that it stays put when the view scrolls.
    for (int32_t row = 1; row <= 25; ++row) {
        move_to(row, 1);
        print_text("row " + std::to_string(row), 0);
    }
}

// One full row of the 80-column page: printed from column 1, it ends exactly on the last column.
const std::string eighty(80, 'a');

struct WrapCase {
    const char* name;
    std::vector<std::pair<std::string, int32_t>> prints;  // text, finish_line
    // row, column and wrap_state are the page's own position; the reported pair differs from them
    // while a break is held, as after 80 characters the page sits at 1,80 pending but reports 2,1.
    int32_t row, column;
    WrapState wrap_state;
    int32_t reported_row, reported_column;                // cursor_row, cursor_column
    std::vector<std::string> first_rows;                  // rows 1.. as page_rows shows them
};

TEST_F(PrintTest, WrapAtTheRightEdge) {
    // For "160 characters", the 81st character takes the held break to row 2, and the rest fill
    // row 2 to column 80 and hold a new break, reported as 3,1. For "empty finish", the held break
    // and the finish together give only one break.
    const WrapCase cases[] = {
        {"80 characters hold the break", {{eighty, 0}}, 1, 80, WrapState::pending, 2, 1,
         {eighty, ""}},
        {"next text starts the next row", {{eighty, 0}, {"b", 0}}, 2, 2, WrapState::none, 2, 2,
         {eighty, "b", ""}},
        {"empty finish gives one break", {{eighty, 0}, {"", 1}, {"b", 0}}, 2, 2, WrapState::none,
         2, 2, {eighty, "b", ""}},
        {"80 with finish_line break once", {{eighty, 1}, {"b", 0}}, 2, 2, WrapState::none, 2, 2,
         {eighty, "b", ""}},
        {"empty without finish keeps it", {{eighty, 0}, {"", 0}}, 1, 80, WrapState::pending, 2, 1,
         {eighty, ""}},
        {"81 characters", {{eighty + "b", 0}}, 2, 2, WrapState::none, 2, 2, {eighty, "b", ""}},
        {"160 characters", {{eighty + eighty, 0}}, 2, 80, WrapState::pending, 3, 1,
         {eighty, eighty, ""}},
        {"a short finished line", {{"ab", 1}}, 2, 1, WrapState::none, 2, 1, {"ab", ""}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own blank page and cursor, since SetUp runs only once for the whole
        // table.
        fresh_text_runtime();
        for (const auto& [text, finish] : c.prints) print_text(text, finish);
        const Image& page = target();
        EXPECT_EQ(page.row, c.row);
        EXPECT_EQ(page.column, c.column);
        EXPECT_EQ(page.wrap_state, c.wrap_state);
        EXPECT_EQ(cursor_row(), c.reported_row);
        EXPECT_EQ(cursor_column(), c.reported_column);
        const std::vector<std::string> rows = page_rows(page);
        // Only the listed rows are compared; the trailing "" in each list checks that nothing
        // spilled into the row after the text.
        for (size_t row = 0; row < c.first_rows.size(); ++row) {
            EXPECT_EQ(rows[row], c.first_rows[row]) << "row " << row + 1;
        }
    }
}

TEST_F(PrintTest, MakeFitBreaksOnlyWhenTheTextWouldPassTheEdge) {
    struct Case {
        int32_t column;
        int32_t length;
        bool breaks;
    };
    // print_fitted breaks first when column + length - 1 > 80, unless it starts at column 1, where
    // a break would gain nothing; column 2 with length 80 gives 81 and breaks.
    const Case cases[] = {
        {75, 10, true},    // 75 + 10 - 1 = 84 > 80
        {71, 10, false},   // 80, just fits
        {72, 10, true},
        {1, 10, false},
        {1, 200, false},   // from column 1 a long text simply wraps
        {2, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " length " +
                     std::to_string(c.length));
        fresh_text_runtime();
        move_to(3, c.column);
        print_fitted(std::string(static_cast<size_t>(c.length), 'x'));
        const std::vector<std::string> rows = page_rows(target());
        if (c.breaks) {
            EXPECT_EQ(rows[2], "");
            EXPECT_EQ(rows[3].substr(0, 5), "xxxxx");
        } else {
            // Without a break, the row's length counts the blank columns before the text: column
            // 71 with length 10 gives 80, and column 1 with length 200 is capped at 80 because the
            // rest wrapped on.
            EXPECT_EQ(rows[2].size(), static_cast<size_t>(std::min(80, c.column + c.length - 1)));
        }
    }
}

TEST_F(PrintTest, MakeFitLeavesAPendingWrapAlone) {
    print_text(eighty, 0);
    // The break held by the 80 characters counts as the break, so "next" lands on row 2 rather
    // than row 3.
    print_fitted("next");
    EXPECT_EQ(page_text(target(), 1, 3), eighty + "\nnext\n\n");
}

TEST_F(PrintTest, LineBreakOnTheViewBottomScrollsOnlyTheView) {
    label_rows();
    // Foreground 14 on background 1 gives attribute 0x1E, which the blank row scrolled in must
    // carry.
    set_color(14, 1, 0, color_foreground_given | color_background_given);
    move_to(24, 1);
    // A break on row 24, the view's bottom, moves rows 2-24 up one and drops "row 1". Row 25 keeps
    // its label and the cursor stays at 24,1.
    print_text("", 1);
    const Image& page = target();
    const std::vector<std::string> rows = page_rows(page);
    for (int32_t row = 1; row <= 23; ++row) {
        EXPECT_EQ(rows[row - 1], "row " + std::to_string(row + 1));
    }
    EXPECT_TRUE(row_is_blank(page, 24, 0x1E));  // scrolled in with the current colours
    EXPECT_EQ(rows[24], "row 25");
    EXPECT_EQ(page.row, 24);
    EXPECT_EQ(page.column, 1);
}

TEST_F(PrintTest, ScrollingInsideAView) {
    label_rows();
    set_view_rows(5, 10, 1);
    move_to(10, 1);
    // With the view at rows 5-10, only those rows scroll: "row 5" is lost, "newrow" moves to row 9
    // and row 10 is blank, while rows outside the view keep their labels.
    print_text("newrow", 1);  // written over "row 10", then the view scrolls
    const std::vector<std::string> rows = page_rows(target());
    const std::vector<std::string> expected_5_to_10 = {"row 6", "row 7", "row 8",
                                                       "row 9", "newrow", ""};
    for (int32_t row = 1; row <= 25; ++row) {
        const std::string expected = row >= 5 && row <= 10
                                         ? expected_5_to_10[row - 5]
                                         : "row " + std::to_string(row);
        EXPECT_EQ(rows[row - 1], expected) << "row " << row;
    }
    EXPECT_EQ(target().row, 10);
}

TEST_F(PrintTest, OneRowViewOnTheLastRowBlanksIt) {
    label_rows();
    set_view_rows(25, 25, 1);
    // In a one-row view the break scrolls the only row's content away, so row 25 ends blank,
    // "closing" included, and the cursor stays on row 25.
    print_text("closing", 1);
    const std::vector<std::string> rows = page_rows(target());
    EXPECT_EQ(rows[24], "");
    EXPECT_EQ(rows[23], "row 24");
    EXPECT_EQ(target().row, 25);
}

TEST_F(PrintTest, BreakFromTheLastRowScrollsTheViewAndLandsOnItsBottom) {
    label_rows();
    move_to(25, 1);
    // Row 25 lies below the view, so its break scrolls rows 1-24 and moves the cursor up to row
    // 24, the view's bottom; row 25 keeps its label.
    print_text("", 1);
    const std::vector<std::string> rows = page_rows(target());
    EXPECT_EQ(rows[0], "row 2");
    EXPECT_EQ(rows[23], "");
    EXPECT_EQ(rows[24], "row 25");
    EXPECT_EQ(target().row, 24);
}

TEST_F(PrintTest, TabStops) {
    struct Case {
        int32_t column;
        int32_t spaces;
        int32_t end_row, end_column;
        WrapState wrap_state;
    };
    // A tab writes spaces up to the next stop at columns 9, 17, 25 and so on. From column 8, one
    // space reaches 9, and from column 9, eight spaces reach 17. From 73 the spaces run to 80,
    // past which the row has no further stop.
    const Case cases[] = {
        {1, 8, 3, 9, WrapState::none},
        {8, 1, 3, 9, WrapState::none},
        {9, 8, 3, 17, WrapState::none},
        {73, 8, 3, 80, WrapState::pending},  // the last space fills column 80: the break is held
        {80, 1, 3, 80, WrapState::pending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tab at column " + std::to_string(c.column));
        fresh_text_runtime();
        move_to(3, 1);
        // The row is filled with dots first so the tab's spaces show in row_text. The first cases
        // expect WrapState::none, so moving after the dots must drop the break they held.
        print_text(std::string(80, '.'), 0);
        move_to(3, c.column);
        print_text("\t", 0);
        // For column 9 this is 8 dots, 8 spaces and then 64 dots, 80 characters in all.
        const std::string expected = std::string(c.column - 1, '.') +
                                     std::string(c.spaces, ' ') +
                                     std::string(80 - (c.column - 1) - c.spaces, '.');
        EXPECT_EQ(row_text(target(), 3), expected);
        EXPECT_EQ(target().row, c.end_row);
        EXPECT_EQ(target().column, c.end_column);
        EXPECT_EQ(target().wrap_state, c.wrap_state);
    }
}

TEST_F(PrintTest, TabFillingTheLastColumnWrapsWhenMoreFollows) {
    move_to(3, 73);
    // The tab ends at 3,80 with the break held; X takes that break, so it lands on 4,1 and leaves
    // the cursor at column 2.
    print_text("\tX", 0);
    EXPECT_EQ(cell_at(target(), 4, 1).character, 'X');
    EXPECT_EQ(target().row, 4);
    EXPECT_EQ(target().column, 2);
}

TEST_F(PrintTest, CursorControlCharactersAtTheEdges) {
    struct Case {
        const char* name;
        int32_t view_top, view_bottom;
        int32_t row, column;
        char code;
        int32_t end_row, end_column;
    };
    // Codes 28-31 move right, left, up and down, and 11 goes to the view's top-left. Inside the
    // view, moves wrap between rows but stop at the view's top-left and bottom-right corners. On
    // row 25, outside the view, right and left stay within the row, and up and down do nothing.
    const Case cases[] = {
        {"right at the view bottom's end", 1, 24, 24, 80, 28, 24, 80},
        {"right at a row end", 1, 24, 10, 80, 28, 11, 1},
        {"right on the last row", 1, 24, 25, 79, 28, 25, 80},
        {"right on the last row's end", 1, 24, 25, 80, 28, 25, 80},
        {"left at the view top", 1, 24, 1, 1, 29, 1, 1},
        {"left at a row start", 1, 24, 10, 1, 29, 9, 80},
        {"left inside a row", 1, 24, 10, 5, 29, 10, 4},
        {"left at the start of the last row", 1, 24, 25, 1, 29, 25, 1},
        {"left at the top of a lower view", 5, 10, 5, 1, 29, 5, 1},
        {"up at the view top", 1, 24, 1, 7, 30, 1, 7},
        {"up inside the view", 1, 24, 10, 7, 30, 9, 7},
        {"up from the last row", 1, 24, 25, 7, 30, 25, 7},
        {"down at the view bottom", 1, 24, 24, 7, 31, 24, 7},
        {"down inside the view", 1, 24, 10, 7, 31, 11, 7},
        {"down from the last row", 1, 24, 25, 7, 31, 25, 7},
        {"home", 5, 10, 8, 40, 11, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_text_runtime();
        set_view_rows(c.view_top, c.view_bottom, 1);
        move_to(c.row, c.column);
        print_text(std::string(1, c.code), 0);
        EXPECT_EQ(target().row, c.end_row);
        EXPECT_EQ(target().column, c.end_column);
        // Twenty-five newlines are the text of a page whose rows are all empty.
        EXPECT_EQ(page_text(target()), std::string(25, '\n'));  // nothing is written
        EXPECT_FALSE(error_pending());
    }
}

TEST_F(PrintTest, BellSleepsAndWritesNothing) {
    move_to(5, 5);
    print_text("\a", 0);
    // The bell is exactly one 250 ms sleep through the seam, and no cell or cursor position
    // changes.
    EXPECT_EQ(slept_ms, std::vector<int32_t>{250});
    EXPECT_EQ(page_text(target()), std::string(25, '\n'));
    EXPECT_EQ(target().row, 5);
    EXPECT_EQ(target().column, 5);
}

TEST_F(PrintTest, CarriageReturnAndLineFeedEachBreakTheLine) {
    print_text("a\r\nb\rc\nd", 0);
    // CR and LF each break on their own, so "\r\n" gives two breaks and leaves row 2 empty; the
    // rows read a, "", b, c, d, and then an empty row 6.
    EXPECT_EQ(page_text(target(), 1, 6), "a\n\nb\nc\nd\n\n");
}

TEST_F(PrintTest, FormFeedClearsTheViewAndGoesHome) {
    label_rows();
    set_view_rows(5, 10, 1);
    // The form feed blanks rows 5-10 and row 25, keeps rows 1-4 and 11-24, and puts the cursor at
    // the view's top-left, so X lands at 5,1.
    print_text("\fX", 0);
    const std::vector<std::string> rows = page_rows(target());
    EXPECT_EQ(rows[3], "row 4");
    EXPECT_EQ(rows[4], "X");
    EXPECT_EQ(rows[9], "");
    EXPECT_EQ(rows[10], "row 11");
    EXPECT_EQ(rows[24], "");  // the page's last row is cleared too
}

TEST_F(PrintTest, OtherControlCodesAreWrittenAsGlyphs) {
    // The string is built from ints so it keeps its leading NUL. Codes 7, 9-13 and 28-31 are left
    // out because they act instead of printing. Each of the 14 codes takes one cell, so the cursor
    // ends at column 15.
    const std::string codes = {0, 1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 20, 27, '\xFF'};
    print_text(codes, 0);
    const std::string row = row_text(target(), 1);
    EXPECT_EQ(row.substr(0, codes.size()), codes);
    EXPECT_EQ(target().column, static_cast<int32_t>(codes.size()) + 1);
}

TEST_F(PrintTest, WrittenCellsTakeTheCurrentColours) {
    struct Case {
        int32_t foreground, background;
        uint8_t attribute;
    };
    // 20 on 3 gives 4 + 0x30 + 0x80 = 0xB4. Background 9 gives the same 0x1E as background 1, so
    // only its low three bits reach the cell.
    const Case cases[] = {{8, 0, 0x08}, {14, 1, 0x1E}, {20, 3, 0xB4}, {14, 9, 0x1E}, {7, 0, 0x07}};
    for (const Case& c : cases) {
        SCOPED_TRACE("colours " + std::to_string(c.foreground) + " on " +
                     std::to_string(c.background));
        fresh_text_runtime();
        set_color(c.foreground, c.background, 0, color_foreground_given | color_background_given);
        // Finishing the 80-character line takes a single break, so row 2 is never written and
        // keeps the start-up attribute 0x07.
        print_text(eighty, 1);
        EXPECT_TRUE(row_has_attribute(target(), 1, c.attribute));
        EXPECT_TRUE(row_has_attribute(target(), 2, 0x07));  // not written
        move_to(24, 1);
        print_text("", 1);  // scroll: the new bottom row carries the colours
        EXPECT_TRUE(row_is_blank(target(), 24, c.attribute));
    }
}

TEST_F(PrintTest, PendingErrorMakesPrintANoOp) {
    // With error 5 pending, print_text changes no cell and leaves the cursor at 1,1.
    raise_error(5);
    print_text("ignored", 1);
    EXPECT_EQ(page_text(target()), std::string(25, '\n'));
    EXPECT_EQ(target().row, 1);
    EXPECT_EQ(target().column, 1);
}

}  // namespace
