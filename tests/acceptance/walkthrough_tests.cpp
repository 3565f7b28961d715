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

    for (const Step& step : walkthrough) {
        SCOPED_TRACE(std::string("\"") + step.command + "\" in location " +
                     std::to_string(step.at));
        ASSERT_TRUE(game.enter_command(step.at, step.command));
        switch (step.outcome) {
        case Outcome::moves:
            ASSERT_TRUE(game.wait_for_turn(step.to));
            break;
        case Outcome::redraws:
            ASSERT_TRUE(game.wait_for_turn(step.at));
            break;
        case Outcome::shows: {
            Screen screen;
            ASSERT_TRUE(game.wait_for_layout(std::string("the screen of ") + step.command,
                                             step.layout, &screen));
            if (step.fact != nullptr) {
                EXPECT_NE(joined_text(screen).find(step.fact), std::string::npos)
                    << "the screen does not mention " << step.fact << "\n" << screen_text(screen);
            }
            if (step.picture != nullptr) {
                EXPECT_TRUE(game.save_picture(step.picture));
            }
            ASSERT_TRUE(game.dismiss());
            ASSERT_TRUE(game.wait_for_turn(step.at));
            break;
        }
        }
    }

    ASSERT_TRUE(game.enter_command(8, "PRESENT EVIDENCE"));
    ASSERT_TRUE(game.wait_for_layout("the first confession page", confession_first_page, nullptr,
                                     ending_foreground, ending_background));
    EXPECT_TRUE(game.save_picture("acceptance_confession.png"));
    ASSERT_TRUE(game.dismiss());
    ASSERT_TRUE(game.wait_for_layout("the second confession page", confession_second_page,
                                     nullptr, ending_foreground, ending_background));
    ASSERT_TRUE(game.dismiss());
    ASSERT_TRUE(game.wait_for_layout("the closing prompt under the second page",
                                     confession_second_page, nullptr, ending_foreground,
                                     ending_background, true));
    ASSERT_TRUE(game.finish_at_closing_prompt(ending_foreground, ending_background));
}

}  // namespace
}  // namespace acceptance
