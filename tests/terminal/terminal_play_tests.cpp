// The game played in a terminal: the real executable with DISPLAY unset in a tmux pane. The
// whole case to the confession; the same screens as the window's, cell for cell; a pane too small
// and then resized; and every way the game ends leaving the terminal as it found it.
#include <signal.h>

#include <array>
#include <sstream>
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

// A crash, an abort or a signal nobody expects gives the terminal back, then ends the game as
// the signal would have: the shell sees the signal's status. A floating-point exception is the
// runtime's own: its critical error ends the game with status 1.
TEST(TerminalPlay, EveryCrashGivesTheTerminalBack) {
    struct Crash {
        const char* what;
        int signal_number;
        int status;
    };
    const auto crashes = std::to_array<Crash>({
        {"segmentation fault", SIGSEGV, 128 + SIGSEGV},
        {"abort, as std::terminate ends", SIGABRT, 128 + SIGABRT},
        {"bus error", SIGBUS, 128 + SIGBUS},
        {"illegal instruction", SIGILL, 128 + SIGILL},
        {"a user signal", SIGUSR1, 128 + SIGUSR1},
        {"floating-point exception", SIGFPE, 1},
    });
    for (const Crash& crash : crashes) {
        SCOPED_TRACE(crash.what);
        TerminalGame game;
        ASSERT_TRUE(game.start_game(game_in_terminal()));
        kill(game.program_pid(), crash.signal_number);
        int status = -1;
        ASSERT_TRUE(game.wait_for_exit(status, std::chrono::seconds(5)));
        EXPECT_EQ(status, crash.status);
        EXPECT_TRUE(game.terminal_given_back());
    }
}

// Ctrl+Z gives the terminal back and stops the game as a job; "fg" continues it, drawn in full.
// Started by a wrapper shell, the whole job stops, so the prompt comes back all the same.
TEST(TerminalPlay, CtrlZSuspendsTheGameAndFgDrawsItAgain) {
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "started by a wrapper shell" : "started by the shell itself");
        TerminalGame game;
        TmuxLaunch launch = game_in_terminal();
        launch.job_control = true;
        launch.wrapped = wrapped;
        ASSERT_TRUE(game.start_game(launch));
        game.press_key("C-z");
        const auto stopped = [](const std::vector<std::string>& rows) {
            for (const std::string& row : rows) {
                if (row.find("Stopped") != std::string::npos) return true;
            }
            return false;
        };
        ASSERT_TRUE(game.wait_for_rows("the shell's report of the stopped job", stopped));
        EXPECT_EQ(game.pane_format("#{alternate_on}"), "0");
        EXPECT_EQ(game.pane_format("#{cursor_flag}"), "1");
        game.type_text("fg\n");
        ASSERT_NO_FATAL_FAILURE(break_off_from_the_briefing(game, "the briefing drawn again"));
    }
}

// A terminal that reports no size (a serial line) is taken as 80x25, and the game plays.
TEST(TerminalPlay, TerminalOfUnknownSizeIsTakenAsThePagesSize) {
    TerminalGame game;
    TmuxLaunch launch = game_in_terminal();
    launch.before_program = "stty rows 0 cols 0";
    ASSERT_TRUE(game.start_game(launch));
    ASSERT_NO_FATAL_FAILURE(break_off_from_the_briefing(game, "the briefing"));
}

// Keys with a modifier in single-shift form, and the strings terminals send of their own accord
// (a late colour reply, capability and status replies), one of them split across two reads with
// more than the escape wait between them: none types anything, so the command typed after them
// reaches the prompt as typed and is understood.
TEST(TerminalPlay, ModifiedKeysAndTerminalStringsTypeNothing) {
    TerminalGame game;
    ASSERT_TRUE(game.start_game(game_in_terminal()));
    ASSERT_TRUE(game.reach_first_turn());
    game.send_bytes("\x1bO5P\x1bO1;5P\x1bO2S");
    game.send_bytes("\x1b]11;rgb:ffff/ffff/ffff\a");
    game.send_bytes("\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^note\a\x1bXnote\x1b\\");
    game.send_bytes("\x1b]11;rgb:00");
    // The reply's tail comes in a later read, after the wait that would end a lone Escape.
    sleep_for(std::chrono::milliseconds(200));
    game.send_bytes("00/0000/0000\x1b\\");
    ASSERT_TRUE(game.enter_command(1, "HELP"));
    ASSERT_TRUE(game.wait_for_layout("the help screen", help_screen));
    game.press_key("C-c");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end(game));
}

// Without a terminal that can place the cursor, the game says so and ends with status 1,
// leaving the terminal untouched.
TEST(TerminalPlay, TerminalThatCannotShowThePageIsRefused) {
    struct Case {
        const char* setting;
        const char* said;
    };
    const auto cases = std::to_array<Case>({
        {"TERM=dumb", "tarrowgate: no X display, and this terminal (TERM=dumb) cannot show"},
        {"-u TERM", "tarrowgate: no X display, and TERM is not set"},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TerminalGame game;
        ASSERT_TRUE(game.start(game_in_terminal({c.setting})));
        int status = -1;
        ASSERT_TRUE(game.wait_for_exit(status, std::chrono::seconds(10)));
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(game.terminal_given_back());
        std::string normal_screen;
        for (const std::string& row : game.pane_rows()) normal_screen += row + "\n";
        EXPECT_NE(normal_screen.find(c.said), std::string::npos) << normal_screen;
    }
}

// NO_COLOR: the page in the terminal's own colours, even where 24-bit colour is announced; the
// text is all there.
TEST(TerminalPlay, NoColorWritesNoColours) {
    TerminalGame game;
    ASSERT_TRUE(game.start(game_in_terminal({"NO_COLOR=1", "COLORTERM=truecolor"})));
    const auto briefing_ends = [](const std::vector<std::string>& rows) {
        return rows.size() >= 15 && rows[12] == "The Adventure begins...now." &&
               rows[14] == "Press any key to Continue...";
    };
    ASSERT_TRUE(game.wait_for_rows("the briefing's last lines", briefing_ends));
    // Every SGR parameter the pane holds: none selects a colour (30-49, 90-107).
    const std::string pane = game.pane_with_sequences();
    for (size_t at = pane.find("\x1b["); at != std::string::npos; at = pane.find("\x1b[", at + 1)) {
        const size_t end = pane.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || pane[end] != 'm') continue;
        std::stringstream parameters(pane.substr(at + 2, end - at - 2));
        for (std::string parameter; std::getline(parameters, parameter, ';');) {
            const int n = parameter.empty() ? 0 : std::stoi(parameter);
            EXPECT_FALSE((n >= 30 && n <= 49) || (n >= 90 && n <= 107))
                << "a colour sequence: " << pane.substr(at + 1, end - at);
        }
    }
    game.press_key("C-c");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end(game));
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
