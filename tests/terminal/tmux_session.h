// Plays a program in a terminal the way a player at a terminal would: a tmux server of its own
// (its own socket in a folder of its own), one pane of a given size running the program with
// DISPLAY unset, keys typed with send-keys, the pane read back with capture-pane and decoded into
// the same cells (character, foreground, background) as the window suite's screen reader, and
// the program's exit status and the terminal's modes before and after it collected by the
// pane's shell. Everything it starts it ends again: its own tmux server, by its socket.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/acceptance/window_driver.h"

namespace terminal_suite {

using acceptance::Screen;
using acceptance::ScreenCondition;

struct TmuxLaunch {
    std::string program;
    std::vector<std::string> environment;  // for the program: NAME=value, or -u NAME to unset
    int columns = 80;
    int rows = 25;
    // Run from an interactive shell with job control, so that Ctrl+Z stops the program and
    // "fg" continues it; otherwise the pane's shell gives the program no job control.
    bool job_control = false;
    // Started by a shell that waits for it, as a launcher script does, instead of taking the
    // place of the shell that records its process id.
    bool wrapped = false;
    // A command for the pane's shell to run first, on the pane's terminal (e.g. "stty rows 0").
    std::string before_program;
};

// A colour the program left at the terminal's default: never one of the 16 text colours.
constexpr int default_colour = -2;

// Decodes capture-pane output (with its colour sequences) into the top-left 80x25 cells: the
// characters back to code page 437, colours back to the 16 text colours (standard or exact).
// Cells read as the window's reader reads them: a blank, or a cell whose two colours are equal,
// is one colour (32 on it, foreground unknown); the full block is one colour the other way.
// False with the reason when a character or a colour is none of the text screen's.
bool decode_capture(const std::string& capture, Screen& screen, std::string& error);

class TmuxSession {
public:
    TmuxSession() = default;
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    ~TmuxSession();  // ends its tmux server, and with it the program if it still runs

    ::testing::AssertionResult start(const TmuxLaunch& launch);

    // The pane's rows as plain text, and the pane decoded.
    std::vector<std::string> pane_rows();
    ::testing::AssertionResult capture(Screen& screen);

    // Polls the pane until `condition` holds (see acceptance::WindowSession::wait_for).
    ::testing::AssertionResult wait_for(const std::string& what, const ScreenCondition& condition,
                                        Screen* screen = nullptr,
                                        std::chrono::milliseconds timeout = acceptance::default_wait);
    ::testing::AssertionResult wait_for_rows(
        const std::string& what, const std::function<bool(const std::vector<std::string>&)>& condition,
        std::chrono::milliseconds timeout = acceptance::default_wait);

    // Text typed as it stands ('\n' is Enter); a key by its tmux name (C-c, Escape, Up, F1 ...).
    void type_text(const std::string& text);
    void press_key(const std::string& name);
    // Bytes as a terminal sends them to the program, in one write.
    void send_bytes(const std::string& bytes);
    // The pane as capture-pane gives it with its attribute and colour sequences.
    std::string pane_with_sequences();

    void resize(int columns, int rows);
    // A tmux format of the pane, e.g. "#{alternate_on}".
    std::string pane_format(const std::string& format);
    void kill_pane();

    // The program's process id (it runs in the pane's shell), -1 before it is known.
    pid_t program_pid();
    bool program_running();
    // Waits until the program has ended and gives its exit status as the shell saw it.
    ::testing::AssertionResult wait_for_exit(int& exit_status, std::chrono::milliseconds timeout);
    // After the exit: the terminal's modes are those it had before the program, the normal
    // screen is back, the cursor is shown and wrapping is on.
    ::testing::AssertionResult terminal_given_back();

private:
    std::string tmux(const std::vector<std::string>& arguments);
    std::string file(const std::string& name) const;

    std::string folder_;
    std::string after_program_;  // the shell's line that records the status and the modes
    bool server_started_ = false;
    bool job_control_ = false;
};

}  // namespace terminal_suite
