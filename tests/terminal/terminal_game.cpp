/*
 * Builds the tmux launch of the game and adds, to the shared closing-prompt move, the check that
 * the terminal was left as the game found it.
 */
#include "tests/terminal/terminal_game.h"

#include <cstdlib>

namespace terminal_suite {

TmuxLaunch game_in_terminal(std::vector<std::string> environment, int columns, int rows) {
    TmuxLaunch launch;
    const char* other = std::getenv("TARROWGATE_UNDER_TEST");
    launch.program = other != nullptr ? other : TARROWGATE_EXECUTABLE;
    launch.environment = std::move(environment);
    launch.columns = columns;
    launch.rows = rows;
    return launch;
}

::testing::AssertionResult TerminalGame::finish_at_closing_prompt(int foreground, int background) {
    ::testing::AssertionResult finished =
        GameMoves::finish_at_closing_prompt(foreground, background);
    // A failed finish is returned as it stands, so the terminal is checked only once the game has
    // ended as expected.
    if (!finished) return finished;
    return terminal_given_back();
}

}  // namespace terminal_suite
