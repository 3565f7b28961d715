// The presenters' one call: which frame a presenter is handed, what it is told changed, and the
// pause rule, played on the real builder with the cells written directly.
#include "runtime/display/presenting.h"

#include <gtest/gtest.h>

#include "runtime/core/signals.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/render.h"
#include "runtime/platform/platform.h"
#include "runtime/text/screen.h"
#include "tests/support/fresh_text_runtime.h"

namespace {

// Installed as the sleep seam in SetUp, so nothing the presenting code does can make a test wait
// on the clock.
void sleep_does_nothing(int32_t) {}

class Presenting : public testing::Test {
protected:
    // Every test starts with no built frame, no pause request and the real seams with only sleep
    // replaced, so a frame or pause left by an earlier test cannot change what take_presentation
    // reports.
    void SetUp() override {
        platform::reset_seams();
        platform::seams().sleep_ms = sleep_does_nothing;
        runtime_signals().pause_requested.store(0);
        reset_frame_slots();
        load_palettes_and_fonts();
        fresh_text_runtime();
    }
    // The pause flag and the seams live outside the fixture object, so they are put back here for
    // whatever test runs next.
    void TearDown() override {
        runtime_signals().pause_requested.store(0);
        platform::reset_seams();
    }

    // Writes only the character byte of a cell on the visible page, row-major: on an 80-column
    // page, row 3 column 10 is cell 3 * 80 + 10 = 250. The next build_frame is what turns the
    // write into a frame.
    static void write(int32_t row, int32_t column, char character) {
        Image& page = *visible_image();
        page.cells[row * page.width + column].character = static_cast<uint8_t>(character);
    }
    static void pause(bool on) { runtime_signals().pause_requested.store(on ? 1 : 0); }

    // What this presenter has been handed so far; take_presentation reads its serial to decide
    // whether a frame is new, and updates it.
    ShownFrame shown;
};

TEST_F(Presenting, NothingBeforeTheFirstFrameThenTheWholeOfIt) {
    EXPECT_FALSE(take_presentation(shown).has_frame);
    EXPECT_FALSE(presentation_waiting(shown));

    build_frame();
    EXPECT_TRUE(presentation_waiting(shown));
    const Presentation first = take_presentation(shown);
    ASSERT_TRUE(first.has_frame && first.new_picture);
    EXPECT_EQ(first.changed.change, CellChange::whole) << "nothing was shown to compare with";
    EXPECT_EQ(first.picture.width, 640);
    ASSERT_NE(first.text, nullptr);
    EXPECT_EQ(first.text->columns, 80);
    EXPECT_EQ(shown.serial, first.picture.serial) << "the take records what it handed over";
    EXPECT_FALSE(presentation_waiting(shown));

    // A second take with no new build still reports a frame, so a presenter can redraw, but it is
    // not new.
    const Presentation again = take_presentation(shown);
    EXPECT_TRUE(again.has_frame);
    EXPECT_FALSE(again.new_picture) << "the same frame is not new twice";
}

TEST_F(Presenting, ANewPictureSaysWhichCellsChanged) {
    build_frame();
    take_presentation(shown);
    // Two changes far apart: the reported change is their bounding box, rows 3 to 5 and columns 10
    // to 12.
    write(3, 10, 'A');
    write(5, 12, 'B');
    build_frame();
    const Presentation next = take_presentation(shown);
    ASSERT_TRUE(next.new_picture);
    EXPECT_EQ(next.changed.change, CellChange::cells);
    EXPECT_EQ(next.changed.first_row, 3);
    EXPECT_EQ(next.changed.last_row, 5);
    EXPECT_EQ(next.changed.first_column, 10);
    EXPECT_EQ(next.changed.last_column, 12);
    EXPECT_EQ(next.text->cells[3 * 80 + 10].character, 'A') << "the text is the frame's own";
}

TEST_F(Presenting, APauseHoldsThePictureShownAndItsEndHandsOverEverythingSince) {
    build_frame();
    take_presentation(shown);
    const int64_t held = shown.serial;

    pause(true);
    write(0, 0, 'X');
    build_frame();
    const Presentation paused = take_presentation(shown);
    EXPECT_TRUE(paused.paused);
    EXPECT_FALSE(paused.new_picture) << "a paused program's picture stands";
    EXPECT_EQ(shown.serial, held);
    EXPECT_FALSE(presentation_waiting(shown)) << "nothing to do until the pause ends";

    // A second change made during the pause; once the pause ends, both it and the one at row 0
    // must fall in the one change handed over.
    write(24, 79, 'Y');
    build_frame();
    pause(false);
    EXPECT_TRUE(presentation_waiting(shown));
    const Presentation after = take_presentation(shown);
    ASSERT_TRUE(after.new_picture);
    EXPECT_EQ(after.changed.change, CellChange::cells);
    EXPECT_EQ(after.changed.first_row, 0) << "the change made while paused is not lost";
    EXPECT_EQ(after.changed.last_row, 24);
}

// The pause rule holds back only a picture already shown: with nothing shown yet, the first frame
// is handed over even while paused.
TEST_F(Presenting, APresenterThatShowsNothingYetShowsTheFrameEvenWhilePaused) {
    pause(true);
    build_frame();
    EXPECT_TRUE(presentation_waiting(shown));
    EXPECT_TRUE(take_presentation(shown).new_picture);
}

TEST_F(Presenting, FinishingAcknowledgesThePassesReadByTheTake) {
    build_frame();
    const Presentation first = take_presentation(shown);
    EXPECT_TRUE(frame_passes_unacknowledged());
    finish_presentation(first);
    EXPECT_FALSE(frame_passes_unacknowledged());

    // A pass that changes nothing makes no frame, but still asks for an acknowledgement.
    build_frame();
    EXPECT_TRUE(frame_passes_unacknowledged());
    EXPECT_FALSE(presentation_waiting(shown));
    // Acknowledges the pass without a take, since a take would have found no frame to hand over.
    acknowledge_frame_passes();
    EXPECT_FALSE(frame_passes_unacknowledged());
}

}  // namespace
