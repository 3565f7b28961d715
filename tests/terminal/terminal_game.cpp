#include "tests/terminal/terminal_game.h"

#include <cctype>
#include <cstdlib>

namespace terminal_suite {

namespace {

using namespace acceptance;

constexpr std::chrono::milliseconds settle_before_key{100};
constexpr std::chrono::milliseconds key_answer_wait{3000};
constexpr int key_attempts = 4;

bool same_cells(const Screen& first, const Screen& second) {
    for (size_t n = 0; n < first.cells.size(); ++n) {
        const DecodedCell& a = first.cells[n];
        const DecodedCell& b = second.cells[n];
        if (a.character != b.character || a.foreground != b.foreground ||
            a.background != b.background) {
            return false;
        }
    }
    return true;
}

// What the prompt shows of typed keys: letters upper-cased and blanks.
std::string kept_by_entry(const std::string& typed) {
    std::string kept;
    for (const char c : typed) {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == ' ') {
            kept += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return kept;
}

}  // namespace

TmuxLaunch game_in_terminal(std::vector<std::string> environment, int columns, int rows) {
    TmuxLaunch launch;
    const char* other = std::getenv("TARROWGATE_UNDER_TEST");
    launch.program = other != nullptr ? other : TARROWGATE_EXECUTABLE;
    launch.environment = std::move(environment);
    launch.columns = columns;
    launch.rows = rows;
    return launch;
}

::testing::AssertionResult TerminalGame::start_game(const TmuxLaunch& launch) {
    ::testing::AssertionResult started = start(launch);
    if (!started) return started;
    return wait_for_layout("the briefing",
                           {"", "", any_text, any_text, any_text, any_text, any_text, any_text,
                            any_text, any_text, any_text, "", "The Adventure begins...now.", "",
                            "Press any key to Continue..."});
}

::testing::AssertionResult TerminalGame::reach_first_turn(Screen* first_turn) {
    ::testing::AssertionResult dismissed = dismiss();
    if (!dismissed) return dismissed;
    ::testing::AssertionResult blank = wait_for_layout("the blank second screen", {});
    if (!blank) return blank;
    dismissed = dismiss();
    if (!dismissed) return dismissed;
    return wait_for_turn(1, first_turn);
}

::testing::AssertionResult TerminalGame::wait_for_turn(int location, Screen* screen) {
    Screen shown;
    ::testing::AssertionResult waited = wait_for(
        "the command prompt of location " + std::to_string(location),
        [&](const Screen& current) {
            return countdown_seconds(current).has_value() &&
                   current.row_trimmed(prompt_row(location)) == ">";
        },
        &shown);
    if (!waited) return waited;
    if (screen != nullptr) *screen = shown;
    return check_turn_screen(shown, location);
}

::testing::AssertionResult TerminalGame::enter_command(int location, const std::string& text) {
    ::testing::AssertionResult ready = wait_for_turn(location);
    if (!ready) return ready;
    type_text(text);
    std::string expected_row = "> " + kept_by_entry(text);
    while (!expected_row.empty() && expected_row.back() == ' ') expected_row.pop_back();
    ::testing::AssertionResult echoed = wait_for(
        "\"" + expected_row + "\" on the prompt row", [&](const Screen& current) {
            return current.row_trimmed(prompt_row(location)) == expected_row;
        });
    if (!echoed) return echoed;
    type_text("\n");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalGame::wait_for_layout(const std::string& what,
                                                         const std::vector<std::string>& rows,
                                                         Screen* screen, int foreground,
                                                         int background, bool closing_row) {
    Screen shown;
    ::testing::AssertionResult waited = wait_for(
        what,
        [&](const Screen& current) {
            return check_layout(current, rows, closing_row) &&
                   check_colours(current, foreground, background);
        },
        &shown);
    if (!waited) {
        Screen last;
        if (capture(last)) {
            ::testing::AssertionResult layout = check_layout(last, rows, closing_row);
            if (!layout) return ::testing::AssertionFailure() << waited.message() << "\n"
                                                              << layout.message();
            return ::testing::AssertionFailure()
                   << waited.message() << "\n"
                   << check_colours(last, foreground, background).message();
        }
        return waited;
    }
    if (screen != nullptr) *screen = shown;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalGame::dismiss() {
    Screen waiting;
    ::testing::AssertionResult seen =
        wait_for("a screen waiting for a key", [](const Screen&) { return true; }, &waiting);
    if (!seen) return seen;
    for (int attempt = 1; attempt <= key_attempts; ++attempt) {
        sleep_for(settle_before_key);
        type_text(" ");
        ::testing::AssertionResult moved_on = wait_for(
            "the screen to go on after a key",
            [&](const Screen& current) { return !same_cells(current, waiting); }, nullptr,
            key_answer_wait);
        if (moved_on || !program_running()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << key_attempts << " key presses did not move on from\n"
                                         << screen_text(waiting);
}

::testing::AssertionResult TerminalGame::finish_at_closing_prompt(int foreground, int background) {
    Screen screen;
    ::testing::AssertionResult prompt = wait_for(
        "the closing prompt on row 25",
        [](const Screen& current) { return current.row_trimmed(screen_rows) == closing_prompt; },
        &screen);
    if (!prompt) return prompt;
    for (int column = 1; column <= screen_columns; ++column) {
        const DecodedCell& cell = screen.at(screen_rows, column);
        if (cell.background != background ||
            (cell.foreground != unknown_colour && cell.foreground != foreground)) {
            return ::testing::AssertionFailure()
                   << "row 25, column " << column << " is not " << foreground << " on "
                   << background << "\n" << screen_colours(screen);
        }
    }
    ::testing::AssertionResult dismissed = dismiss();
    if (!dismissed) return dismissed;
    int status = -1;
    ::testing::AssertionResult ended = wait_for_exit(status, std::chrono::seconds(5));
    if (!ended) return ended;
    if (status != 0) return ::testing::AssertionFailure() << "exit status " << status << ", not 0";
    return terminal_given_back();
}

}  // namespace terminal_suite
