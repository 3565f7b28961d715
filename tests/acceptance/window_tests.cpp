// The process and its window: closing the window, the Break and Pause keys, the full-screen
// cycle, a window resized by the user, and what the window tells the desktop about itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/display/icon.h"
#include "runtime/display/window/window_identity.h"
#include "tests/acceptance/game_play.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace acceptance {
namespace {

// Closing the window or Break ends the process this quickly (the shutdown polls in steps of
// 16 ms and 100 ms).
constexpr std::chrono::milliseconds prompt_ending{500};

enum class Where { briefing, command_prompt, closing_prompt };

struct CloseCase {
    const char* name;
    Where where;
};

void PrintTo(const CloseCase& close_case, std::ostream* out) { *out << close_case.name; }

class WindowClosed : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WindowClosed, EndsTheProcessWithStatusZero) {
    const CloseCase& close_case = GetParam();
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch(std::string("close_at_") + close_case.name)));
    if (close_case.where != Where::briefing) {
        ASSERT_TRUE(game.reach_first_turn());
    }
    if (close_case.where == Where::closing_prompt) {
        ASSERT_TRUE(game.enter_command(1, "QUIT"));
        ASSERT_TRUE(game.wait_for(
            "the closing prompt",
            [](const Screen& screen) { return screen.row_trimmed(screen_rows) == closing_prompt; }));
    }
    game.close_window();
    int status = -1;
    std::chrono::milliseconds took{};
    ASSERT_TRUE(game.wait_for_exit(status, prompt_ending, &took));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Anywhere, WindowClosed,
    ::testing::Values(CloseCase{"briefing", Where::briefing},
                      CloseCase{"command_prompt", Where::command_prompt},
                      CloseCase{"closing_prompt", Where::closing_prompt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakKey, EndsAtOnceWithoutTheClosingPrompt) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("break")));
    ASSERT_TRUE(game.reach_first_turn());
    game.press_key(XK_Pause, control);
    const auto pressed = now();
    while (game.program_running()) {
        ASSERT_LT(now() - pressed, prompt_ending) << "the program is still running";
        Screen screen;
        if (game.capture(screen)) {
            ASSERT_NE(screen.row_trimmed(screen_rows), closing_prompt)
                << "Break showed the closing prompt";
        }
    }
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, std::chrono::milliseconds(0)));
    EXPECT_EQ(status, 0);
}

TEST(PauseKey, FreezesTheCountdownUntilTheNextKey) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("pause")));
    ASSERT_TRUE(game.reach_first_turn());
    game.press_key(XK_Pause);
    // The program stops at its next step; from then on the window keeps its last frame. Two
    // readings well apart that agree show it has stopped.
    std::optional<double> paused_at;
    const auto give_up = now() + std::chrono::seconds(10);
    while (!paused_at && now() < give_up) {
        Screen first;
        ASSERT_TRUE(game.capture(first));
        sleep_for(std::chrono::milliseconds(400));
        Screen second;
        ASSERT_TRUE(game.capture(second));
        const std::optional<double> before = countdown_seconds(first);
        ASSERT_TRUE(before) << screen_text(first);
        if (before == countdown_seconds(second)) paused_at = before;
    }
    ASSERT_TRUE(paused_at) << "the countdown never stopped after Pause";
    for (int look = 0; look < 5; ++look) {
        sleep_for(std::chrono::milliseconds(300));
        Screen still;
        ASSERT_TRUE(game.capture(still));
        ASSERT_EQ(countdown_seconds(still), paused_at) << "the countdown runs while paused";
    }

    // The next key only resumes: it is not typed.
    game.type_text("x");
    Screen resumed;
    ASSERT_TRUE(game.wait_for(
        "the countdown running again",
        [&](const Screen& screen) {
            const std::optional<double> left = countdown_seconds(screen);
            return left && *left < *paused_at - 0.5;
        },
        &resumed));
    ASSERT_TRUE(game.wait_for_turn(1, &resumed));
    EXPECT_EQ(resumed.row_trimmed(prompt_row(1)), ">") << "the key that resumed was typed";
    // The game goes on as before.
    ASSERT_TRUE(game.enter_command(1, "E"));
    ASSERT_TRUE(game.wait_for_turn(2));
}

