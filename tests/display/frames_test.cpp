// The frame builder and the slot hand-over, single-threaded on the real text screen (page 0,
// 80x25, font 16). Which cells a pass redrew is found by painting every slot's pixels with a
// marker colour first: a new frame starts from its slot's own pixels or a copy of the previous
// frame's, so every pixel that no longer holds the marker belongs to a cell the pass drew.
#include "runtime/display/display_control.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/private/frame_exchange.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/signals.h"
#include "runtime/display/render.h"
#include "runtime/platform/platform.h"
#include "runtime/text/screen.h"
#include "tests/support/fresh_text_runtime.h"
#include "tests/support/reference_frame.h"

namespace {

// Every slot's pixels are painted with this value before a pass, so any pixel that no longer holds
// it afterwards was written by that pass.
constexpr uint32_t marker = 0x12345678u;
using Cell = std::pair<int32_t, int32_t>;  // 0-based row, column
using CellSet = std::set<Cell>;

// Texts of the message boxes raised during a test, in order; SetUp clears it, and tests that
// expect no reported failure check that it is empty.
std::vector<std::string> alerts;

// Installed as the message-box seam: it records the text and answers ok, so code that raises a box
// goes on without a dialog.
platform::BoxAnswer record_box(const char*, const char* text, platform::BoxKind) {
    alerts.emplace_back(text);
    return platform::BoxAnswer::ok;
}

// The housekeeping thread, squeezed into display_now's 1 ms sleeps.
void sleep_runs_housekeeping(int32_t) { housekeeping_frame_step(); }
// The default sleep seam: waits inside the code under test return at once and run nothing, so no
// frame is built behind a test's back.
void sleep_does_nothing(int32_t) {}

// Each test starts from reset seams, emptied frame slots, loaded palettes and fonts, and a fresh
// text runtime; TearDown resets the seams again so a replaced sleep or message box cannot reach
// the next test.
class FrameBuilder : public testing::Test {
protected:
    void SetUp() override {
        platform::reset_seams();
        platform::seams().message_box = record_box;
        platform::seams().sleep_ms = sleep_does_nothing;
        alerts.clear();
        reset_frame_slots();
        load_palettes_and_fonts();
        fresh_text_runtime();
    }
    void TearDown() override { platform::reset_seams(); }

    // Tests write the visible page's cells and cursor fields directly, so the builder meets the
    // changes the way it meets a program's writes.
    Image& page() { return *visible_image(); }
    // Row-major and 0-based: on the 80-wide page, cell(3, 10) is entry 3 * 80 + 10 = 250.
    TextCell& cell(int32_t row, int32_t column) { return page().cells[row * page().width + column]; }

    // Returns the slot with the highest serial among ready frames, and also frames on screen
    // unless ready_only is set, or -1 when there is none. Because the comparison is a strict
    // greater-than starting from 0, a slot whose serial is 0 is never chosen.
    static int32_t newest_slot(bool ready_only) {
        int32_t newest = -1;
        int64_t newest_serial = 0;
        for (int32_t i = 0; i < frame_slot_count; ++i) {
            const DisplayFrame& slot = frame_exchange().slots[i];
            const FrameState state = slot.state.load();
            const bool usable = state == FrameState::ready || (!ready_only && state == FrameState::on_screen);
            if (usable && slot.serial.load() > newest_serial) {
                newest = i;
                newest_serial = slot.serial.load();
            }
        }
        return newest;
    }
    // 0 means no frame exists yet. Tests compare this value before and after a pass to tell a pass
    // that made a frame from one that gave up.
    static int64_t newest_frame_serial() {
        const int32_t slot = newest_slot(false);
        return slot < 0 ? 0 : frame_exchange().slots[slot].serial.load();
    }

    // Checks the newest frame, ready or on screen, pixel for pixel against reference_frame for the
    // given phase. The size is checked first: 80 columns of 8 pixels make 640, and 25 rows of 16
    // lines make 400. A failure names the x,y of the first pixel that differs.
    testing::AssertionResult newest_frame_matches_page(int32_t blink_phase) {
        const int32_t slot = newest_slot(false);
        if (slot < 0) return testing::AssertionFailure() << "no frame";
        const DisplayFrame& frame = frame_exchange().slots[slot];
        const std::vector<uint32_t> expected = reference_frame(page(), blink_phase);
        if (frame.width != 640 || frame.height != 400)
            return testing::AssertionFailure() << frame.width << "x" << frame.height;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (frame.pixels[i] != expected[i])
                return testing::AssertionFailure() << "pixel " << i % 640 << "," << i / 640;
        }
        return testing::AssertionSuccess();
    }

