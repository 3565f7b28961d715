// The wall clock stepped while the game runs, as a network time client or a corrected clock
// steps it: the suite's preload library shifts the game's time of day by the offset in a file
// (its monotonic clock and sleeps stay real). Whatever the step, the picture and the countdown
// go on in real time, typing works and closing the window ends the game at once.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/desktop/desktop_session.h"

namespace desktop {
namespace {

using acceptance::countdown_seconds;

// How far the clock steps, how long the game has run by then, and how long the picture is
// watched afterwards. A step back by less than the game has run would stall a timer measured
// on the wall clock for the length of the step; a step back past the start stalls it for good
// once the wall clock has come back to the start, (20 s - run) later.
struct ClockStep {
    const char* name;
    long long offset_ms;
    milliseconds run_before_step;
    milliseconds watched;
};

void PrintTo(const ClockStep& step, std::ostream* out) { *out << step.name; }

class ClockStepped : public ::testing::TestWithParam<ClockStep> {};

void write_offset(const std::string& path, long long offset_ms) {
    std::ofstream file(path, std::ios::trunc);
    file << offset_ms << "\n";
}

// The countdown as the window shows it, and when it was read.
struct Reading {
    double seconds_left = 0;
    std::chrono::steady_clock::time_point at;
};

// One capture that shows a countdown, timed by the middle of the capture: a picture caught in
// the middle of a change does not decode, and is taken again.
::testing::AssertionResult read_countdown(GameSession& game, Reading& reading) {
    const auto give_up = acceptance::now() + milliseconds(3000);
    std::string problem;
    while (acceptance::now() < give_up) {
        Screen screen;
        const auto before = acceptance::now();
        const ::testing::AssertionResult captured = game.capture(screen);
        const auto after = acceptance::now();
        if (captured && countdown_seconds(screen)) {
            reading.at = before + (after - before) / 2;
            reading.seconds_left = *countdown_seconds(screen);
            return ::testing::AssertionSuccess();
        }
        problem = captured ? "no countdown on the screen:\n" + acceptance::screen_text(screen)
                           : std::string(captured.message());
        acceptance::sleep_for(milliseconds(20));
    }
    return ::testing::AssertionFailure() << "no countdown could be read: " << problem;
}

TEST_P(ClockStepped, PictureCountdownTypingAndCloseGoOnInRealTime) {
    const ClockStep& step = GetParam();
    const std::string case_name = std::string("desktop_clock_") + step.name;
    const std::string offset_file = acceptance::artifact_folder() + "/" + case_name + ".offset";
    write_offset(offset_file, 0);

    GameSession game;
    const auto started = acceptance::now();
    ASSERT_TRUE(game.start_game(acceptance::game_launch(
        case_name, {std::string("LD_PRELOAD=") + CLOCK_SHIFT_LIBRARY,
                    "CLOCK_SHIFT_FILE=" + offset_file})));
    ASSERT_TRUE(game.reach_first_turn());

    while (acceptance::now() - started < step.run_before_step) acceptance::sleep_for(milliseconds(50));
    // A step back by 20 s goes past the start only while the game has run less than that.
    if (step.offset_ms == -20'000) {
        ASSERT_LT(acceptance::now() - started, std::chrono::seconds(19))
            << "the game ran too long before the step";
    }
    write_offset(offset_file, step.offset_ms);
    acceptance::sleep_for(milliseconds(300));

    // The readings come from the window, so a picture that stands still shows as a countdown
    // that stands still, while the game's own clock runs on.
    Reading previous;
    ASSERT_TRUE(read_countdown(game, previous));
    const auto watch_until = acceptance::now() + step.watched;
    while (acceptance::now() < watch_until) {
        acceptance::sleep_for(milliseconds(1000));
        Reading next;
        ASSERT_TRUE(read_countdown(game, next));
        const double real_seconds = std::chrono::duration<double>(next.at - previous.at).count();
        ASSERT_NEAR(previous.seconds_left - next.seconds_left, real_seconds, 0.4)
            << "the countdown on the screen went from " << previous.seconds_left << " to "
            << next.seconds_left << " in " << real_seconds << " s of real time";
        previous = next;
    }

    ASSERT_TRUE(game.enter_command(1, "E"));
    ASSERT_TRUE(game.wait_for_turn(2));

    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, milliseconds(1000)));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, ClockStepped,
                         ::testing::Values(ClockStep{"back_12_seconds", -12'000,
                                                     milliseconds(14'000), milliseconds(3'000)},
                                           ClockStep{"back_past_the_start", -20'000,
                                                     milliseconds(15'000), milliseconds(7'000)},
                                           ClockStep{"back_an_hour", -3'600'000, milliseconds(0),
                                                     milliseconds(3'000)},
                                           ClockStep{"forward_two_hours", 7'200'000,
                                                     milliseconds(0), milliseconds(3'000)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
