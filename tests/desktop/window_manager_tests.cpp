// The window under window managers. Real managers from Debian read the window's size hints and
// offer no maximize and no resize; the suite's stubborn manager maximizes all the same and keeps
// the window maximized while it refuses its requests, which the game answers once and never in
// a loop. After each action the picture is read back and must be the game's screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/desktop_session.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/keysym.h>

namespace desktop {
namespace {

using acceptance::alt;
using acceptance::x_screen_height;
using acceptance::x_screen_width;

constexpr int frame_width = 640, frame_height = 400;
// A window and a manager fighting over the size showed about 30 configure notifications a second;
// a settled window shows none, so a second after an action there may be a straggler at most.
constexpr milliseconds action_period{1500};
constexpr milliseconds quiet_period{1000};
constexpr int stragglers = 1;
constexpr milliseconds close_time{1000};

::testing::AssertionResult hints_fix_the_size(WindowSession& session) {
    const SizeHints hints = size_hints(session);
    if (hints.found && hints.has_min && hints.has_max && hints.min_width == frame_width &&
        hints.min_height == frame_height && hints.max_width == frame_width &&
        hints.max_height == frame_height) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "WM_NORMAL_HINTS do not fix the size at 640x400: found " << hints.found << ", min "
           << (hints.has_min ? std::to_string(hints.min_width) + "x" + std::to_string(hints.min_height)
                             : std::string("none"))
           << ", max "
           << (hints.has_max ? std::to_string(hints.max_width) + "x" + std::to_string(hints.max_height)
                             : std::string("none"));
}

// After an action (the notifications forgotten before it): the window was given another size at
// most `resizes` times, then no fight over the size follows; the window is back at (or still
// at) 640x400, not maximized, and the turn screen of location 1 reads in it.
::testing::AssertionResult settles_with_the_turn_screen(GameSession& game, const std::string& after,
                                                        int resizes = 0) {
    const ConfigureCount during = count_configure_notifies(game, action_period);
    if (during.other_size > resizes) {
        return ::testing::AssertionFailure() << "after " << after << " the window was given "
                                             << during.other_size << " other sizes:"
                                             << during.sizes;
    }
    const ConfigureCount later = count_configure_notifies(game, quiet_period);
    if (later.all > stragglers) {
        return ::testing::AssertionFailure() << "after " << after << ", still " << later.all
                                             << " configure notifications in "
                                             << quiet_period.count() << " ms:" << later.sizes;
    }
    ::testing::AssertionResult steady =
        wait_for_steady_size(game, frame_width, frame_height, milliseconds(5000), milliseconds(300));
    if (!steady) return ::testing::AssertionFailure() << "after " << after << ": " << steady.message();
    if (window_maximized(game)) {
        return ::testing::AssertionFailure() << "after " << after << " the window is still maximized";
    }
    return game.wait_for_turn(1);
}

// What the stubborn manager was asked so far.
struct ManagerCounts {
    long configures = 0, leaves = 0, maximizes = 0;
};

ManagerCounts counts_of(WindowSession& session) {
    const std::vector<long> counts = manager_counts(session);
    if (counts.size() != 3) {
        ADD_FAILURE() << "the stubborn manager published no counts";
        return {};
    }
    return {counts[0], counts[1], counts[2]};
}

class RealManager : public ::testing::TestWithParam<ManagerKind> {};

}  // namespace

void PrintTo(ManagerKind kind, std::ostream* out) { *out << manager_name(kind); }

namespace {

std::string case_name(const char* what, ManagerKind kind) {
    return std::string("desktop_") + what + "_" + manager_name(kind);
}

TEST_P(RealManager, NoMaximizeNoResizeAndAltF4Closes) {
    const std::string name = case_name("sizes", GetParam());
    WindowManager manager(GetParam());
    GameSession game;
    ASSERT_TRUE(game.start_game(manager.launch(acceptance::game_launch(name), name)));
    ASSERT_TRUE(manager.wait_until_managing(game));
    ASSERT_TRUE(game.reach_first_turn());
    ASSERT_TRUE(hints_fix_the_size(game));
    // What metacity offers in its menus and buttons follows from the hints, and it says so in
    // the actions it publishes. (xfwm4 draws no maximize button for it either and refuses the
    // maximize below, though the actions it publishes still list maximize and resize.)
    if (GetParam() == ManagerKind::metacity) {
        const std::vector<std::string> actions = allowed_actions(game);
        EXPECT_FALSE(actions.empty()) << "the manager publishes no allowed actions";
        for (const std::string& action : actions) {
            EXPECT_TRUE(action.find("MAXIMIZE") == std::string::npos &&
                        action != "_NET_WM_ACTION_RESIZE")
                << "the manager still offers " << action;
        }
    }

    forget_configure_notifies(game);
    request_maximize(game, true);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "a maximize"));