    // One pass after painting every slot's pixels with the marker; the cells it drew.
    CellSet redrawn_by_next_pass() {
        // Every slot with storage is painted, not only the free ones, because a pass may start
        // from its own slot's older picture or from a copy of another frame.
        for (DisplayFrame& frame : frame_exchange().slots) {
            if (frame.pixels)
                std::fill(frame.pixels.get(), frame.pixels.get() + frame.width * frame.height, marker);
        }
        // If the newest serial is unchanged after the pass, the pass made no frame, and the empty
        // set reports that.
        const int64_t before = newest_frame_serial();
        build_frame();
        CellSet cells;
        if (newest_frame_serial() == before) return cells;  // abandoned
        const DisplayFrame& frame = frame_exchange().slots[newest_slot(false)];
        // Each cell covers 8 by 16 pixels. For cell (3, 10), the top-left pixel is (3 * 16) * 640
        // + 10 * 8 = 30800. One unmarked pixel is enough to count the cell as drawn.
        for (int32_t row = 0; row < 25; ++row)
            for (int32_t column = 0; column < 80; ++column)
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 8; ++x)
                        if (frame.pixels[(row * 16 + y) * 640 + column * 8 + x] != marker)
                            cells.insert({row, column});
        return cells;
    }

    // Advances the blink counter to the start of the other phase.
    static void flip_blink_phase() {
        // Steps the tick counter one at a time until blink_phase_of gives another value, so the
        // counter lands on the first tick of the new phase. From 0 it stops at 8, the tick the
        // later tests treat as phase 1.
        const int32_t phase = blink_phase_of(frame_exchange().blink_ticks.load());
        while (blink_phase_of(frame_exchange().blink_ticks.load()) == phase)
            frame_exchange().blink_ticks.fetch_add(1);
    }
};

// With no earlier frame, all 80 x 25 = 2000 cells are drawn, including the top-left and
// bottom-right cells written here.
TEST_F(FrameBuilder, FirstPassRedrawsEveryCell) {
    cell(0, 0) = {'T', 0x1E};
    cell(24, 79) = {219, 0x04};
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    // Drawn again from scratch it is exactly the page.
    reset_frame_slots();
    // After the reset, the first pass gets latest serial 1 and leaves its frame ready, since no
    // presenter has taken it.
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(0));
    EXPECT_EQ(frame_exchange().latest_frame_serial.load(), 1);
    EXPECT_EQ(frame_exchange().slots[newest_slot(true)].state.load(), FrameState::ready);
    EXPECT_TRUE(alerts.empty());
}

// After the first frame, each pass over an unchanged page makes no frame and draws no cell, yet it
// still raises latest_frame_serial.
TEST_F(FrameBuilder, UnchangedPageAbandonsThePassButAdvancesTheLatestSerial) {
    build_frame();
    const int64_t frame_serial = newest_frame_serial();
    for (int pass = 0; pass < 3; ++pass) {
        const int64_t latest = frame_exchange().latest_frame_serial.load();
        EXPECT_TRUE(redrawn_by_next_pass().empty());
        EXPECT_GT(frame_exchange().latest_frame_serial.load(), latest);
    }
    EXPECT_EQ(newest_frame_serial(), frame_serial);
    // The page has three slots. One holds the first frame and the other two are free, so the slot
    // each abandoned pass took has been given back.
    int32_t free_slots = 0;
    for (const DisplayFrame& slot : frame_exchange().slots)
        free_slots += slot.state.load() == FrameState::free;
    EXPECT_EQ(free_slots, 2) << "an abandoned pass gives its slot back";
}

// Two cells written after a frame: the next pass draws those two cells and nothing else.
TEST_F(FrameBuilder, ChangedCellsAloneAreRedrawnAndTheFrameStaysExact) {
    build_frame();
    cell(3, 10) = {'x', 0x07};
    cell(7, 0) = {' ', 0x70};
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{3, 10}, {7, 0}}));

    cell(12, 40) = {'Q', 0x2A};
    build_frame();
    // The reset drops every slot, so the next pass draws from scratch; its frame must be the
    // reference picture of the page.
    reset_frame_slots();  // draw the same page from scratch for comparison
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// Each step writes a cell, moves the cursor down a row, shows it and turns the phase. The frame
// drawn over the previous one must then equal the reference for the current phase.
TEST_F(FrameBuilder, IncrementalFramesEqualTheFullPicture) {
    build_frame();
    for (int step = 0; step < 5; ++step) {
        cell(step, step * 3) = {static_cast<uint8_t>('a' + step), static_cast<uint8_t>(0x10 + step)};
        page().row = static_cast<int16_t>(step + 2);
        page().cursor_visible = 1;
        flip_blink_phase();
        build_frame();
        EXPECT_TRUE(newest_frame_matches_page(blink_phase_of(frame_exchange().blink_ticks.load())))
            << "step " << step;
    }
}

