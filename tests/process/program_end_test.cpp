// The closing prompt and its wait. end_program runs on its own thread against the fake clock:
// key reports are delivered from the fake sleep at scheduled times, and the fake sleep throws
// once the thread has parked, which brings the never-returning call back to the test.
#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/signals.h"
#include "runtime/display/display_control.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/private/frame_exchange.h"
#include "runtime/input/key_intake.h"
#include "runtime/input/key_queue.h"
#include "runtime/input/private/key_intake_internal.h"
#include "runtime/process/program_end.h"
#include "runtime/text/cursor.h"
#include "runtime/text/screen.h"
#include "tests/support/input_fixture.h"
#include "tests/support/fresh_text_runtime.h"
#include "tests/support/key_reports.h"
#include "tests/support/page_text.h"

namespace {

// These are the codes handed to deliver_special for the up arrow, left Shift and left Alt.
constexpr int special_up_arrow = 101, special_shift_left = 112, special_alt_left = 116;

// One scripted key event. `kind` picks which intake call receives it, and `action` lets a press
// and its release be scheduled at different times, as the Alt+Enter case needs.
struct KeyReport {
    enum Kind { character, special, pause_key, stop_request } kind;
    int value = 0;
    enum Action { press_and_release, press_only, release_only } action = press_and_release;
};

struct Scheduled {
    int64_t after_ms;  // since end_program started
    KeyReport report;
};

// `parked` means end_program threw ProgramParked; `still_waiting` means SleptTooLong ended it
// because no report ended the wait within the sleep budget.
enum class Ending { parked, still_waiting };

struct Outcome {
    Ending ending = Ending::still_waiting;
    // Only 100 ms entries in the fake's sleep log are counted, so sleeps of other lengths do not
    // change this number.
    int polls = 0;  // 100 ms sleeps taken
};

// The loop makes a down pass and then an up pass. release_only skips the down pass and press_only
// skips the up pass, and a stop request is raised on the down pass alone.
void press_and_release(const KeyReport& report) {
    for (const bool down : {true, false}) {
        if (down && report.action == KeyReport::release_only) continue;
        if (!down && report.action == KeyReport::press_only) continue;
        switch (report.kind) {
        case KeyReport::character:
            deliver_character(static_cast<unsigned char>(report.value), down);
            break;
        case KeyReport::special:
            deliver_special(report.value, down);
            break;
        case KeyReport::pause_key:
            deliver_pause(false, down);
            break;
        case KeyReport::stop_request:
            if (down) runtime_signals().stop_requested = 1;
            break;
        }
    }
}

class ProgramEnd : public FreshInput {
protected:
    // Cases in one test call SetUp again, so the fake input, the text runtime and both key queues
    // start fresh for each case.
    void SetUp() override {
        FreshInput::SetUp();
        fresh_text_runtime();
        reset_key_queues();
    }