    forget_configure_notifies(game);
    drag_frame_corner(game, 200);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "a drag of the frame's corner"));

    forget_configure_notifies(game);
    manager_resize_by_pointer(game, 200);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "the manager's own resize"));

    forget_configure_notifies(game);
    request_size_by_manager(game, 900, 700);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "a resize asked of the manager"));

    forget_configure_notifies(game);
    game.resize_window(900, 700);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "a resize asked by another client"));

    // The game still plays, then the manager's close key ends it.
    ASSERT_TRUE(game.enter_command(1, "E"));
    ASSERT_TRUE(game.wait_for_turn(2));
    game.press_key(XK_F4, alt);
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, close_time));
    EXPECT_EQ(status, 0);
}

// Five Alt+Enter presses under the manager: the hints let the window cover the screen while it
// is full screen and fix its size again afterwards; the picture is read in each unsmoothed
// variant. A click on the title bar's close button ends the game.
TEST_P(RealManager, FullScreenCycleAndTheCloseButton) {
    const std::string name = case_name("fullscreen", GetParam());
    WindowManager manager(GetParam());
    GameSession game;
    ASSERT_TRUE(game.start_game(manager.launch(acceptance::game_launch(name), name)));
    ASSERT_TRUE(manager.wait_until_managing(game));
    ASSERT_TRUE(game.reach_first_turn());
    const auto turn_screen = [](const Screen& screen) {
        return static_cast<bool>(acceptance::check_turn_screen(screen, 1));
    };

    struct Press {
        const char* variant;
        FullscreenMode mode;
        bool readable;  // unsmoothed: every frame pixel lands on whole window pixels
    };
    const Press presses[] = {
        {"stretched", FullscreenMode::stretched, true},
        {"stretched and smoothed", FullscreenMode::stretched, false},
        {"aspect kept", FullscreenMode::aspect_kept, true},
        {"aspect kept and smoothed", FullscreenMode::aspect_kept, false},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.variant);
        game.press_key(XK_Return, alt);
        ASSERT_TRUE(wait_for_steady_size(game, x_screen_width, x_screen_height, milliseconds(5000),
                                         milliseconds(300)));
        const SizeHints hints = size_hints(game);
        EXPECT_FALSE(hints.has_max && (hints.max_width < x_screen_width ||
                                       hints.max_height < x_screen_height))
            << "full screen under size hints of at most " << hints.max_width << "x"
            << hints.max_height;
        if (press.readable) {
            ASSERT_TRUE(wait_for_scaled(game, press.mode, std::string("the turn screen ") + press.variant,
                                        turn_screen));
        }
    }
    game.press_key(XK_Return, alt);
    ASSERT_TRUE(wait_for_steady_size(game, frame_width, frame_height, milliseconds(5000),
                                     milliseconds(300)));
    ASSERT_TRUE(game.wait_for_turn(1));
    ASSERT_TRUE(hints_fix_the_size(game));
    forget_configure_notifies(game);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "the return to the window"));

    click_close_button(game);
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, close_time));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Debian, RealManager,
                         ::testing::Values(ManagerKind::metacity, ManagerKind::xfwm4),
                         [](const auto& info) { return std::string(manager_name(info.param)); });

