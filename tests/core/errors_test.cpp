/*
 * Checks how the runtime records, reports and ends on errors, against a fake platform that records
 * message boxes and sleeps and turns a process exit into a thrown ProcessExited carrying the
 * status. raise_error keeps the first ordinary code pending and raises the event flag; a later
 * statement_check reports it in a Yes/No box, or ends the run for codes that are critical at
 * report time. Critical codes given to raise_error or critical_error show an OK box and exit at
 * once, whatever is pending. The fixture holds the fake scope and references to the fake and to
 * the shared runtime signals.
 */
#include "runtime/core/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/core/private/error_dialog.h"
#include "runtime/core/signals.h"
#include "tests/support/fake_platform.h"

namespace {

class ErrorsTest : public ::testing::Test {
protected:
    // Declared before the references so it is constructed first, since members are initialised in
    // declaration order and fake_platform() is read below.
    FakePlatformScope fakes;
    FakePlatform& fake = fake_platform();
    RuntimeSignals& signals = runtime_signals();

    // A critical error shows one OK box with its caption and text, then ends the process as a
    // crash (status 1).
    void expect_critical_exit(const std::function<void()>& raise, const char* caption,
                              const char* text) {
        // Earlier raises in the same test may have left boxes, so the count checked below covers
        // only this raise.
        fake.boxes.clear();
        // Stays -1 when raise returns instead of exiting, so the status check fails rather than
        // passing by chance.
        int status = -1;
        try {
            raise();
        } catch (const ProcessExited& exited) {
            status = exited.status;
        }
        EXPECT_EQ(status, 1);
        // ASSERT rather than EXPECT so boxes[0] below is never read from an empty list.
        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.boxes[0].caption, caption);
        EXPECT_EQ(fake.boxes[0].text, text);
        EXPECT_EQ(fake.boxes[0].kind, platform::BoxKind::ok);
    }
};

// 258 is ignored because 13 is already pending, and neither is critical, so no box is shown until
// a statement check.
TEST_F(ErrorsTest, FirstErrorWinsAndSetsEventPending) {
    raise_error(13);
    raise_error(258);
    EXPECT_TRUE(error_pending());
    EXPECT_EQ(pending_error(), 13u);
    EXPECT_EQ(signals.event_pending, 1);
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(ErrorsTest, ZeroAndNegativeCodesBecomeIllegalFunctionCall) {
    // The state is reset for each code, because with the first error still pending the second
    // raise would be ignored.
    for (int32_t code : {0, -7}) {
        reset_error_state();
        raise_error(code);
        EXPECT_EQ(pending_error(), 5u) << "code " << code;
    }
}

TEST_F(ErrorsTest, MessagesComeFromTheTable) {
    EXPECT_STREQ(error_message(5), "Illegal function call");
    EXPECT_STREQ(error_message(76), "Path not found");
    EXPECT_STREQ(error_message(258), "Invalid handle");
    EXPECT_STREQ(error_message(313), "Source and destination memory have been freed");
    EXPECT_STREQ(error_message(999), "Unprintable error");
    // Code 11 is critical, so the table has no text for it; 0 and 999 fall outside it.
    EXPECT_STREQ(error_message(11), "Unprintable error");  // critical: never reaches the dialog
    EXPECT_STREQ(error_message(0), "Unprintable error");
}

// Every critical code shows its box and then ends the process as a crash (status 1), even when
// an ordinary error is already pending.
TEST_F(ErrorsTest, CriticalCodesShowTheirBoxAndExitWithStatusOne) {
    struct Case {
        int32_t code;
        const char* caption;
        const char* text;
    };
    // The out-of-memory rows carry a number in the caption: 257 gives #1 and 502 through 518 give
    // the code minus 500, so 512 gives #12.
    const Case cases[] = {
        {11, "Critical Error", "Division by zero"},
        {256, "Critical Error", "Out of stack space"},
        {257, "Critical Error #1", "Out of memory"},
        {259, "Critical Error", "Cannot find dynamic library file"},
        {260, "Critical Error", "Sub/Function does not exist in dynamic library"},
        {261, "Critical Error", "Sub/Function does not exist in dynamic library"},
        {262, "Critical Error", "Function unavailable in Nimbrel"},
        {263, "Critical Error", "Paths/Filename illegal in Nimbrel"},
        {270, "Critical Error", "_GL command called outside of SUB _GL's scope"},
        {271, "Critical Error", "END/SYSTEM called within SUB _GL's scope"},
        {502, "Critical Error #2", "Out of memory"},
        {504, "Critical Error #4", "Out of memory"},
        {512, "Critical Error #12", "Out of memory"},
        {518, "Critical Error #18", "Out of memory"},
    };
    // An ordinary error is pending first to show that a critical code bypasses first-error-wins
    // and leaves that pending code untouched.
    raise_error(5);
    for (const Case& c : cases) {
        // The helper's expectations cannot tell which case failed, so the code is attached to any
        // failure inside it.
        SCOPED_TRACE("code " + std::to_string(c.code));
        expect_critical_exit([&] { raise_error(c.code); }, c.caption, c.text);
    }
    EXPECT_EQ(pending_error(), 5u);
}

// The codes the runtime raises itself take the same one path: each names its row of the table.
TEST_F(ErrorsTest, TheRuntimesOwnCriticalCodesShowTheirBoxAndExitWithStatusOne) {
    struct Case {
        CriticalCode code;
        const char* caption;
        const char* text;
    };
    // Each CriticalCode reaches the same table as the numbers above: division_by_zero matches code
    // 11 and string_heap_full matches 512 (#12).
    const Case cases[] = {
        {CriticalCode::division_by_zero, "Critical Error", "Division by zero"},
        {CriticalCode::image_table_full, "Critical Error #2", "Out of memory"},
        {CriticalCode::released_slots_full, "Critical Error #3", "Out of memory"},
        {CriticalCode::local_storage_full, "Critical Error #4", "Out of memory"},
        {CriticalCode::free_descriptors_full, "Critical Error #8", "Out of memory"},
        {CriticalCode::string_list_full, "Critical Error #10", "Out of memory"},
        {CriticalCode::temp_list_full, "Critical Error #11", "Out of memory"},
        {CriticalCode::string_heap_full, "Critical Error #12", "Out of memory"},
    };
    raise_error(13);
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(static_cast<int32_t>(c.code)));
        expect_critical_exit([&] { critical_error(c.code); }, c.caption, c.text);
    }
    EXPECT_EQ(pending_error(), 13u);
}

