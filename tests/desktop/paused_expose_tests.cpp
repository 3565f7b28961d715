// A window laid over the game while the Pause key holds it: when it goes away the game's window
// shows the picture it showed before, still paused and still unchanged.
#include <gtest/gtest.h>

#include <optional>

#include "tests/desktop/desktop_session.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace desktop {
namespace {

using acceptance::countdown_seconds;
using acceptance::same_cells;

// Maps a plain white window of another client exactly over the game's window, lets it be drawn,
// and takes it away again: the game's window is exposed.
void cover_and_uncover(WindowSession& session) {
    auto* display = static_cast<Display*>(session.x_display());
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, session.window_id(), root, 0, 0, &x, &y, &child);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(display, root, x, y, acceptance::frame_width,
                                       acceptance::frame_height, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    acceptance::sleep_for(milliseconds(300));
    XDestroyWindow(display, cover);
    XSync(display, False);
}

TEST(PausedGame, AnExposedWindowShowsTheHeldPictureAgain) {
    GameSession game;
    ASSERT_TRUE(game.start_game(acceptance::game_launch("desktop_paused_expose")));
    ASSERT_TRUE(game.reach_first_turn());
    game.press_key(XK_Pause);

    // Paused once two readings well apart agree.
    std::optional<Screen> held;
    const auto give_up = acceptance::now() + std::chrono::seconds(10);
    while (!held && acceptance::now() < give_up) {
        Screen first, second;
        ASSERT_TRUE(game.capture(first));
        acceptance::sleep_for(milliseconds(400));
        ASSERT_TRUE(game.capture(second));
        ASSERT_TRUE(countdown_seconds(first)) << acceptance::screen_text(first);
        if (same_cells(first, second)) held = second;
    }
    ASSERT_TRUE(held) << "the picture never stood still after Pause";

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("cover " + std::to_string(time));
        cover_and_uncover(game);
        ASSERT_TRUE(game.wait_for("the held picture back after the cover went away",
                                  [&](const Screen& screen) { return same_cells(screen, *held); },
                                  nullptr, milliseconds(3000)));
    }
    // Still paused: the picture does not change.
    acceptance::sleep_for(milliseconds(500));
    Screen still;
    ASSERT_TRUE(game.capture(still));
    EXPECT_TRUE(same_cells(still, *held)) << acceptance::screen_text(still);

    // The next key resumes, and the game goes on.
    game.type_text("x");
    ASSERT_TRUE(game.wait_for("the countdown running again", [&](const Screen& screen) {
        const std::optional<double> left = countdown_seconds(screen);
        return left && *left < *countdown_seconds(*held) - 0.5;
    }));
    ASSERT_TRUE(game.enter_command(1, "E"));
    ASSERT_TRUE(game.wait_for_turn(2));
    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, milliseconds(1000)));
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace desktop
