// The X server goes away under the running game, at moments drawn at random across start-up,
// the briefing, typing, full screen and a pause. Whichever of the game's threads and connections
// meets the loss first (the window's, the housekeeping thread's key states), the game ends the
// same way every time: exit status 1 and one line on its standard error, never a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/desktop/desktop_session.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace desktop {
namespace {

using acceptance::alt;

enum class Moment { start_up, briefing, typing, entering_full_screen, full_screen, paused };

struct LostDisplayCase {
    const char* name;
    Moment moment;
    milliseconds latest;  // the server is ended at a moment drawn from [0, latest] after the cue
};

void PrintTo(const LostDisplayCase& c, std::ostream* out) { *out << c.name; }

constexpr int trials_per_moment = 4;

// The test's own connection dies with the server too; it must not take the test with it.
int quiet_io_error(Display*) { return 0; }
void keep_running(Display*, void*) {}

void survive_loss_of(WindowSession& session) {
    XSetIOErrorHandler(quiet_io_error);
    XSetIOErrorExitHandler(static_cast<Display*>(session.x_display()), keep_running, nullptr);
}

// Types a long run of letters from a process of its own, so the keys keep coming while the
// server goes away; the typist ends with the server.
pid_t start_typist(const std::string& display) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execlp("xdotool", "xdotool", "type", "--delay", "8",
               "lookexaminetalktoinventorylookexaminetalktoinventorylookexamine",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A child that has ended and waits to be collected (the session collects its server).
bool ended(pid_t child) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close_paren = line.rfind(')');
    return close_paren != std::string::npos && line.size() > close_paren + 2 &&
           line[close_paren + 2] == 'Z';
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class DisplayLost : public ::testing::TestWithParam<LostDisplayCase> {};

TEST_P(DisplayLost, EndsWithStatusOneAndOneLine) {
    const LostDisplayCase& lost = GetParam();
    std::random_device seed;
    std::mt19937 random(seed());
    for (int trial = 1; trial <= trials_per_moment; ++trial) {
        const milliseconds delay(std::uniform_int_distribution<long>(0, lost.latest.count())(random));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", server ended " +
                     std::to_string(delay.count()) + " ms after the cue");
        const std::string case_name =
            std::string("desktop_lost_display_") + lost.name + "_" + std::to_string(trial);

        GameSession game;
        pid_t typist = -1;
        switch (lost.moment) {
            case Moment::start_up:
                ASSERT_TRUE(game.start(acceptance::game_launch(case_name)));
                break;
            case Moment::briefing:
                ASSERT_TRUE(game.start_game(acceptance::game_launch(case_name)));
                break;
            case Moment::typing:
                ASSERT_TRUE(game.start_game(acceptance::game_launch(case_name)));
                ASSERT_TRUE(game.reach_first_turn());
                typist = start_typist(display_name(game));
                acceptance::sleep_for(milliseconds(100));
                break;
            case Moment::entering_full_screen:
            case Moment::full_screen:
                ASSERT_TRUE(game.start_game(acceptance::game_launch(case_name)));
                ASSERT_TRUE(game.reach_first_turn());
                game.press_key(XK_Return, alt);
                if (lost.moment == Moment::full_screen) {
                    ASSERT_TRUE(wait_for_steady_size(game, acceptance::x_screen_width,
                                                     acceptance::x_screen_height,
                                                     milliseconds(5000), milliseconds(100)));
                }
                break;
            case Moment::paused:
                ASSERT_TRUE(game.start_game(acceptance::game_launch(case_name)));
                ASSERT_TRUE(game.reach_first_turn());
                game.press_key(XK_Pause);
                break;
        }
        const pid_t server = own_x_server_pid(game);
        ASSERT_GT(server, 0) << "the session's X server is not this test's own";
        const std::string socket_path = x_socket_path(game);
        survive_loss_of(game);
        acceptance::sleep_for(delay);
        // Killed outright like a crashed server, or asked to end like one shut down.
        const bool crash = trial % 2 == 1;
        kill(server, crash ? SIGKILL : SIGTERM);

        int status = -1;
        ASSERT_TRUE(game.wait_for_exit(status, milliseconds(3000)))
            << "\ngame output:\n" << read_log(case_name);
        if (typist > 0) {
            kill(typist, SIGKILL);
            waitpid(typist, nullptr, 0);
        }
        // A killed server leaves its socket behind, and later sessions would pass its number by.
        if (crash) {
            while (!ended(server)) acceptance::sleep_for(milliseconds(5));
            unlink(socket_path.c_str());
        }
        EXPECT_EQ(status, 1);
        const std::vector<std::string> lines = lines_of(read_log(case_name));
        EXPECT_EQ(lines.size(), 1u) << "game output:\n" << read_log(case_name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, DisplayLost,
    ::testing::Values(LostDisplayCase{"start_up", Moment::start_up, milliseconds(400)},
                      LostDisplayCase{"briefing", Moment::briefing, milliseconds(500)},
                      LostDisplayCase{"typing", Moment::typing, milliseconds(400)},
                      LostDisplayCase{"entering_full_screen", Moment::entering_full_screen,
                                      milliseconds(150)},
                      LostDisplayCase{"full_screen", Moment::full_screen, milliseconds(300)},
                      LostDisplayCase{"paused", Moment::paused, milliseconds(300)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
