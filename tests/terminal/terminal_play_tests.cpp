// The game played in a terminal: the real executable with DISPLAY unset in a tmux pane. The
// whole case to the confession; the same screens as the window's, cell for cell; a pane too small
// and then resized; and every way the game ends leaving the terminal as it found it.
#include <signal.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/acceptance/game_play.h"
#include "tests/acceptance/walkthrough_route.h"
#include "tests/terminal/terminal_game.h"

namespace terminal_suite {
namespace {

using namespace acceptance;

// The game ends with status 0 and leaves the terminal as it found it.
void expect_clean_end(TerminalGame& game) {
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, std::chrono::seconds(5)));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(game.terminal_given_back());
}

// The briefing drawn in full, the way to the first turn, then Ctrl+C ends the game cleanly.
void break_off_from_the_briefing(TerminalGame& game, const std::string& what) {
    ASSERT_TRUE(game.wait_for_layout(what, briefing_layout));
    ASSERT_TRUE(game.reach_first_turn());
    game.press_key("C-c");
    expect_clean_end(game);
}

TEST(TerminalPlay, WholeCaseToTheConfessionAndTheClosingPrompt) {
    TerminalGame game;
    ASSERT_TRUE(game.start_game(game_in_terminal({"-u COLORTERM"})));
    Screen first_turn;
    ASSERT_TRUE(game.reach_first_turn(&first_turn));

    // The countdown runs while a command is typed.
    const double first_reading = *countdown_seconds(first_turn);
    Screen later;
    ASSERT_TRUE(game.wait_for(
        "the countdown to run on",
        [&](const Screen& current) {
            const auto seconds = countdown_seconds(current);
            return seconds && *seconds < first_reading - 0.5;
        },
        &later));
    EXPECT_GT(*countdown_seconds(later), 29 * 60.0);

    ASSERT_NO_FATAL_FAILURE(play_walkthrough(game));
}

// The window's decoded picture and the pane, cell for cell: characters, and the colours the
// window shows (a blank's foreground cannot be seen in either). The countdown differs by the
// moment each was read, so its field is left out of the first turn.
testing::AssertionResult same_screens(const Screen& window, const Screen& terminal,
                                      bool without_countdown = false) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            if (without_countdown && row == 2 && column >= 32 && column <= 42) continue;
            const DecodedCell& w = window.at(row, column);
            const DecodedCell& t = terminal.at(row, column);
            if (w.character != t.character || w.foreground != t.foreground ||
                w.background != t.background) {
                return testing::AssertionFailure()
                       << "row " << row << ", column " << column << ": the window shows "
                       << int{w.character} << " (" << w.foreground << " on " << w.background
                       << "), the terminal " << int{t.character} << " (" << t.foreground << " on "
                       << t.background << ")\nwindow:\n"
                       << screen_text(window) << "terminal:\n" << screen_text(terminal);
            }
        }
    }
    return testing::AssertionSuccess();
}

TEST(TerminalPlay, BriefingFirstTurnAndHelpMatchTheWindowCellForCell) {
    GameSession window;
    ASSERT_TRUE(window.start_game(game_launch("terminal_comparison")));
    TerminalGame terminal;
    ASSERT_TRUE(terminal.start_game(game_in_terminal({"COLORTERM=truecolor"})));

    Screen in_window, in_terminal;
    ASSERT_TRUE(window.capture(in_window));
    ASSERT_TRUE(terminal.capture(in_terminal));
    EXPECT_TRUE(same_screens(in_window, in_terminal)) << "the briefing";

    ASSERT_TRUE(window.reach_first_turn(&in_window));
    ASSERT_TRUE(terminal.reach_first_turn(&in_terminal));
    EXPECT_TRUE(same_screens(in_window, in_terminal, true)) << "the first turn";

    ASSERT_TRUE(window.enter_command(1, "HELP"));
    ASSERT_TRUE(terminal.enter_command(1, "HELP"));
    const std::vector<std::string>& help = help_screen;
    ASSERT_TRUE(window.wait_for_layout("the help screen", help, &in_window));
    ASSERT_TRUE(terminal.wait_for_layout("the help screen", help, &in_terminal));
    EXPECT_TRUE(same_screens(in_window, in_terminal)) << "the help screen";
}

