// The game Tarrowgate played through its window: the launch of the game under test and
// GameSession, the window with the moves of a player (game_moves.h) and the screen checks
// (game_screens.h).
#pragma once

#include <string>
#include <vector>

#include "tests/acceptance/game_moves.h"
#include "tests/acceptance/game_screens.h"
#include "tests/acceptance/window_driver.h"

namespace acceptance {

// The launch options for the game; `case_name` names the log file in the build folder.
LaunchOptions game_launch(const std::string& case_name,
                          std::vector<std::string> environment = {});
// The same with the process clock running `speed` times faster (libfaketime): the whole process
// sees time pass faster, its sleeps included.
LaunchOptions sped_up_game_launch(const std::string& case_name, int speed);

// A session of the game in its window with the moves of a player.
class GameSession : public GameMoves<WindowSession> {};

}  // namespace acceptance