// The two attributes differ only in bit 7. The 0x8F cell is the one that follows the phase, while
// 0x0F stays put. The page's cursor row and column count from 1, so row 10, column 30 is cell (9,
// 29).
TEST_F(FrameBuilder, BlinkPhaseChangeRedrawsBlinkingCellsAndTheCursorCell) {
    cell(5, 20) = {'B', 0x8F};
    cell(6, 20) = {'P', 0x0F};
    page().row = 10;
    page().column = 30;
    page().cursor_visible = 1;
    build_frame();
    flip_blink_phase();
    // The shown cursor's cell follows the phase too; the plain cell does not.
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{5, 20}, {9, 29}}));
    // Turning back draws the same two cells again. A third pass with no turn draws nothing.
    flip_blink_phase();
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{5, 20}, {9, 29}}));
    EXPECT_TRUE(redrawn_by_next_pass().empty());
    // A hidden cursor's cell looks the same in both phases.
    page().cursor_visible = 0;
    flip_blink_phase();
    // With the cursor hidden, a turn draws only the blinking cell.
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{5, 20}}));
}

// Row 3, column 4 and row 20, column 70 count from 1; they are cells (2, 3) and (19, 69). Both
// must be drawn: the old one to clear the cursor, the new one to paint it.
TEST_F(FrameBuilder, MovingTheCursorRedrawsTheOldAndTheNewCell) {
    page().cursor_visible = 1;
    frame_exchange().blink_ticks.store(8);  // phase 1: the cursor is painted
    page().row = 3;
    page().column = 4;
    build_frame();
    page().row = 20;
    page().column = 70;
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{2, 3}, {19, 69}}));
}

// At column 80 with a pending wrap shown below, the cursor is painted at the start of the next
// row.
TEST_F(FrameBuilder, PendingWrapShowsTheCursorAtTheStartOfTheNextRow) {
    page().cursor_visible = 1;
    page().row = 4;
    page().column = 80;
    page().wrap_state = WrapState::pending_shown_below;
    frame_exchange().blink_ticks.store(8);  // phase 1: the cursor is showing
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(1));
    const DisplayFrame& frame = frame_exchange().slots[newest_slot(false)];
    // Row 5, column 1 is pixel row 4 * 16 + 14 = 78, x 0; that cursor line carries 0xFFAAAAAA. The
    // cell the cursor nominally sits in, (3, 79), stays black on the same line.
    EXPECT_EQ(frame.pixels[(4 * 16 + 14) * 640 + 0], 0xFFAAAAAAu) << "row 5, column 1, line 14";
    EXPECT_EQ(frame.pixels[(3 * 16 + 14) * 640 + 79 * 8], 0xFF000000u);

    // On row 25 there is no row below, and the frame must still equal the reference with the
    // cursor where the page places it.
    page().row = 25;  // on the last row the cursor stays where it is
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(1));
}

// The page is copied away, text is printed with the extra argument 1, the page is copied back, and
// the cursor is restored. The page then equals the last frame, so nothing is drawn and no frame is
// made.
TEST_F(FrameBuilder, RestoringThePreviousContentMakesNoNewFrame) {
    print_text("Before the copy");
    build_frame();
    const int64_t frame_serial = newest_frame_serial();
    const int16_t row = page().row, column = page().column;
    copy_page(0, 1);
    print_text(" and some more text", 1);
    copy_page(1, 0);
    page().row = row;
    page().column = column;
    EXPECT_TRUE(redrawn_by_next_pass().empty());
    EXPECT_EQ(newest_frame_serial(), frame_serial);
}