TEST(TerminalPlay, SmallPaneAsksForALargerOneAndRecoversWhenResized) {
    TerminalGame game;
    ASSERT_TRUE(game.start(game_in_terminal({}, 60, 20)));
    const std::string asked = "Please make this terminal at least 80x25; it is 60x20.";
    ASSERT_TRUE(game.wait_for_rows("the line asking for a larger terminal",
                                   [&](const std::vector<std::string>& rows) {
                                       if (rows.empty() || rows[0] != asked) return false;
                                       for (size_t n = 1; n < rows.size(); ++n) {
                                           if (!rows[n].empty()) return false;
                                       }
                                       return true;
                                   }));
    game.resize(80, 25);
    // The briefing, drawn in full: nothing of it was lost while the terminal was too small.
    ASSERT_NO_FATAL_FAILURE(break_off_from_the_briefing(game, "the briefing"));
}

// Ctrl+C ends the game as Break does; hang-up and termination signals as a closed window does;
// each through the one shutdown, with status 0 and the terminal as it was.
TEST(TerminalPlay, EveryEndingGivesTheTerminalBack) {
    struct Ending {
        const char* what;
        const char* key;  // a key to press, or nullptr to send `signal_number`
        int signal_number;
    };
    const auto endings = std::to_array<Ending>({
        {"Ctrl+C", "C-c", 0},
        {"hang-up", nullptr, SIGHUP},
        {"termination", nullptr, SIGTERM},
    });
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        TerminalGame game;
        ASSERT_TRUE(game.start_game(game_in_terminal()));
        ASSERT_TRUE(game.reach_first_turn());
        if (ending.key != nullptr) {
            game.press_key(ending.key);
        } else {
            kill(game.program_pid(), ending.signal_number);
        }
        ASSERT_NO_FATAL_FAILURE(expect_clean_end(game));
    }
}

// Ctrl+Z gives the terminal back and stops the game as a job; "fg" continues it, drawn in full.
TEST(TerminalPlay, CtrlZSuspendsTheGameAndFgDrawsItAgain) {
    TerminalGame game;
    TmuxLaunch launch = game_in_terminal();
    launch.job_control = true;
    ASSERT_TRUE(game.start_game(launch));
    game.press_key("C-z");
    ASSERT_TRUE(game.wait_for_rows("the shell's report of the stopped job",
                                   [](const std::vector<std::string>& rows) {
                                       for (const std::string& row : rows) {
                                           if (row.find("Stopped") != std::string::npos) return true;
                                       }
                                       return false;
                                   }));
    EXPECT_EQ(game.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(game.pane_format("#{cursor_flag}"), "1");
    game.type_text("fg\n");
    ASSERT_NO_FATAL_FAILURE(break_off_from_the_briefing(game, "the briefing drawn again"));
}

// A box cannot be shown without a display: its caption and text go to standard error on the
// normal screen, and the answer is that of a box that failed. The error dialog then lets the game
// go on; a critical error ends it with status 1. The texts stay on the normal screen.
TEST(TerminalPlay, ErrorBoxesAreWrittenOnTheNormalScreen) {
    struct Fault {
        const char* setting;
        bool game_goes_on;
        int status;
        std::vector<std::string> lines;
    };
    const std::vector<Fault> faults = {
        {"TARROWGATE_FAULT=error:5", true, 0,
         {"Unhandled Error #5", "Line: ", "Illegal function call", "Continue?"}},
        {"TARROWGATE_FAULT=critical:11", false, 1, {"Critical Error", "Division by zero"}},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.setting);
        TerminalGame game;
        TmuxLaunch launch = game_in_terminal({fault.setting});
        launch.program = TARROWGATE_FAULTS_EXECUTABLE;
        if (fault.game_goes_on) {
            ASSERT_TRUE(game.start_game(launch));
            game.press_key("C-c");
        } else {
            ASSERT_TRUE(game.start(launch));
        }
        int status = -1;
        ASSERT_TRUE(game.wait_for_exit(status, std::chrono::seconds(10)));
        EXPECT_EQ(status, fault.status);
        EXPECT_TRUE(game.terminal_given_back());
        std::string normal_screen;
        for (const std::string& row : game.pane_rows()) normal_screen += row + "\n";
        for (const std::string& line : fault.lines) {
            EXPECT_NE(normal_screen.find(line), std::string::npos)
                << "\"" << line << "\" is not on the normal screen:\n" << normal_screen;
        }
    }
}

TEST(TerminalPlay, KilledPaneEndsTheGame) {
    TerminalGame game;
    ASSERT_TRUE(game.start_game(game_in_terminal()));
    game.kill_pane();
    const auto deadline = now() + std::chrono::seconds(5);
    while (game.program_running() && now() < deadline) sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(game.program_running()) << "the game outlived its terminal";
}

}  // namespace
}  // namespace terminal_suite
