// Started from a folder that was deleted (a shell left in a removed build or download folder):
// the game reads no files, so it starts without a word, plays and closes as always.
#include <gtest/gtest.h>

#include "tests/desktop/desktop_session.h"

namespace desktop {
namespace {

TEST(DeletedStartFolder, TheGameStartsSilentlyPlaysAndCloses) {
    acceptance::LaunchOptions options = acceptance::game_launch("desktop_deleted_folder");
    // The shell makes a folder, enters it, removes it and becomes the game there.
    options.arguments = {"-c", "folder=$(mktemp -d) && cd \"$folder\" && rmdir \"$folder\" && exec \"$0\"",
                         options.program};
    options.program = "/bin/sh";

    GameSession game;
    ASSERT_TRUE(game.start_game(options));
    ASSERT_TRUE(game.reach_first_turn());
    ASSERT_TRUE(game.enter_command(1, "E"));
    ASSERT_TRUE(game.wait_for_turn(2));
    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, milliseconds(1000)));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_log("desktop_deleted_folder"), "");
}

}  // namespace
}  // namespace desktop