// Changing one palette entry changes the colours of cells all over the page, and the pass draws
// all 2000 cells.
TEST_F(FrameBuilder, PaletteChangeRedrawsEverything) {
    build_frame();
    page().palette[7] = 0xFF102030u;
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    // After setting entry 7 to 0xFFAAAAAA and building again, the frame must equal the reference
    // of the page as it now stands.
    build_frame();
    page().palette[7] = 0xFFAAAAAAu;
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// After an invalidation, the next pass cannot trust any earlier picture and draws all 2000 cells.
TEST_F(FrameBuilder, InvalidatedComparisonRedrawsEverything) {
    build_frame();
    invalidate_frame_comparison();
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    // A change of the visible page goes through the same hook.
    set_screen_mode(0, 0, 0, 1, 0, 1u << 3);
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    EXPECT_TRUE(redrawn_by_next_pass().empty());
}

TEST_F(FrameBuilder, InvalidationDuringAPassMakesTheNextPassRedrawEverything) {
    // The window thread changes full screen while a pass is reading the page: that pass may
    // already have drawn from the old comparison, so its end must not undo the invalidation.
    build_frame();
    // The page source runs while the pass reads the page, so invalidating inside it places the
    // invalidation in the middle of that pass.
    set_visible_page_source([]() -> Image* {
        invalidate_frame_comparison();
        return visible_image();
    });
    cell(2, 2) = {'P', 0x07};
    build_frame();
    // Passing nullptr restores the default source. The pass after the interrupted one still draws
    // everything, and the one after that draws nothing.
    set_visible_page_source(nullptr);
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    EXPECT_TRUE(redrawn_by_next_pass().empty());
}

// Every slot is marked free and has its invalidation count set to -1, so no slot's own picture and
// no earlier frame can serve as the base. The builder raises exactly one alert with this text and
// still draws a correct full frame.
TEST_F(FrameBuilder, MissingPreviousFrameIsReportedAndTheFrameDrawnInFull) {
    build_frame();
    // Every slot free, and none with a picture of its own to draw over (as if reallocated).
    for (DisplayFrame& slot : frame_exchange().slots) {
        slot.state.store(FrameState::free);
        slot.drawn_for_invalidations = -1;
    }
    cell(0, 0) = {'Z', 0x07};
    build_frame();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Text Screen Update: Failed to locate previous frame's data for comparison");
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// With no visible page the pass builds nothing: no slot gets a serial, yet latest_frame_serial
// still becomes 1.
TEST_F(FrameBuilder, NoVisiblePageBuildsNothing) {
    set_visible_page_source([]() -> Image* { return nullptr; });
    build_frame();
    EXPECT_EQ(newest_frame_serial(), 0);
    EXPECT_EQ(frame_exchange().latest_frame_serial.load(), 1);
    // With the default source restored, the next pass draws the page in full.
    set_visible_page_source(nullptr);
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// Frame 1 goes on screen, and frames 2 and 3 fill the two other slots as ready frames. The fourth
// pass finds no free slot and overwrites the oldest ready frame, 2, leaving serials {1, 3, 4}.
TEST_F(FrameBuilder, OldestReadyFrameIsOverwrittenWhenNoSlotIsFree) {
    // The presenter holds one frame on screen; two more are ready and none is free.
    build_frame();
    ASSERT_TRUE(take_frame_for_display().is_new);
    cell(0, 0) = {'1', 0x07};
    build_frame();
    cell(0, 0) = {'2', 0x07};
    build_frame();
    const int64_t oldest_ready = 2, on_screen = 1;
    cell(0, 0) = {'3', 0x07};
    build_frame();
    std::vector<int64_t> serials;
    for (const DisplayFrame& slot : frame_exchange().slots) serials.push_back(slot.serial.load());
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<int64_t>{on_screen, oldest_ready + 1, 4}));
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// The passes give serials 1, 2 and 3 and use all three slots. The next pass reuses frame 1's slot,
// whose picture predates all three writes, so all three cells are redrawn.
TEST_F(FrameBuilder, AReusedSlotRedrawsWhatDiffersFromItsOwnPicture) {
    // The window never takes a frame: three ready frames, then the oldest one is drawn over.
    build_frame();
    cell(0, 0) = {'1', 0x07};
    build_frame();
    cell(0, 1) = {'2', 0x07};
    build_frame();
    cell(0, 2) = {'3', 0x07};
    // The first frame's picture lacks all three, not only the change since the last pass.
    EXPECT_EQ(redrawn_by_next_pass(), (CellSet{{0, 0}, {0, 1}, {0, 2}}));
    // A picture drawn before an invalidation is not drawn over.
    invalidate_frame_comparison();
    cell(0, 3) = {'4', 0x07};
    EXPECT_EQ(redrawn_by_next_pass().size(), 80u * 25u);
    EXPECT_TRUE(alerts.empty());
}

// Fills an empty FrameText through keep_frame_text, so the caller keeps the previous frame's text
// after its slot is reused.
FrameText copy_of(const FrameText& text) {
    FrameText copy;
    keep_frame_text(copy, text);
    return copy;
}

// Success when every pixel that differs between two frames lies in a cell of `changed`.
testing::AssertionResult changes_inside(const std::vector<uint32_t>& before, const uint32_t* after,
                                        const CellRectangle& changed) {
    // whole allows any difference. With none, inside is always false, so any differing pixel
    // fails. With cells, every differing pixel must fall in the inclusive rectangle. For example,
    // pixel x 83, y 50 is column 10, row 3.
    if (changed.change == CellChange::whole) return testing::AssertionSuccess();
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            const int32_t column = x / 8, row = y / 16;
            const bool inside = changed.change == CellChange::cells &&
                                column >= changed.first_column && column <= changed.last_column &&
                                row >= changed.first_row && row <= changed.last_row;
            if (before[i] != after[i] && !inside)
                return testing::AssertionFailure() << "cell " << row << "," << column << " changed";
        }
    return testing::AssertionSuccess();
}

// In each step, presenter_takes calls take_frame_for_display after the pass, and new_frame states
// whether the pass must make a frame.
TEST_F(FrameBuilder, EveryFrameIsTheFullPictureOfItsPage) {
    // Each step changes the page, then one pass runs; the presenter takes the frames or falls
    // behind, so passes draw over their slot's own older picture, over a copy of the newest
    // frame, or in full. Whichever way, a new frame must be the page drawn from scratch, and the
    // change from the frame before it must lie inside changed_cells of their texts.
    struct Step {
        const char* what;
        void (*change)(Image& page);
        bool flip_phase;
        bool presenter_takes;
        bool new_frame;
    };
    // A cell written back as it was still makes a frame, because the last frame showed the other
    // character. Nothing changed makes none. A turn with no blinking cell and a hidden cursor
    // makes none either.
    static const auto steps = std::to_array<Step>({
        {"first frame: text, a blinking cell, the cursor shown",
         [](Image& p) {
             p.cells[0] = {'T', 0x1E};
             p.cells[5 * 80 + 20] = {'B', 0x8F};
             p.cursor_visible = 1;
             p.row = 4;
             p.column = 6;
         },
         false, false, true},
        {"a cell written", [](Image& p) { p.cells[1 * 80 + 1] = {'x', 0x07}; }, false, false, true},
        {"another cell written", [](Image& p) { p.cells[2 * 80 + 2] = {'y', 0x4E}; }, false, false,
         true},
        {"phase turns: blinking cell and cursor", [](Image&) {}, true, false, true},
        {"cursor moves", [](Image& p) { p.row = 11, p.column = 41; }, false, true, true},
        {"cursor hidden with a cell written",
         [](Image& p) {
             p.cursor_visible = 0;
             p.cells[4 * 80 + 4] = {'z', 0x07};
         },
         false, true, true},
        {"phase turns back", [](Image&) {}, true, true, true},
        {"cursor shown as a block as the phase turns",
         [](Image& p) {
             p.cursor_visible = 1;
             p.cursor_start = 0;
             p.cursor_stop = 15;
         },
         true, false, true},
        {"a cell written back as it was", [](Image& p) { p.cells[1 * 80 + 1] = {' ', 0x07}; },
         false, false, true},
        {"a palette entry past the text colours changed",
         [](Image& p) { p.palette[200] = 0xFF010203u; }, false, false, true},
        {"a text colour changed", [](Image& p) { p.palette[1] = 0xFF204060u; }, false, false,
         true},
        {"invalidation", [](Image&) { invalidate_frame_comparison(); }, false, true, true},
        {"nothing changed", [](Image&) {}, false, true, false},
        {"blinking cell cleared, cursor hidden",
         [](Image& p) {
             p.cells[5 * 80 + 20] = {'B', 0x0F};
             p.cursor_visible = 0;
         },
         false, false, true},
        {"phase turns with nothing that blinks", [](Image&) {}, true, false, false},
        {"cursor shown as the phase turns", [](Image& p) { p.cursor_visible = 1; }, true, false,
         true},
        {"cursor moves under a pending line break",
         [](Image& p) {
             p.row = 7;
             p.column = 80;
             p.wrap_state = WrapState::pending_shown_below;
         },
         false, false, true},
    });
    // The pixels and text of the frame checked in the previous step; the next step's differences
    // are bounded by changed_cells of these two texts.
    std::vector<uint32_t> previous_pixels;
    FrameText previous_text;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int64_t frame_before = newest_frame_serial();
        const int64_t latest_before = frame_exchange().latest_frame_serial.load();
        step.change(page());
        if (step.flip_phase) flip_blink_phase();
        build_frame();
        if (step.presenter_takes) take_frame_for_display();
        EXPECT_GT(frame_exchange().latest_frame_serial.load(), latest_before);
        // This is an ASSERT, because the lines after it read the newest slot's pixels.
        ASSERT_EQ(newest_frame_serial() > frame_before, step.new_frame);
        const DisplayFrame& frame = frame_exchange().slots[newest_slot(false)];
        const int32_t phase = blink_phase_of(frame_exchange().blink_ticks.load());
        if (step.new_frame) {
            EXPECT_TRUE(newest_frame_matches_page(phase));
        } else {
            // When no frame is made, the frame kept must still show the page in the current phase;
            // a slot without pixels compares as an empty vector and fails.
            EXPECT_EQ(frame.pixels.get() == nullptr ? std::vector<uint32_t>{}
                                                    : std::vector<uint32_t>(frame.pixels.get(),
                                                                            frame.pixels.get() + 640 * 400),
                      reference_frame(page(), phase))
                << "the frame kept also shows the page in the new phase";
        }
        // The first step has no earlier frame to compare against.
        if (!previous_pixels.empty()) {
            EXPECT_TRUE(changes_inside(previous_pixels, frame.pixels.get(),
                                       changed_cells(previous_text, frame.text)));
        }
        previous_pixels.assign(frame.pixels.get(), frame.pixels.get() + 640 * 400);
        previous_text = copy_of(frame.text);
    }
    EXPECT_TRUE(alerts.empty());
}

