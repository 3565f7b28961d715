#include "runtime/display/terminal/terminal_play.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/core/signals.h"
#include "runtime/display/presenting.h"
#include "runtime/display/terminal/terminal_keys.h"
#include "runtime/display/terminal/terminal_presenter.h"
#include "runtime/input/key_intake.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/terminal.h"

namespace {

// The window's pace: a new picture at most about 30 times a second.
constexpr int64_t picture_interval_ms = 33;
// After a close request the shutdown ends the process within a few tens of milliseconds.
constexpr int32_t closing_sleep_ms = 100;

void deliver(const TerminalKeys& keys) {
    for (const TerminalKeyEvent& event : keys.events) {
        if (event.down) {
            handle_key_down(event.code);
        } else {
            handle_key_up(event.code);
        }
    }
}

}  // namespace

bool terminal_can_show_page(const char* term) {
    if (term == nullptr) return false;
    const std::string_view name = term;
    return !name.empty() && name != "dumb";
}

int32_t terminal_read_wait_ms(int64_t now_ms, int64_t last_picture_ms, bool frame_waiting,
                              bool escape_pending, int64_t last_byte_ms) {
    int64_t wait_ms = terminal_idle_wait_ms;
    if (frame_waiting) {
        // A clock set back leaves at most one interval to wait.
        wait_ms = std::min<int64_t>(last_picture_ms + picture_interval_ms - now_ms,
                                    picture_interval_ms);
    }
    if (escape_pending) wait_ms = std::min(wait_ms, last_byte_ms + escape_wait_ms - now_ms);
    return static_cast<int32_t>(std::clamp<int64_t>(wait_ms, 1, terminal_idle_wait_ms));
}

void play_in_terminal() {
    const char* term = std::getenv("TERM");
    if (!terminal_can_show_page(term)) {
        platform::end_for_display_failure(
            term == nullptr || term[0] == '\0'
                ? "no X display, and TERM is not set: the terminal cannot show the game's page"
                : "no X display, and this terminal (TERM=dumb) cannot show the game's page");
    }
    if (!platform::take_terminal()) return;
    // A builder pass ends the wait for input, so the loop sleeps while the picture stands.
    set_frame_notice(platform::wake_terminal_reader);
    TerminalPresenter presenter;
    presenter.depth = colour_depth_announced(std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
    presenter.assumed_size = assumed_terminal_size(std::getenv("LINES"), std::getenv("COLUMNS"));

    std::string pending;  // bytes read but not yet decoded: a sequence still arriving
    bool inside_string = false;  // the bytes decoded so far end inside a terminal's string
    std::array<char, 256> buffer{};
    int64_t last_picture_ms = platform::monotonic_ms() - picture_interval_ms;
    int64_t last_byte_ms = 0;
    bool redraw = true;
    bool closing = false;

    for (;;) {
        const platform::TerminalEvents events = platform::take_terminal_events();
        if (events.close && !closing) {
            closing = true;
            request_close();
        }
        if (closing) {
            // The shutdown ends the process and its exit gives the terminal back.
            platform::sleep_ms(closing_sleep_ms);
            continue;
        }
        if (events.suspend) {
            platform::suspend_for_job_control(platform::StopScope::this_process);
            redraw = true;
        }
        if (events.resized || events.redraw) redraw = true;

        int64_t now_ms = platform::monotonic_ms();
        if (redraw || now_ms - last_picture_ms >= picture_interval_ms) {
            present_to_terminal(presenter, redraw);
            redraw = false;
            last_picture_ms = now_ms;
        }

        const int32_t wait_ms =
            terminal_read_wait_ms(now_ms, last_picture_ms, presentation_waiting(presenter.shown_frame),
                                  !pending.empty(), last_byte_ms);
        const int32_t count =
            platform::read_terminal_bytes(buffer.data(), static_cast<int32_t>(buffer.size()), wait_ms);
        now_ms = platform::monotonic_ms();
        if (count < 0) {
            // The terminal is gone, as a closed window is.
            closing = true;
            request_close();
            continue;
        }
        if (count > 0) {
            pending.append(buffer.data(), static_cast<size_t>(count));
            last_byte_ms = now_ms;
        }
        if (pending.empty()) continue;
        const bool waited = now_ms - last_byte_ms >= escape_wait_ms;
        const TerminalKeys keys = decode_terminal_keys(pending, waited, inside_string);
        deliver(keys);
        pending.erase(0, keys.consumed);
        inside_string = keys.inside_string;
        if (keys.suspend) {
            platform::suspend_for_job_control(platform::StopScope::whole_job);
            redraw = true;
        }
    }
}
