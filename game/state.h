// The game's whole state and the places it knows. Everything else in the game works on this one
// record; it sits below every other unit, so it includes none of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/core/rt_string.h"

inline constexpr int32_t location_count = 8;

// The premises, by the numbers the case's map gives them.
namespace place {
inline constexpr int32_t garage_entrance = 1, crime_scene = 2, waiting_room = 3,
                         twisted_hallway = 4, box_lined_hallway = 5, smoky_corridor = 6,
                         dispatch_room = 7, fish_office = 8;
}  // namespace place

// The whole adventure, alive from the start of run_game until the program ends.
struct GameState {
    int32_t location = place::garage_entrance;  // 1..8, changed only by movement
    // The officer hands over all three pieces of evidence in the briefing; nothing takes them away.
    int32_t has_bill = 1;
    int32_t has_cigar = 1;
    int32_t has_bullet_case = 1;
    float limit_minutes = 30;
    float limit_seconds = 0;
    float limit_total_seconds = 60 * limit_minutes + limit_seconds;
    double deadline = 0;  // seconds since midnight at which the case is lost; set once
    std::array<std::string_view, location_count> exits{};  // exits text of location n at n - 1
    RtString* command = nullptr;  // the last command read, normalised
};

// A fresh game: the initial values, with the exits table filled 1 to 8. Makes the `command`
// variable, so the string state must exist.
GameState new_game_state();

// The exits text of the current location ("NORTH, SOUTH, OR WEST").
std::string_view current_exits(const GameState& game);