TEST(FullScreenCycle, FiveAltEnterPressesReturnToTheWindow) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("alt_enter")));
    ASSERT_TRUE(game.reach_first_turn());
    // The first press covers the screen; the next three change only the scaling and the
    // smoothing; the fifth brings the window back.
    game.press_key(XK_Return, alt);
    ASSERT_TRUE(game.wait_for_geometry(x_screen_width, x_screen_height, std::chrono::seconds(5)));
    for (int press = 2; press <= 4; ++press) {
        sleep_for(std::chrono::milliseconds(300));
        game.press_key(XK_Return, alt);
    }
    sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(game.window_geometry().width, x_screen_width);
    game.press_key(XK_Return, alt);
    ASSERT_TRUE(game.wait_for_geometry(640, 400, std::chrono::seconds(5)));
    ASSERT_TRUE(game.wait_for("the window back at 640x400 with the turn screen",
                              [](const Screen& screen) {
                                  return static_cast<bool>(check_turn_screen(screen, 1));
                              }));
    const WindowGeometry geometry = game.window_geometry();
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 400);
    // Alt+Enter is no command: nothing was typed and no command ran.
    ASSERT_TRUE(game.wait_for_turn(1));
}

TEST(WindowSize, AWindowResizedByTheUserSnapsBack) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("resize")));
    ASSERT_TRUE(game.reach_first_turn());
    game.resize_window(900, 700);
    ASSERT_TRUE(game.wait_for_geometry(900, 700, std::chrono::seconds(5)));
    ASSERT_TRUE(game.wait_for_geometry(640, 400, std::chrono::seconds(5)));
    ASSERT_TRUE(game.wait_for_turn(1));
}

// A CARDINAL property of the window as 32-bit words (Xlib hands format-32 data over as longs).
std::vector<uint32_t> cardinals(Display* display, Window window, const char* name) {
    std::vector<uint32_t> words;
    for (long offset = 0;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), offset, 65536,
                               False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) != Success) {
            break;
        }
        if (type == XA_CARDINAL && format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) words.push_back(static_cast<uint32_t>(longs[i]));
        }
        if (data != nullptr) XFree(data);
        if (after == 0 || type != XA_CARDINAL) break;
        offset += static_cast<long>(count);
    }
    return words;
}

// The desktop entry names the window's class (StartupWMClass), the window manager finds the
// owning process by _NET_WM_PID and shows the icons of _NET_WM_ICON, which must be the same
// picture as the installed icon files.
TEST(WindowIdentity, NamesItsProgramItsProcessAndItsIcon) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("identity")));
    auto* display = static_cast<Display*>(game.x_display());
    const Window window = game.window_id();

    XClassHint class_hint{};
    ASSERT_NE(XGetClassHint(display, window, &class_hint), 0) << "no WM_CLASS";
    const std::string instance = class_hint.res_name, program_class = class_hint.res_class;
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);
    EXPECT_EQ(instance, "tarrowgate");
    EXPECT_EQ(program_class, "Tarrowgate");

    EXPECT_EQ(cardinals(display, window, "_NET_WM_PID"),
              std::vector<uint32_t>{static_cast<uint32_t>(game.program_pid())});
    XTextProperty machine{};
    EXPECT_NE(XGetWMClientMachine(display, window, &machine), 0)
        << "_NET_WM_PID without WM_CLIENT_MACHINE";
    if (machine.value != nullptr) XFree(machine.value);

    const std::vector<uint32_t> icons = cardinals(display, window, "_NET_WM_ICON");
    std::vector<int32_t> sizes;
    for (size_t at = 0; at + 2 <= icons.size();) {
        const auto width = static_cast<int32_t>(icons[at]);
        const auto height = static_cast<int32_t>(icons[at + 1]);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        ASSERT_EQ(width, height);
        ASSERT_GE(width, smallest_icon_size);
        ASSERT_LE(at + 2 + count, icons.size()) << "the icon of size " << width << " is cut short";
        const std::vector<uint32_t> pixels(icons.begin() + static_cast<ptrdiff_t>(at + 2),
                                           icons.begin() + static_cast<ptrdiff_t>(at + 2 + count));
        EXPECT_TRUE(pixels == draw_icon(width).pixels) << "the icon of size " << width;
        sizes.push_back(width);
        at += 2 + count;
    }
    EXPECT_EQ(sizes, std::vector<int32_t>(window_icon_sizes.begin(), window_icon_sizes.end()));

    // The identity takes nothing from the game: it still plays and still closes.
    ASSERT_TRUE(game.reach_first_turn());
    game.close_window();
    int status = -1;
    ASSERT_TRUE(game.wait_for_exit(status, prompt_ending));
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace acceptance
