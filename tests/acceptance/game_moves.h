// The moves of a player of Tarrowgate, written once over the few things a screen to play on must
// offer: polling and reading the decoded screen, typing, whether the program still runs, and its
// exit status. The window (WindowSession) and the terminal pane (terminal_suite::TmuxSession)
// both offer them, so both suites make the same moves and check the same screens.
#pragma once

#include <chrono>
#include <concepts>
#include <string>
#include <vector>

#include "tests/acceptance/game_screens.h"
#include "tests/acceptance/window_driver.h"

namespace acceptance {

template <class Driver>
concept PlayerScreen = requires(Driver& driver, const std::string& text, Screen& screen,
                                int& status) {
    { driver.wait_for(text, ScreenCondition{}, &screen, default_wait) }
        -> std::same_as<::testing::AssertionResult>;
    { driver.capture(screen) } -> std::same_as<::testing::AssertionResult>;
    driver.type_text(text);
    { driver.program_running() } -> std::same_as<bool>;
    { driver.wait_for_exit(status, default_wait) } -> std::same_as<::testing::AssertionResult>;
};

// A waiting screen first empties the keystroke buffer, so a key sent before the program reached
// its wait is thrown away. A short pause before the key makes that rare; a key that still went
// nowhere is sent again once the screen has stood still for key_answer_wait.
constexpr std::chrono::milliseconds settle_before_key{100};
constexpr std::chrono::milliseconds key_answer_wait{3000};
constexpr int key_attempts = 4;

// Same characters and colours in every cell.
bool same_cells(const Screen& first, const Screen& second);
// What the prompt shows of typed keys: letters upper-cased and blanks; nothing else enters.
std::string kept_by_entry(const std::string& typed);

template <PlayerScreen Driver>
class GameMoves : public Driver {
public:
    // Starts the game and waits for the briefing.
    template <class Launch>
    ::testing::AssertionResult start_game(const Launch& launch) {
        ::testing::AssertionResult started = this->start(launch);
        if (!started) return started;
        return wait_for_layout("the briefing", briefing_layout);
    }

    // Briefing -> the blank second screen -> the first turn in location 1.
    ::testing::AssertionResult reach_first_turn(Screen* first_turn = nullptr) {
        ::testing::AssertionResult dismissed = dismiss();
        if (!dismissed) return dismissed;
        ::testing::AssertionResult blank = wait_for_layout("the blank second screen", {});
        if (!blank) return blank;
        dismissed = dismiss();
        if (!dismissed) return dismissed;
        return wait_for_turn(1, first_turn);
    }

    // Waits until the command entry of `location` runs (countdown shown, prompt empty).
    ::testing::AssertionResult wait_for_turn(int location, Screen* screen = nullptr,
                                             std::chrono::milliseconds timeout = default_wait) {
        Screen shown;
        ::testing::AssertionResult waited = this->wait_for(
            "the command prompt of location " + std::to_string(location),
            [&](const Screen& current) {
                return countdown_seconds(current).has_value() &&
                       current.row_trimmed(prompt_row(location)) == ">";
            },
            &shown, timeout);
        if (!waited) {
            // Say what is wrong with the screen that stands instead.
            Screen last;
            if (this->program_running() && this->capture(last)) {
                const ::testing::AssertionResult turn = check_turn_screen(last, location);
                if (!turn) {
                    return ::testing::AssertionFailure()
                           << "no command prompt of location " << location << " within "
                           << timeout.count() << " ms; " << turn.message();
                }
            }
            return waited;
        }
        if (screen != nullptr) *screen = shown;
        return check_turn_screen(shown, location);
    }

    // At the prompt of `location`: types `text`, waits until the prompt shows it (upper-cased,
    // as the game keeps only letters and blanks) and presses Enter.
    ::testing::AssertionResult enter_command(int location, const std::string& text) {
        ::testing::AssertionResult ready = wait_for_turn(location);
        if (!ready) return ready;
        this->type_text(text);
        const std::string shown = "> " + kept_by_entry(text);
        std::string expected_row = shown;
        while (!expected_row.empty() && expected_row.back() == ' ') expected_row.pop_back();
        ::testing::AssertionResult echoed = this->wait_for(
            "\"" + shown + "\" on the prompt row",
            [&](const Screen& current) {
                return current.row_trimmed(prompt_row(location)) == expected_row;
            },
            nullptr, default_wait);
        if (!echoed) return echoed;
        this->type_text("\n");
        return ::testing::AssertionSuccess();
    }

    // Waits for a screen with this layout (see check_layout) in the given colours.
    ::testing::AssertionResult wait_for_layout(const std::string& what,
                                               const std::vector<std::string>& rows,
                                               Screen* screen = nullptr,
                                               int foreground = game_foreground,
                                               int background = game_background,
                                               bool closing_row = false) {
        Screen shown;
        ::testing::AssertionResult waited = this->wait_for(
            what,
            [&](const Screen& current) {
                return check_layout(current, rows, closing_row) &&
                       check_colours(current, foreground, background);
            },
            &shown, default_wait);
        if (!waited) {
            // Say which rule the last screen broke.
            Screen last;
            if (this->capture(last)) {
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

    // Presses a key on the waiting screen that stands now, until the screen changes (or the
    // program ends): the wait empties the keystroke buffer first, so a key sent a moment too
    // early is lost and is sent again.
    ::testing::AssertionResult dismiss() {
        Screen waiting;
        ::testing::AssertionResult seen = this->wait_for(
            "a screen waiting for a key", [](const Screen&) { return true; }, &waiting,
            default_wait);
        if (!seen) return seen;
        for (int attempt = 1; attempt <= key_attempts; ++attempt) {
            sleep_for(settle_before_key);
            this->type_text(" ");
            ::testing::AssertionResult moved_on = this->wait_for(
                "the screen to go on after a key",
                [&](const Screen& current) { return !same_cells(current, waiting); }, nullptr,
                key_answer_wait);
            // A key at the closing prompt ends the program; the caller collects the exit status.
            if (moved_on || !this->program_running()) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << key_attempts
                                             << " key presses did not move on from\n"
                                             << screen_text(waiting);
    }

    // Waits for the closing prompt on row 25 in these colours, presses a key and expects exit
    // status 0.
    ::testing::AssertionResult finish_at_closing_prompt(int foreground, int background) {
        Screen screen;
        ::testing::AssertionResult prompt = this->wait_for(
            "the closing prompt on row 25",
            [](const Screen& current) {
                return current.row_trimmed(screen_rows) == closing_prompt;
            },
            &screen, default_wait);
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
        ::testing::AssertionResult ended = this->wait_for_exit(status, std::chrono::seconds(5));
        if (!ended) return ended;
        if (status != 0) {
            return ::testing::AssertionFailure() << "exit status " << status << ", not 0";
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace acceptance
