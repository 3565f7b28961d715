// A whole case played to the confession: every location by the passages between them, every
// general command, every examination and every phrase of every person, commands that only work
// elsewhere, and the winning accusation in Mr. Fish's office.
#include <gtest/gtest.h>

#include "tests/acceptance/game_play.h"
#include "tests/acceptance/walkthrough_route.h"

namespace acceptance {
namespace {

TEST(Walkthrough, EveryLocationPersonAndPhraseThenTheConfessionWins) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("walkthrough")));
    ASSERT_TRUE(game.reach_first_turn());

    ASSERT_NO_FATAL_FAILURE(play_walkthrough(
        game, [&](const char* file_name) { EXPECT_TRUE(game.save_picture(file_name)); }));
}

}  // namespace
}  // namespace acceptance
