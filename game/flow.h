// The top of the adventure: the start of the case (briefing, the two key waits, the deadline), the
// turn loop and the turn header with its compass. It reads a command and carries it out, so it
// sits above every other unit of the game.
#pragma once

#include <string_view>

#include "game/state.h"

// Which compass letters a location shows: case-sensitive substring searches of its exits text.
struct CompassMarks {
    bool north = false;
    bool east = false;
    bool south = false;
    bool west = false;
};
CompassMarks compass_marks(std::string_view exits);

// Clears the screen and draws rows 1 to 16: the title frame, the episode and the compass.
void draw_turn_header(const GameState& game);

// The prompt, one command read against the clock, normalised and carried out.
void take_turn(GameState& game);