TEST_F(ErrorsTest, CodesNextToTheCriticalRangesAreOrdinary) {
    // Each value lies just outside a critical code or range from the cases above; 258 sits between
    // 257 and 259.
    for (int32_t code : {10, 12, 255, 258, 264, 269, 272, 501, 519}) {
        reset_error_state();
        raise_error(code);
        EXPECT_EQ(pending_error(), static_cast<uint32_t>(code));
    }
    EXPECT_TRUE(fake.boxes.empty());
}

// No answer is scripted for the fake here; the checks below expect the run to continue, clearing
// the pending error and the event flag without asking to exit.
TEST_F(ErrorsTest, DialogForIllegalFunctionCallAnsweredYesContinues) {
    raise_error(5);
    statement_check(57);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "Unhandled Error #5");
    EXPECT_EQ(fake.boxes[0].text, "Line: 57 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(fake.boxes[0].kind, platform::BoxKind::yes_no);
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(signals.event_pending, 0);
    EXPECT_EQ(signals.exit_now, 0);
    EXPECT_EQ(repeat_statement(), 0);

    // A new error after the report is recorded again.
    raise_error(13);
    // Once reported, the pending slot is free, so first-error-wins records the next code.
    EXPECT_EQ(pending_error(), 13u);
}

TEST_F(ErrorsTest, UnknownCodeIsUnprintableAndABoxThatFailsCountsAsYes) {
    // A box that could not be shown is treated like a yes: the error is cleared and the run goes
    // on.
    fake.answers = {platform::BoxAnswer::failed};
    raise_error(999);
    statement_check(3);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "Unhandled Error #999");
    EXPECT_EQ(fake.boxes[0].text, "Line: 3 (in main module)\nUnprintable error\nContinue?");
    EXPECT_FALSE(error_pending());
}

TEST_F(ErrorsTest, ProcedureLocationIsShownWhenItsLineIsGiven) {
    raise_error(13);
    statement_check(80, 4, "SHOWSCREEN");
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Line: 4 (in SHOWSCREEN)\nType mismatch\nContinue?");
}