// Here the cursor is painted only in phase 1. Shown in phase 0 and hidden before the turn, it
// changes no pixel, so the pass gives up and returns its slot.
TEST_F(FrameBuilder, APhaseTurnThatShowsNowhereMakesNoFrameYetALaterCursorBlinks) {
    // No blinking cell, and the cursor shown only in phase 0, where it is not painted: the turn
    // to phase 1 with the cursor hidden meanwhile changes no pixel.
    page().cursor_visible = 1;
    print_text("Press any key");
    build_frame();
    const int64_t frame_serial = newest_frame_serial();
    page().cursor_visible = 0;
    flip_blink_phase();  // phase 1
    const int64_t latest = frame_exchange().latest_frame_serial.load();
    build_frame();
    EXPECT_EQ(newest_frame_serial(), frame_serial) << "no frame for the turn";
    EXPECT_GT(frame_exchange().latest_frame_serial.load(), latest) << "the presenter repaints";
    int32_t free_slots = 0;
    for (const DisplayFrame& slot : frame_exchange().slots)
        free_slots += slot.state.load() == FrameState::free;
    EXPECT_EQ(free_slots, 2) << "the slot is given back";

    // Shown again, in the same place, with a change elsewhere: the frame paints it in phase 1,
    // and it blinks from then on.
    page().cursor_visible = 1;
    cell(2, 0) = {'!', 0x07};
    build_frame();
    for (int32_t turn = 0; turn < 4; ++turn) {
        const int32_t phase = blink_phase_of(frame_exchange().blink_ticks.load());
        EXPECT_TRUE(newest_frame_matches_page(phase)) << "turn " << turn;
        if (phase == 1) {
            const DisplayFrame& frame = frame_exchange().slots[newest_slot(false)];
            const int32_t x = (page().column - 1) * 8, y = (page().row - 1) * 16 + 14;
            EXPECT_EQ(frame.pixels[static_cast<size_t>(y) * 640 + x], 0xFFAAAAAAu)
                << "the cursor's line, turn " << turn;
        }
        flip_blink_phase();
        build_frame();
    }
    EXPECT_GT(newest_frame_serial(), frame_serial);
}

