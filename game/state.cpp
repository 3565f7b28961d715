#include "game/state.h"

namespace {

// The exits text of each location, 1 to 8; the LOOK command prints it and the compass is read
// from it.
constexpr auto exits_table = std::to_array<std::string_view>({
    "EAST",                   // 1 garage entrance
    "NORTH, SOUTH, OR WEST",  // 2 crime scene
    "NORTH",                  // 3 waiting room
    "EAST OR SOUTH",          // 4 twisted hallway
    "WEST OR SOUTH",          // 5 box-lined hallway
    "NORTH OR SOUTH",         // 6 smoky corridor
    "NORTH OR EAST",          // 7 dispatch room
    "WEST",                   // 8 Fish's office
});
static_assert(exits_table.size() == location_count);

}  // namespace

GameState new_game_state() {
    GameState game;
    for (int32_t n = 1; n <= location_count; ++n) game.exits[n - 1] = exits_table[n - 1];
    game.command = string_new(0, false);
    return game;
}

std::string_view current_exits(const GameState& game) { return game.exits[game.location - 1]; }