// A manager that ignores the hints: a maximize is undone once by leaving the maximized state,
// each time it happens; a resize of its own is snapped back.
TEST(StubbornManager, AMaximizeThatHappensAnywayIsUndoneOnceEachTime) {
    WindowManager manager(ManagerKind::stubborn_yielding);
    GameSession game;
    ASSERT_TRUE(game.start_game(manager.launch(acceptance::game_launch("desktop_stubborn_yielding"), "desktop_stubborn_yielding")));
    ASSERT_TRUE(manager.wait_until_managing(game));
    ASSERT_TRUE(game.reach_first_turn());

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("maximize " + std::to_string(time));
        const ManagerCounts before = counts_of(game);
        forget_configure_notifies(game);
        request_maximize(game, true);
        ASSERT_TRUE(settles_with_the_turn_screen(game, "a maximize the manager carried out", 1));
        const ManagerCounts after = counts_of(game);
        EXPECT_EQ(after.maximizes - before.maximizes, 1);
        EXPECT_EQ(after.leaves - before.leaves, 1) << "requests to leave the maximized state";
        EXPECT_LE(after.configures - before.configures, 1) << "configure requests";
    }

    forget_configure_notifies(game);
    game.resize_window(900, 700);
    ASSERT_TRUE(settles_with_the_turn_screen(game, "a resize the manager granted", 1));

    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, close_time));
    EXPECT_EQ(status, 0);
}

// A manager that keeps the window maximized and refuses every request: the game asks once to
// leave the maximized state and then leaves the window as it is, showing the picture 1:1.
TEST(StubbornManager, AWindowKeptMaximizedMeetsNoLoop) {
    WindowManager manager(ManagerKind::stubborn_refusing);
    GameSession game;
    ASSERT_TRUE(game.start_game(manager.launch(acceptance::game_launch("desktop_stubborn_refusing"), "desktop_stubborn_refusing")));
    ASSERT_TRUE(manager.wait_until_managing(game));
    ASSERT_TRUE(game.reach_first_turn());

    const ManagerCounts before = counts_of(game);
    forget_configure_notifies(game);
    request_maximize(game, true);
    ASSERT_TRUE(wait_for_steady_size(game, x_screen_width, x_screen_height, milliseconds(5000),
                                     milliseconds(300)));
    const ConfigureCount later = count_configure_notifies(game, quiet_period, x_screen_width,
                                                          x_screen_height);
    EXPECT_LE(later.all, stragglers) << later.sizes;
    const ManagerCounts after = counts_of(game);
    EXPECT_EQ(after.leaves - before.leaves, 1) << "requests to leave the maximized state";
    EXPECT_LE(after.configures - before.configures, 1) << "configure requests";
    ASSERT_TRUE(wait_for_scaled(game, FullscreenMode::windowed, "the turn screen 1:1 at the top left",
                                [](const Screen& screen) {
                                    return static_cast<bool>(acceptance::check_turn_screen(screen, 1));
                                }));

    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, close_time));
    EXPECT_EQ(status, 0);
}

// A manager that crashed leaves the root window naming a check window that is gone. The window
// library gives up at start-up when it asks that window about the manager; the game then ends as
// on any failing display, with status 1 and one line, not a crash in the C library's exit.
TEST(DeadManager, ItsLeftoverAnnouncementEndsTheStartWithOneLine) {
    acceptance::LaunchOptions options = acceptance::game_launch("desktop_dead_manager");
    options.arguments = {"-c", "\"$0\" --vanish && exec \"$1\"", STUBBORN_MANAGER, options.program};
    options.program = "/bin/sh";
    GameSession game;
    EXPECT_FALSE(game.start(options)) << "the window came up all the same";
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, milliseconds(5000)));
    EXPECT_EQ(status, 1);
    const std::string output = read_log("desktop_dead_manager");
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.rfind("tarrowgate: ", 0), 0u) << output;
}

}  // namespace
}  // namespace desktop