// The 10x4 text of a frame whose cursor is painted at column 2, row 1, with a blinking cell at
// column 7, row 3.
FrameText small_text() {
    FrameText text;
    text.columns = 10;
    text.rows = 4;
    text.capacity = 40;
    text.cells.reset(new TextCell[40]);
    std::fill(text.cells.get(), text.cells.get() + 40, blank_cell);
    text.cells[3 * 10 + 7] = {'*', 0x8E};
    for (uint32_t i = 0; i < 16; ++i) text.palette[i] = 0xFF000000u | (i * 0x111111u);
    text.blink_and_cursor.blink_phase = 1;
    text.blink_and_cursor.cursor_column = 2;
    text.blink_and_cursor.cursor_row = 1;
    text.blink_and_cursor.cursor_visible = true;
    text.blink_and_cursor.cursor_lines = {14, 15};
    return text;
}

// Expected results are {change, first_column, first_row, last_column, last_row}, and none comes
// with 0, 0, -1, -1. For example, cells (row 0, column 8) and (row 2, column 1) bound columns 1 to
// 8 and rows 0 to 2.
TEST(ChangedCells, BoundTheCellsWhosePicturesDiffer) {
    struct Case {
        const char* what;
        void (*change)(FrameText& before, FrameText& after);
        CellRectangle expected;
    };
    using enum CellChange;
    static const auto cases = std::to_array<Case>({
        {"nothing", [](FrameText&, FrameText&) {}, {none, 0, 0, -1, -1}},
        {"one cell", [](FrameText&, FrameText& a) { a.cells[1 * 10 + 4].character = 'x'; },
         {cells, 4, 1, 4, 1}},
        {"an attribute alone", [](FrameText&, FrameText& a) { a.cells[0].attribute = 0x70; },
         {cells, 0, 0, 0, 0}},
        {"two cells span a rectangle",
         [](FrameText&, FrameText& a) {
             a.cells[0 * 10 + 8].character = 'x';
             a.cells[2 * 10 + 1].character = 'y';
         },
         {cells, 1, 0, 8, 2}},
        {"cursor moves", [](FrameText&, FrameText& a) { a.blink_and_cursor.cursor_column = 5, a.blink_and_cursor.cursor_row = 2; },
         {cells, 2, 1, 5, 2}},
        {"cursor moves in the phase it is not painted",
         [](FrameText& b, FrameText& a) {
             // In phase 0, with the blinking cell made plain, neither the old cursor place nor the
             // new one shows the cursor, so no cell differs.
             b.blink_and_cursor.blink_phase = a.blink_and_cursor.blink_phase = 0;
             b.cells[3 * 10 + 7].attribute = a.cells[3 * 10 + 7].attribute = 0x0E;
             a.blink_and_cursor.cursor_column = 5;
         },
         {none, 0, 0, -1, -1}},
        {"cursor hidden", [](FrameText&, FrameText& a) { a.blink_and_cursor.cursor_visible = false; },
         {cells, 2, 1, 2, 1}},
        {"cursor lines", [](FrameText&, FrameText& a) { a.blink_and_cursor.cursor_lines = {0, 15}; },
         {cells, 2, 1, 2, 1}},
        {"cursor lines emptied", [](FrameText&, FrameText& a) { a.blink_and_cursor.cursor_lines = {0, -1}; },
         {cells, 2, 1, 2, 1}},
        {"blink phase: the blinking cell and the cursor",
         [](FrameText&, FrameText& a) { a.blink_and_cursor.blink_phase = 0; }, {cells, 2, 1, 7, 3}},
        {"blink phase with the cursor hidden",
         [](FrameText& b, FrameText& a) {
             b.blink_and_cursor.cursor_visible = a.blink_and_cursor.cursor_visible = false;
             a.blink_and_cursor.blink_phase = 0;
         },
         {cells, 7, 3, 7, 3}},
        {"blink phase with the cursor off the page",
         [](FrameText& b, FrameText& a) {
             // Row 4 lies past the last row (3) of this 4-row text, so the cursor adds nothing,
             // and the plain cell leaves no change at all.
             b.blink_and_cursor.cursor_row = a.blink_and_cursor.cursor_row = 4;
             b.cells[3 * 10 + 7].attribute = a.cells[3 * 10 + 7].attribute = 0x0E;
             a.blink_and_cursor.blink_phase = 0;
         },
         {none, 0, 0, -1, -1}},
        {"palette", [](FrameText&, FrameText& a) { a.palette[15] = 0xFFFFFFFEu; },
         {whole, 0, 0, 9, 3}},
        {"size", [](FrameText&, FrameText& a) { a.columns = 8, a.rows = 5; },
         {whole, 0, 0, 7, 4}},
        {"cell height", [](FrameText&, FrameText& a) { a.cell_height = 14; }, {whole, 0, 0, 9, 3}},
        {"earlier frame without text", [](FrameText& b, FrameText&) { b.columns = 0; },
         {whole, 0, 0, 9, 3}},
        {"later frame without text", [](FrameText&, FrameText& a) { a.columns = 0; },
         {whole, 0, 0, -1, -1}},
    });
    // The whole cases span the later text: the size case gives columns 0 to 7 and rows 0 to 4. A
    // later text with no columns gives last_column -1.
    for (const Case& c : cases) {
        FrameText before = small_text();
        FrameText after = small_text();
        c.change(before, after);
        const CellRectangle got = changed_cells(before, after);
        EXPECT_EQ(got.change, c.expected.change) << c.what;
        EXPECT_EQ((std::array{got.first_column, got.first_row, got.last_column, got.last_row}),
                  (std::array{c.expected.first_column, c.expected.first_row,
                              c.expected.last_column, c.expected.last_row}))
            << c.what;
    }
}