TEST_F(ErrorsTest, AnsweringNoSetsExitNowAndParksTheProgramThread) {
    fake.answers = {platform::BoxAnswer::no};
    // The program thread parks in an endless sleep loop; once 160 ms of sleeps have been asked
    // for, the fake throws SleptTooLong so the test can return (ten 16 ms sleeps).
    fake.sleep_budget_ms = 160;
    raise_error(5);
    EXPECT_THROW(statement_check(12), SleptTooLong);
    EXPECT_EQ(signals.exit_now, 1);
    // Bit 0 of threads_stopped marks the program thread as parked.
    EXPECT_EQ(signals.threads_stopped & 1u, 1u);
    for (int32_t ms : fake.sleeps_ms) EXPECT_EQ(ms, 16);
}

TEST_F(ErrorsTest, DialogCriticalRangeShowsOkBoxWithoutQuestionAndExitsOne) {
    // These codes are recorded like ordinary ones at raise time and become critical only when
    // reported: an OK box without the question, captioned with the code, then exit status 1.
    for (uint32_t code : {300u, 313u}) {
        reset_error_state();
        fake.boxes.clear();
        raise_error(static_cast<int32_t>(code));
        int status = -1;
        try {
            statement_check(9);
        } catch (const ProcessExited& exited) {
            status = exited.status;
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.boxes[0].caption, "Critical Error #" + std::to_string(code));
        EXPECT_EQ(fake.boxes[0].text,
                  std::string("Line: 9 (in main module)\n") + error_message(code));
        EXPECT_EQ(fake.boxes[0].kind, platform::BoxKind::ok);
    }
}

TEST_F(ErrorsTest, DialogWithoutBufferExitsOneWithoutABox) {
    // With no buffer for its text the dialog cannot be built, so the statement check exits with
    // status 1 and shows nothing.
    set_dialog_buffer_allocator([](size_t) -> void* { return nullptr; });
    raise_error(5);
    int status = -1;
    try {
        statement_check(1);
    } catch (const ProcessExited& exited) {
        status = exited.status;
    }
    // The default allocator is put back with nullptr before the checks, so later tests build
    // dialogs normally.
    set_dialog_buffer_allocator(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(fake.boxes.empty());
}

// With nothing pending, a statement check only clears the flag: no box and no sleeps.
TEST_F(ErrorsTest, StatementCheckWithoutErrorOnlyClearsEventPending) {
    signals.event_pending = 1;
    statement_check(1);
    EXPECT_EQ(signals.event_pending, 0);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_TRUE(fake.sleeps_ms.empty());
}

TEST_F(ErrorsTest, PauseHoldsTheCheckInTenMillisecondSleepsUntilReleased) {
    signals.pause_requested = 1;
    // Lifts the pause after the third sleep, so the check should wait exactly three 10 ms steps
    // before reporting.
    fake.on_sleep = [](FakePlatform& f) {
        if (f.sleeps_ms.size() == 3) runtime_signals().pause_requested = 0;
    };
    raise_error(5);
    statement_check(2);
    EXPECT_EQ(fake.sleeps_ms, (std::vector<int32_t>{10, 10, 10}));
    EXPECT_EQ(fake.boxes.size(), 1u);  // the error is reported after the pause
}

TEST_F(ErrorsTest, StopDuringPauseParksBeforeAnyDialog) {
    signals.pause_requested = 1;
    fake.sleep_budget_ms = 100;
    // Asks for a stop after the second pause sleep; the third sleep is then the 16 ms parking
    // loop, which ends in SleptTooLong before any box is shown.
    fake.on_sleep = [](FakePlatform& f) {
        if (f.sleeps_ms.size() == 2) runtime_signals().stop_requested = 1;
    };
    raise_error(5);
    EXPECT_THROW(statement_check(2), SleptTooLong);
    EXPECT_EQ(signals.threads_stopped & 1u, 1u);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.sleeps_ms[0], 10);
    EXPECT_EQ(fake.sleeps_ms[1], 10);
    EXPECT_EQ(fake.sleeps_ms[2], 16);
}

TEST_F(ErrorsTest, AlertsAreOkBoxesCaptionedAlert) {
    // Both alert forms give an OK box captioned Alert; a number is shown as its decimal text, sign
    // included.
    show_alert("gluBuild2DMipmaps failed");
    show_alert_number(-42);
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].caption, "Alert");
    EXPECT_EQ(fake.boxes[0].text, "gluBuild2DMipmaps failed");
    EXPECT_EQ(fake.boxes[0].kind, platform::BoxKind::ok);
    EXPECT_EQ(fake.boxes[1].caption, "Alert");
    EXPECT_EQ(fake.boxes[1].text, "-42");
}

}  // namespace
