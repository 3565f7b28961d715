/*
 * Drives a private tmux server through its command line and reads the game's pane back from it.
 * Every request goes through tmux(), which runs tmux with a socket and a configuration in a
 * temporary folder that start makes, and returns what tmux printed. The pane's shell, written by
 * start, leaves the program's process id, the terminal's modes before and after the program, and
 * its exit status as files in that folder; program_pid, program_running, wait_for_exit and
 * terminal_given_back read those files. capture turns tmux's coloured capture into a Screen of
 * code page 437 cells with the page's colour numbers, so that it can be compared with the window's
 * decoded picture. start must come first: file() and every tmux call depend on the folder it sets.
 */
#include "tests/terminal/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/display/terminal/terminal_presenter.h"
#include "tests/support/utf8.h"

extern char** environ;

namespace terminal_suite {

namespace {

// Every wait loop here (start, wait_for, wait_for_rows, wait_for_exit) reads again after this
// long.
constexpr std::chrono::milliseconds poll_interval{50};

// The page numbers colours in another order than terminals do (blue 1 and red 4 swapped, so
// cyan 3 and brown 6 too); the map is its own inverse.
constexpr std::array<int, 8> page_colour_of_standard = {0, 4, 2, 6, 1, 5, 3, 7};

// A colour in force while the capture's SGR sequences are applied: one of 16 indexed colours, an
// exact 24-bit value, or the terminal's own default, which 0, 39 and 49 bring back.
struct Colour {
    enum Kind { standard, exact, terminal_default } kind = terminal_default;
    uint32_t value = 0;  // 0-15, or 0x00RRGGBB
};

// Turns a terminal colour into the page's number. An indexed colour has its low three bits
// remapped and its bright bit kept: terminal 9 (bright red) gives table[1] = 4, plus 8, so 12. An
// exact colour becomes its index in the reference colours. Only a colour outside those sets error,
// which is never cleared here, so the caller tests error.empty() after both colours.
int page_colour(const Colour& colour, std::string& error) {
    if (colour.kind == Colour::terminal_default) return default_colour;
    if (colour.kind == Colour::standard) {
        return page_colour_of_standard[colour.value & 7] + static_cast<int>(colour.value & 8);
    }
    const auto& colours = acceptance::reference_colours();
    for (size_t index = 0; index < colours.size(); ++index) {
        if (colours[index] == colour.value) return static_cast<int>(index);
    }
    error = "the colour " + std::to_string(colour.value) + " is none of the 16 text colours";
    return default_colour;
}

// Applies one SGR sequence's parameters to the colours in force.
bool apply_sgr(const std::vector<int>& parameters, Colour& foreground, Colour& background) {
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int n = parameters[i];
        // An empty parameter reaches here as 0 from the parser, so "\x1b[m" resets too.
        if (n == 0) {
            foreground = background = Colour{};
        } else if ((n == 38 || n == 48) && i + 4 < parameters.size() && parameters[i + 1] == 2) {
            const uint32_t rgb = static_cast<uint32_t>(parameters[i + 2] << 16 |
                                                       parameters[i + 3] << 8 | parameters[i + 4]);
            (n == 38 ? foreground : background) = Colour{Colour::exact, rgb};
            // Steps over the 2 and the three components; the loop's own increment passes the last
            // one.
            i += 4;
        } else if ((n == 38 || n == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5 &&
                   parameters[i + 2] < 16) {
            (n == 38 ? foreground : background) =
                Colour{Colour::standard, static_cast<uint32_t>(parameters[i + 2])};
            i += 2;
        } else if (n >= 30 && n <= 37) {
            foreground = Colour{Colour::standard, static_cast<uint32_t>(n - 30)};
        } else if (n >= 90 && n <= 97) {
            // 90-97 are the bright foregrounds, numbered 8-15 like indexed colours.
            foreground = Colour{Colour::standard, static_cast<uint32_t>(n - 90 + 8)};
        } else if (n >= 40 && n <= 47) {
            background = Colour{Colour::standard, static_cast<uint32_t>(n - 40)};
        } else if (n == 39) {
            foreground = Colour{};
        } else if (n == 49) {
            background = Colour{};
        } else {
            return false;
        }
    }
    return true;
}

// Reduces a cell to what can be told apart on the screen. A blank glyph (0, 32 or 255) or a
// character in its background colour shows only the background: with a background of 0-7 it reads
// as a space of unknown foreground, otherwise as a full block 219 in the background colour.
// Example: 'A' white (7) on white gives {32, unknown, 7}; on bright white (15), {219, 15,
// unknown}.
acceptance::DecodedCell seen_cell(uint8_t character, int foreground, int background) {
    const bool blank_glyph = character == 0 || character == 32 || character == 255;
    if (blank_glyph || foreground == background) {
        // Nothing of the character can be seen: one colour, as the window's reader reads it.
        if (background >= 0 && background <= 7) return {32, acceptance::unknown_colour, background};
        return {219, background, acceptance::unknown_colour};
    }
    // A full block covers its cell, so its background cannot be seen.
    if (character == 219) return {219, foreground, acceptance::unknown_colour};
    return {character, foreground, background};
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// Gives an empty string when the file is missing or cannot be read, which the callers take as not
// yet written.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Parses capture-pane output: '\n' ends a row, an escape must start a CSI sequence ending in 'm',
// and every other byte starts a UTF-8 character that must exist in code page 437. Characters past
// 25 rows or 80 columns are dropped; short and missing rows are filled with blanks. On false,
// error says why and the screen holds only what was decoded before that point.
bool decode_capture(const std::string& capture, Screen& screen, std::string& error) {
    // Starts from an empty screen so nothing of an earlier capture is kept.
    screen = Screen{};
    Colour foreground, background;
    int row = 0;
    int column = 0;
    // Past the screen's edge a character is dropped, but the column still moves on so that end_row
    // pads nothing for it.
    const auto put = [&](uint8_t character) {
        if (row >= acceptance::screen_rows || column >= acceptance::screen_columns) {
            ++column;
            return true;
        }
        const int fg = page_colour(foreground, error);
        const int bg = page_colour(background, error);
        if (!error.empty()) return false;
        screen.cells[static_cast<size_t>(row * acceptance::screen_columns + column)] =
            seen_cell(character, fg, bg);
        ++column;
        return true;
    };
    // Runs at each '\n' and at the end until all rows exist; the padding keeps the default
    // background in force, whatever colour the row ended in.
    const auto end_row = [&]() {
        // The rest of a short row: blanks the program never wrote.
        while (column < acceptance::screen_columns && row < acceptance::screen_rows) {
            screen.cells[static_cast<size_t>(row * acceptance::screen_columns + column)] =
                {32, acceptance::unknown_colour, default_colour};
            ++column;
        }
        ++row;
        column = 0;
    };
    for (size_t i = 0; i < capture.size();) {
        const auto byte = static_cast<unsigned char>(capture[i]);
        if (byte == '\n') {
            end_row();
            ++i;
        } else if (byte == 0x1B) {
            // Looks for the first final byte from the parameters on; for "\x1b[38;5;9m" that is
            // the 'm', leaving "38;5;9".
            const size_t end = capture.find_first_of("mABCDEFGHJKSTfhlnqrsu", i + 2);
            if (capture.compare(i, 2, "\x1b[") != 0 || end == std::string::npos ||
                capture[end] != 'm') {
                error = "an unexpected sequence in the capture at byte " + std::to_string(i);
                return false;
            }
            std::vector<int> parameters;
            std::string digits;
            // The ';' added at the end flushes the last number, so "38;5;9" becomes {38, 5, 9} and
            // an empty list becomes {0}.
            for (const char c : capture.substr(i + 2, end - i - 2) + ";") {
                if (c == ';') {
                    parameters.push_back(digits.empty() ? 0 : std::atoi(digits.c_str()));
                    digits.clear();
                } else {
                    digits += c;
                }
            }
            if (!apply_sgr(parameters, foreground, background)) {
                error = "an unexpected SGR sequence " + capture.substr(i + 1, end - i);
                return false;
            }
            i = end + 1;
        } else {
            // Moves past the whole character, however many bytes it takes.
            const Utf8Character decoded = decode_utf8(capture, i);
            const char32_t code_point = decoded.code_point;
            i += decoded.length;
            // A negative value means code page 437 has no such character.
            const int32_t character = cp437_of_unicode(code_point);
            if (character < 0) {
                error = "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                        " holds a character code page 437 does not have";
                return false;
            }
            if (!put(static_cast<uint8_t>(character))) return false;
        }
    }
    while (row < acceptance::screen_rows) end_row();
    return true;
}

// Only a started session has a server: the program is killed first, while its pid file still
// exists, then the server with its pane and shells, and the folder last, since both steps read
// files in it.
TmuxSession::~TmuxSession() {
    if (server_started_) {
        const pid_t pid = program_pid();
        if (pid > 0 && program_running()) kill(pid, SIGKILL);
        tmux({"kill-server"});
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Paths in the session's folder; before start the folder is empty and the path starts at the root.
std::string TmuxSession::file(const std::string& name) const { return folder_ + "/" + name; }

// Runs one tmux command, with UTF-8 forced by -u, on this session's socket and configuration, and
// waits for it to end. Returns its standard output and error together; empty when the pipe or the
// spawn fails.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"tmux", "-u", "-S", file("socket"), "-f", file("tmux.conf")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which outlive the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The server takes the environment of the first command: no outer tmux, no X display, and a
    // UTF-8 locale so that the pane keeps the characters as they are written.
    std::vector<std::string> environment;
    // Both TMUX and TMUX_PANE are dropped; every LC_ variable goes too, so none can override the
    // LANG set below.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("TMUX", 0) == 0 || variable.rfind("DISPLAY=", 0) == 0 ||
            variable.rfind("LANG=", 0) == 0 || variable.rfind("LC_", 0) == 0) {
            continue;
        }
        environment.push_back(variable);
    }
    environment.emplace_back("LANG=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // The command's output through a pipe, except for the command that starts the server: the
    // server keeps the descriptors it was started with, and the pipe would never end.
    const bool starts_server = !arguments.empty() && arguments[0] == "new-session";
    std::array<int, 2> output{};
    // Without a pipe nothing is run.
    if (pipe(output.data()) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets no copy of the read end, so only this process reads.
    posix_spawn_file_actions_addclose(&actions, output[0]);
    if (starts_server) {
        // The server gets /dev/null and no copy of the write end, so the read below still sees end
        // of file once the starting command has exited.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, output[1]);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    }
    // No command reads the test's own input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // tmux is found on PATH and runs with the filtered environment only.
    const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed before reading; otherwise read would never see end of file.
    close(output[1]);
    std::string text;
    if (spawned == 0) {
        std::array<char, 4096> buffer{};
        ssize_t count = 0;
        while ((count = read(output[0], buffer.data(), buffer.size())) > 0) {
            text.append(buffer.data(), static_cast<size_t>(count));
        }
        int status = 0;
        // Reaps the command so no zombie is left; its status is not used.
        waitpid(pid, &status, 0);
    }
    close(output[0]);
    return text;
}

::testing::AssertionResult TmuxSession::start(const TmuxLaunch& launch) {
    // mkdtemp replaces the X's in the buffer in place.
    std::string folder = "/tmp/tarrowgate_tmux_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return ::testing::AssertionFailure() << "no temporary folder";
    }
    folder_ = folder;
    // $? is saved before stty replaces it, and the status file is written last, so once it exists
    // modes_after is already there.
    after_program_ = "status=$?; stty -g > " + file("modes_after") + "; echo $status > " +
                     file("status");
    // No status line, so the pane is the whole window.
    std::ofstream(file("tmux.conf")) << "set -g status off\n";

    // exec makes the program take over the inner shell's process, so the id that shell echoes is
    // the program's. Each environment entry is an argument of env: "NAME=value" sets a variable,
    // "-u NAME" removes one.
    std::string program = "exec env -u DISPLAY";
    for (const std::string& variable : launch.environment) program += " " + variable;
    program += " " + launch.program;
    // The pane's shell records the terminal's modes before and after the program, the program's
    // process id (the inner shell's, which the program takes over) and its exit status, then
    // keeps the pane open for the checks.
    std::string before = "stty -g > " + file("modes_before");
    // The commands of before_program run ahead of the first stty, so what they set (such as rows 0
    // cols 0) is part of the modes that must come back.
    if (!launch.before_program.empty()) before = launch.before_program + "; " + before;
    // A wrapper shell runs the program's shell and waits for it; its last command keeps it from
    // handing its own process over, and passes the status on.
    const std::string run =
        launch.wrapped
            ? "sh -c 'sh -c \"echo \\$\\$ > " + file("pid") + "; " + program + "\"; exit $?'"
            : "sh -c 'echo $$ > " + file("pid") + "; " + program + "'";
    // With job control the pane runs an interactive bash without startup files and the commands
    // are typed into it; otherwise one command line runs everything and ends in a sleep of 100000
    // seconds.
    const std::string shell = launch.job_control
                                  ? "exec bash --norc --noprofile -i"
                                  : before + "; " + run + "; " + after_program_ + "; exec sleep 100000";
    // The session is detached and sized as launched; this call is the one tmux() treats as
    // starting the server.
    tmux({"new-session", "-d", "-s", "game", "-x", std::to_string(launch.columns), "-y",
          std::to_string(launch.rows), shell});
    // Set before waiting for the program, so the destructor ends the server even when the program
    // never starts.
    server_started_ = true;
    // A shell with job control goes on with a command line when its job stops, so the program
    // gets a line of its own, and the line after it is typed once the program has ended.
    job_control_ = launch.job_control;
    // Only the lines up to the program are typed here; wait_for_exit types the line after it.
    if (job_control_) type_text(before + "\n" + run + "\n");
    const auto deadline = acceptance::now() + std::chrono::seconds(5);
    // Waits up to 5 s for the pid file, which the program's shell writes just before the program
    // takes over.
    while (program_pid() <= 0) {
        if (acceptance::now() > deadline) {
            return ::testing::AssertionFailure() << "the program did not start in tmux";
        }
        acceptance::sleep_for(poll_interval);
    }
    return ::testing::AssertionSuccess();
}

// The plain text of the pane, one entry per line tmux prints, with trailing spaces dropped.
std::vector<std::string> TmuxSession::pane_rows() {
    std::vector<std::string> rows;
    std::stringstream text(tmux({"capture-pane", "-p", "-t", "game"}));
    for (std::string row; std::getline(text, row);) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

::testing::AssertionResult TmuxSession::capture(Screen& screen) {
    std::string error;
    // -e keeps the SGR sequences and -N keeps trailing spaces, so blanks at the end of a row keep
    // their colours.
    if (decode_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "game"}), screen, error)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << error;
}

::testing::AssertionResult TmuxSession::wait_for(const std::string& what,
                                                 const ScreenCondition& condition, Screen* screen,
                                                 std::chrono::milliseconds timeout) {
    // The condition is tested at least once, even with no time left. After the deadline, or once
    // the program has ended, one last capture is still tested. A failure shows the last screen
    // decoded, or else the last decoding error.
    const auto deadline = acceptance::now() + timeout;
    Screen last;
    std::string last_error = "nothing captured";
    bool captured = false;
    for (;;) {
        Screen current;
        const ::testing::AssertionResult read = capture(current);
        if (read) {
            captured = true;
            last = current;
            if (condition(current)) {
                if (screen != nullptr) *screen = current;
                return ::testing::AssertionSuccess();
            }
        } else {
            last_error = read.message();
        }
        // An ended program draws nothing more, so the wait stops early.
        if (acceptance::now() > deadline || !program_running()) break;
        acceptance::sleep_for(poll_interval);
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "waited in vain for " << what
            << (program_running() ? "" : " (the program has ended)") << "\n";
    if (captured) {
        failure << acceptance::screen_text(last);
    } else {
        failure << last_error;
    }
    return failure;
}

::testing::AssertionResult TmuxSession::wait_for_rows(
    const std::string& what, const std::function<bool(const std::vector<std::string>&)>& condition,
    std::chrono::milliseconds timeout) {
    // Unlike wait_for, this goes on after the program has ended, so text the shell writes
    // afterwards can still be waited for.
    const auto deadline = acceptance::now() + timeout;
    std::vector<std::string> rows;
    for (;;) {
        rows = pane_rows();
        if (condition(rows)) return ::testing::AssertionSuccess();
        if (acceptance::now() > deadline) break;
        acceptance::sleep_for(poll_interval);
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "waited in vain for " << what << "; the pane shows:\n";
    for (const std::string& row : rows) failure << "|" << row << "\n";
    return failure;
}

// Each run of characters is sent with -l, as text rather than key names, and each '\n' as the
// Enter key: "fg\n" is "fg" and then Enter, each through its own tmux command.
void TmuxSession::type_text(const std::string& text) {
    std::string part;
    for (const char c : text) {
        if (c != '\n') {
            part += c;
            continue;
        }
        if (!part.empty()) tmux({"send-keys", "-t", "game", "-l", part});
        part.clear();
        tmux({"send-keys", "-t", "game", "Enter"});
    }
    if (!part.empty()) tmux({"send-keys", "-t", "game", "-l", part});
}

// The name is in tmux's key syntax, such as "C-c" or "C-z".
void TmuxSession::press_key(const std::string& name) { tmux({"send-keys", "-t", "game", name}); }

// Every byte goes in as two hex digits with -H, so escapes and control bytes reach the pane
// unchanged, all in one tmux command: "\x1bO5P" is 1b 4f 35 50.
void TmuxSession::send_bytes(const std::string& bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", "game", "-H"};
    for (const char c : bytes) {
        std::array<char, 3> hex{};
        // The cast keeps a byte above 0x7f to two digits; the buffer holds two digits and the
        // terminator.
        std::snprintf(hex.data(), hex.size(), "%02x", static_cast<unsigned char>(c));
        arguments.emplace_back(hex.data());
    }
    tmux(arguments);
}

// The pane with its SGR sequences but without -N, so trailing spaces are dropped.
std::string TmuxSession::pane_with_sequences() {
    return tmux({"capture-pane", "-p", "-e", "-t", "game"});
}

// With the status line off the pane is the whole window, so resizing the window resizes the pane.
void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "game", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// tmux expands the format for the pane; the trailing newline goes, so "#{alternate_on}" gives "0"
// or "1".
std::string TmuxSession::pane_format(const std::string& format) {
    std::string value = tmux({"display-message", "-p", "-t", "game", format});
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
}

void TmuxSession::kill_pane() { tmux({"kill-pane", "-t", "game"}); }

// -1 before start and until the pid file exists and holds text; atoi stops at the trailing
// newline.
pid_t TmuxSession::program_pid() {
    if (folder_.empty() || !file_exists(file("pid"))) return -1;
    const std::string text = read_file(file("pid"));
    return text.empty() ? -1 : static_cast<pid_t>(std::atoi(text.c_str()));
}

// The process state is the character two places after the last ')', since the command name in
// parentheses may itself hold ')'. Example: "1234 (tarrowgate) S ..." gives 'S', running; a
// process no longer in /proc leaves the text empty, so ended.
bool TmuxSession::program_running() {
    const pid_t pid = program_pid();
    if (pid <= 0) return false;
    // A process that ended but was not yet collected by the pane's shell counts as ended.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

::testing::AssertionResult TmuxSession::wait_for_exit(int& exit_status,
                                                      std::chrono::milliseconds timeout) {
    // One timeout covers both steps. With job control the line after the program was never typed,
    // so it is typed once the program has ended; the status file check keeps a second call from
    // typing it again.
    const auto deadline = acceptance::now() + timeout;
    if (job_control_) {
        while (program_running() && acceptance::now() < deadline) acceptance::sleep_for(poll_interval);
        if (!program_running() && !file_exists(file("status"))) type_text(after_program_ + "\n");
    }
    // The redirection creates the file before echo writes to it, so an empty file still counts as
    // not yet written.
    while (!file_exists(file("status")) || read_file(file("status")).empty()) {
        if (acceptance::now() > deadline) {
            return ::testing::AssertionFailure()
                   << "the program did not end within " << timeout.count() << " ms";
        }
        acceptance::sleep_for(poll_interval);
    }
    exit_status = std::atoi(read_file(file("status")).c_str());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxSession::terminal_given_back() {
    // The stty -g modes must be the same before and after, and a missing record counts as a
    // failure; then tmux must show the normal screen, the cursor shown and wrapping on.
    // modes_after exists only after the status file, so this belongs after wait_for_exit.
    const std::string before = read_file(file("modes_before"));
    const std::string after = read_file(file("modes_after"));
    if (before.empty() || before != after) {
        return ::testing::AssertionFailure() << "the terminal's modes were\n  " << before
                                             << "before the program and\n  " << after << "after it";
    }
    if (pane_format("#{alternate_on}") != "0") {
        return ::testing::AssertionFailure() << "the alternate screen is still on";
    }
    if (pane_format("#{cursor_flag}") != "1") {
        return ::testing::AssertionFailure() << "the cursor is still hidden";
    }
    if (pane_format("#{wrap_flag}") != "1") {
        return ::testing::AssertionFailure() << "automatic wrapping is still off";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace terminal_suite