// With nothing built, slot -1 comes back. With two ready frames, the one with serial 7 goes on
// screen and the one with serial 5 is freed.
TEST(FramePresenterChoice, NewestReadyFrameGoesOnScreenAndOlderOnesAreFreed) {
    reset_frame_slots();
    EXPECT_EQ(take_frame_for_display().slot, -1) << "nothing built yet";

    auto& slots = frame_exchange().slots;
    slots[0].state.store(FrameState::ready);
    slots[0].serial.store(5);
    slots[2].state.store(FrameState::ready);
    slots[2].serial.store(7);
    FrameChoice choice = take_frame_for_display();
    EXPECT_EQ(choice.slot, 2);
    EXPECT_TRUE(choice.is_new);
    EXPECT_EQ(slots[2].state.load(), FrameState::on_screen);
    EXPECT_EQ(slots[0].state.load(), FrameState::free);

    // A second call with nothing newer returns the same slot, with is_new false.
    choice = take_frame_for_display();
    EXPECT_EQ(choice.slot, 2);
    EXPECT_FALSE(choice.is_new) << "the frame on screen is presented again";

    // A newer ready frame, serial 9, replaces the one on screen, and the replaced slot is freed.
    slots[1].state.store(FrameState::ready);
    slots[1].serial.store(9);
    choice = take_frame_for_display();
    EXPECT_EQ(choice.slot, 1);
    EXPECT_TRUE(choice.is_new);
    EXPECT_EQ(slots[2].state.load(), FrameState::free);
    EXPECT_EQ(slots[1].state.load(), FrameState::on_screen);

    // A ready frame older than the one on screen is never shown.
    slots[0].state.store(FrameState::ready);
    slots[0].serial.store(3);
    choice = take_frame_for_display();
    EXPECT_EQ(choice.slot, 1);
    EXPECT_FALSE(choice.is_new);
}

// With automatic display already off, display_now builds the frame itself and leaves the state
// off.
TEST_F(FrameBuilder, DisplayNowWithAutomaticDisplayOffBuildsAtOnce) {
    frame_exchange().auto_display.store(AutoDisplay::off);
    display_now();
    EXPECT_TRUE(newest_frame_matches_page(0));
    EXPECT_EQ(auto_display_state(), AutoDisplay::off);
}