    // Runs end_program on a thread of its own with the given key reports scheduled.
    Outcome run_end_program(std::vector<Scheduled> schedule) {
        FakeInputPlatform& fake = fake_input_platform();
        const int64_t start_ms = fake.now_ms;
        // The budget is 2,000 ms past what has been slept so far. With 100 ms polls, twenty fit
        // and the 21st throws SleptTooLong.
        fake.sleep_budget_ms = fake.slept_ms + 2'000;
        // The sort is stable so reports due at the same time keep their listed order; at 50 ms the
        // Alt press is delivered before Enter.
        std::stable_sort(schedule.begin(), schedule.end(),
                  [](const Scheduled& a, const Scheduled& b) { return a.after_ms < b.after_ms; });
        size_t next = 0;
        fake.on_sleep = [&](FakeInputPlatform& f) {
            // On each fake sleep, every report whose time has been reached on the fake clock is
            // delivered, in schedule order.
            while (next < schedule.size() && schedule[next].after_ms <= f.now_ms - start_ms) {
                press_and_release(schedule[next++].report);
            }
        };
        Outcome outcome;
        // end_program never returns, so both exceptions are caught inside the thread. The join
        // keeps `schedule`, `next` and `outcome` alive while the thread uses them.
        std::thread program([&] {
            try {
                end_program();
            } catch (const ProgramParked&) {
                outcome.ending = Ending::parked;
            } catch (const SleptTooLong&) {
                outcome.ending = Ending::still_waiting;
            }
        });
        program.join();
        // The hook refers to locals of this call, so it is cleared before they go away.
        fake.on_sleep = nullptr;
        outcome.polls = static_cast<int>(std::count(fake.sleeps_ms.begin(), fake.sleeps_ms.end(), 100));
        return outcome;
    }
};

TEST_F(ProgramEnd, OnlyAKeystrokeOrAStopEndsTheWait) {
    struct Case {
        const char* name;
        std::vector<KeyReport> typed_ahead;
        std::vector<Scheduled> schedule;
        Ending ending;
        int polls;
        uint8_t exit_now;
    };
    const KeyReport esc{KeyReport::character, 27};
    // Esc at 50 ms ends on the first poll. Typed-ahead keys followed by Esc at 250 ms take three
    // polls, showing the earlier keys did not end the wait.
    const Case cases[] = {
        {"Esc", {}, {{50, esc}}, Ending::parked, 1, 1},
        {"an arrow key", {}, {{50, {KeyReport::special, special_up_arrow}}}, Ending::parked, 1, 1},
        {"typed-ahead keys are discarded",
         {{KeyReport::character, 'y'}, {KeyReport::character, 13}},
         {{250, esc}},
         Ending::parked, 3, 1},
        {"Shift alone does not end it", {}, {{50, {KeyReport::special, special_shift_left}}},
         Ending::still_waiting, 21, 0},  // the 21st poll passes the 2 s budget
        {"Shift, then Esc", {}, {{50, {KeyReport::special, special_shift_left}}, {150, esc}},
         Ending::parked, 2, 1},
        {"Alt+Enter does not end it", {},
         {{50, {KeyReport::special, special_alt_left, KeyReport::press_only}},
          {50, {KeyReport::character, 13}},
          {60, {KeyReport::special, special_alt_left, KeyReport::release_only}},
          {150, esc}},
         Ending::parked, 2, 1},
        {"the key after Pause only resumes", {},
         {{50, {KeyReport::pause_key}}, {150, {KeyReport::character, 'x'}}, {250, esc}},
         Ending::parked, 3, 1},
        {"a close request parks without a key", {}, {{150, {KeyReport::stop_request}}},
         Ending::parked, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const KeyReport& report : c.typed_ahead) press_and_release(report);
        const Outcome outcome = run_end_program(c.schedule);
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.polls, c.polls);
        EXPECT_EQ(runtime_signals().exit_now.load(), c.exit_now);
        // A parked thread must have set the low bit of threads_stopped.
        if (c.ending == Ending::parked) {
            EXPECT_EQ(runtime_signals().threads_stopped.load() & 1u, 1u);
        }
    }
}

TEST_F(ProgramEnd, PromptStandsOnTheBlankedBottomRowOfTheVisiblePage) {
    // Foreground 14 on background 1 packs into the attribute 0x1E checked below: (1 << 4) | 14.
    set_color(14, 1, 0, color_foreground_given | color_background_given);
    print_text("The case is closed.", 1);
    locate(25, 30, 0, 0, 0, locate_row_given | locate_column_given);
    print_text("old text on the last row");
    // Writing targets page 1 while page 0 is shown. The prompt must still land on page 0, and the
    // write target must come back to it.
    set_write_target(1);  // the visible page is still page 0
    frame_exchange().auto_display = AutoDisplay::off;  // the game's last display was explicit

    run_end_program({{50, {KeyReport::character, 27}}});

    const Image& page = page_record(0);
    EXPECT_EQ(row_text(page, 1).substr(0, 19), "The case is closed.");
    EXPECT_EQ(page_text(page, 25, 25), "Press any key to continue\n");
    EXPECT_TRUE(row_has_attribute(page, 25, 0x1E));  // yellow on blue, the current colours
    EXPECT_EQ(write_target_handle(), visible_page_handle());
    // The view is narrowed to row 25 alone, so only the prompt row stays in view.
    EXPECT_EQ(page.view_top, 25);
    EXPECT_EQ(page.view_bottom, 25);
    EXPECT_EQ(cursor_row(), 25);
    // "Press any key to continue" is 25 characters starting at column 1, leaving the cursor at
    // column 26.
    EXPECT_EQ(cursor_column(), 26);
    // Page 1, the earlier write target, gets nothing on its bottom row.
    EXPECT_TRUE(row_is_blank(page_record(1), 25));
    EXPECT_EQ(auto_display_state(), AutoDisplay::on);  // so the prompt is shown
}

}  // namespace
