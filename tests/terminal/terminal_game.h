// The moves of a player of Tarrowgate at a terminal: the window suite's moves and screen checks
// (tests/acceptance/game_moves.h) made on a TmuxSession's pane instead of the window.
#pragma once

#include <string>
#include <vector>

#include "tests/acceptance/game_moves.h"
#include "tests/terminal/tmux_session.h"

namespace terminal_suite {

// The game built beside the suite (or TARROWGATE_UNDER_TEST), in an 80x25 pane unless told.
TmuxLaunch game_in_terminal(std::vector<std::string> environment = {}, int columns = 80,
                            int rows = 25);

class TerminalGame : public acceptance::GameMoves<TmuxSession> {
public:
    // Waits for the closing prompt on row 25, presses a key, expects exit status 0 and the
    // terminal given back.
    ::testing::AssertionResult finish_at_closing_prompt(int foreground, int background);
};

}  // namespace terminal_suite