// Here each sleep inside display_now runs one housekeeping step, which does the hand-over and
// leaves the state off.
TEST_F(FrameBuilder, DisplayNowHandsOverThroughTheNextHousekeepingPass) {
    platform::seams().sleep_ms = sleep_runs_housekeeping;
    print_text("typed so far");
    display_now();
    EXPECT_EQ(auto_display_state(), AutoDisplay::off);
    EXPECT_TRUE(newest_frame_matches_page(0)) << "the frame shows the page as of the call";

    // Automatic frames have stopped: housekeeping passes build nothing now.
    cell(1, 1) = {'!', 0x07};
    const int64_t latest = frame_exchange().latest_frame_serial.load();
    // The expected 5 ticks count the step run during display_now's wait plus these four; with
    // automatic display off, none of them builds a frame.
    for (int cycle = 0; cycle < 4; ++cycle) housekeeping_frame_step();
    EXPECT_EQ(frame_exchange().latest_frame_serial.load(), latest);
    EXPECT_EQ(frame_exchange().blink_ticks.load(), 5) << "blink ticks go on regardless";

    // Once automatic display is back on, one housekeeping step builds a frame that includes the
    // cell written while it was off.
    set_auto_display();
    housekeeping_frame_step();
    EXPECT_GT(frame_exchange().latest_frame_serial.load(), latest);
    EXPECT_EQ(cell(1, 1).character, '!');
    EXPECT_TRUE(newest_frame_matches_page(0));
}

TEST_F(FrameBuilder, APassUnderWayWhenDisplayNowAsksDoesNotEndTheHandOver) {
    // The request lands while a pass is reading the page, as if the program had written its last
    // change just after the pass read those cells: that pass must not end the hand-over.
    set_visible_page_source([]() -> Image* {
        frame_exchange().auto_display.store(AutoDisplay::switching_off);
        return visible_image();
    });
    build_frame();
    EXPECT_EQ(auto_display_state(), AutoDisplay::switching_off);
    set_visible_page_source(nullptr);
    // Only the following pass, which sees this write, moves the state from switching_off to off.
    cell(4, 4) = {'N', 0x07};  // the change the first pass missed
    build_frame();
    EXPECT_EQ(auto_display_state(), AutoDisplay::off);
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// A real thread runs a housekeeping step every 2 ms, while display_now's own sleeps use the reset
// default seam. At least one step must have run by the time it returns.
TEST_F(FrameBuilder, DisplayNowWaitsForARealHousekeepingThread) {
    platform::reset_seams();
    platform::seams().message_box = record_box;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> passes{0};
    std::thread housekeeping([&] {
        while (!stop.load()) {
            housekeeping_frame_step();
            passes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    cell(2, 2) = {'D', 0x0E};
    display_now();
    const int32_t passes_at_return = passes.load();
    EXPECT_EQ(auto_display_state(), AutoDisplay::off);
    EXPECT_GE(passes_at_return, 1);
    // Three more passes must add no serial, because automatic display stays off.
    const int64_t latest = frame_exchange().latest_frame_serial.load();
    while (passes.load() < passes_at_return + 3) std::this_thread::yield();
    EXPECT_EQ(frame_exchange().latest_frame_serial.load(), latest);
    stop.store(true);
    housekeeping.join();
    // No blinking cell and a hidden cursor: the picture is the same in both phases.
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// With a stop requested, display_now returns without waiting, and the state stays switching_off
// because no pass finished the hand-over.
TEST_F(FrameBuilder, DisplayNowGivesUpWhenTheRuntimeIsStopping) {
    runtime_signals().stop_requested.store(1);
    display_now();  // no housekeeping pass will ever come
    EXPECT_EQ(auto_display_state(), AutoDisplay::switching_off);
}

// With threads marked started, the pause takes effect. The sleep seam runs build_frame so that a
// builder pass happens inside the pause's waits.
TEST_F(FrameBuilder, PauseHandshakeHoldsTheBuilderOff) {
    runtime_signals().threads_started.store(1);
    // While pause_frame_building spins, the "housekeeping thread" runs in its yields.
    platform::seams().sleep_ms = [](int32_t) { build_frame(); };
    pause_frame_building();
    EXPECT_EQ(frame_exchange().frame_pause.load(), FramePause::paused);
    platform::seams().sleep_ms = sleep_does_nothing;
    const int64_t latest = frame_exchange().latest_frame_serial.load();
    // While paused, a pass builds nothing and the latest serial stays. After
    // resume_frame_building, the next pass draws the page.
    build_frame();
    EXPECT_EQ(frame_exchange().latest_frame_serial.load(), latest) << "paused: nothing built";
    resume_frame_building();
    build_frame();
    EXPECT_TRUE(newest_frame_matches_page(0));
}

// The pause is skipped in two cases: when automatic display is off, and when no threads have
// started. In both, frame_pause stays running.
TEST_F(FrameBuilder, PauseIsSkippedWithoutAutomaticDisplayOrThreads) {
    frame_exchange().auto_display.store(AutoDisplay::off);
    runtime_signals().threads_started.store(1);
    pause_frame_building();
    EXPECT_EQ(frame_exchange().frame_pause.load(), FramePause::running);
    frame_exchange().auto_display.store(AutoDisplay::on);
    runtime_signals().threads_started.store(0);
    pause_frame_building();
    EXPECT_EQ(frame_exchange().frame_pause.load(), FramePause::running);
}

}  // namespace
