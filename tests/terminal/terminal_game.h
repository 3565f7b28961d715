// The moves of a player of Tarrowgate at a terminal, on a TmuxSession: the same moves and the
// same checks of the screens as the window suite's GameSession (tests/acceptance/game_play.h),
// read from the pane instead of the window.
#pragma once

#include <string>
#include <vector>

#include "tests/acceptance/game_play.h"
#include "tests/terminal/tmux_session.h"

namespace terminal_suite {

// The game built beside the suite (or TARROWGATE_UNDER_TEST), in an 80x25 pane unless told.
TmuxLaunch game_in_terminal(std::vector<std::string> environment = {}, int columns = 80,
                            int rows = 25);

class TerminalGame : public TmuxSession {
public:
    // Starts the game and waits for the briefing.
    ::testing::AssertionResult start_game(const TmuxLaunch& launch);
    // Briefing -> the blank second screen -> the first turn in location 1.
    ::testing::AssertionResult reach_first_turn(Screen* first_turn = nullptr);
    ::testing::AssertionResult wait_for_turn(int location, Screen* screen = nullptr);
    // At the prompt of `location`: types `text`, waits until the prompt shows it and presses Enter.
    ::testing::AssertionResult enter_command(int location, const std::string& text);
    ::testing::AssertionResult wait_for_layout(const std::string& what,
                                               const std::vector<std::string>& rows,
                                               Screen* screen = nullptr,
                                               int foreground = acceptance::game_foreground,
                                               int background = acceptance::game_background,
                                               bool closing_row = false);
    // A key on the waiting screen, sent again while the screen stands still (a waiting screen
    // empties the keystroke buffer first, so a key a moment too early is lost).
    ::testing::AssertionResult dismiss();
    // Waits for the closing prompt on row 25, presses a key, expects exit status 0 and the
    // terminal given back.
    ::testing::AssertionResult finish_at_closing_prompt(int foreground, int background);
};

}  // namespace terminal_suite
