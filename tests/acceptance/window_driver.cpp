/*
 * Drives a program through a private X server the way a user would. start brings up the server,
 * forks the program with DISPLAY pointing at it and its output sent to a log, then polls until the
 * window appears and focuses it. Captures check that the window is 640x400 and decode it into a
 * Screen. wait_for repeats paired captures until a condition holds, the program dies, decoding
 * keeps failing or time runs out. The pid, the reaped flag and the status are shared by
 * program_running, wait_for_exit and end_program, so the child is waited for only once. start must
 * succeed before any other call, since all of them use x_.display and window_.
 */
#include "tests/acceptance/window_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace acceptance {

namespace {

// find_window matches this title, and its error message repeats "Untitled" literally, so the two
// must change together.
constexpr char window_title[] = "Untitled";
// Time between two key events: a fast typist, and enough for the program to see a release
// before the next press of the same key.
constexpr std::chrono::milliseconds key_event_gap{12};
// The pause in wait_for after a round whose capture failed or whose condition did not hold.
constexpr std::chrono::milliseconds poll_interval{30};
// A decode error that persists over this many captures in a row is no passing frame.
constexpr int persistent_decode_failures = 6;

// Turns a waitpid status into words for failure messages; for example, a child that called exit(3)
// reads "exited with status 3".
std::string exit_description(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    return "ended in an unknown way";
}

// The countdown row changes 30 times a second while a command is typed; every other row holds
// still between two captures taken one after the other.
bool same_apart_from_countdown(const Screen& first, const Screen& second) {
    // Rows and columns count from 1 here. Row 2 is skipped as the countdown row, and every other
    // cell must match in character and both colours.
    for (int row = 1; row <= screen_rows; ++row) {
        if (row == 2) continue;
        for (int column = 1; column <= screen_columns; ++column) {
            const DecodedCell& a = first.at(row, column);
            const DecodedCell& b = second.at(row, column);
            if (a.character != b.character || a.foreground != b.foreground ||
                a.background != b.background) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// ACCEPTANCE_ARTIFACT_DIR is a macro that must be defined when this file is compiled.
std::string artifact_folder() { return ACCEPTANCE_ARTIFACT_DIR; }

std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// The session's connection and server close after the program has ended.
WindowSession::~WindowSession() { end_program(); }

void WindowSession::end_program() {
    // The process is killed only if it was started and not yet reaped; the flag keeps waitpid from
    // being called a second time for a pid that is already gone.
    if (program_pid_ > 0 && !program_reaped_) {
        kill(program_pid_, SIGKILL);
        waitpid(program_pid_, &program_status_, 0);
        program_reaped_ = true;
    }
}

::testing::AssertionResult WindowSession::start(const LaunchOptions& options) {
    // The server starts before the fork because the child needs its display name; if it fails, no
    // process is started.
    const std::string problem = x_session::start_session(x_, x_screen_width, x_screen_height);
    if (!problem.empty()) return ::testing::AssertionFailure() << problem;
    const std::string display_name = x_.server->name();

    // This is stored before the fork so that log_tail can add the program's output when
    // find_window fails.
    log_path_ = options.log_path;
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, stdin reads /dev/null so the program never waits on the terminal; stdout
        // and stderr go to the log, or to /dev/null when no log is given.
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        const int log_fd = options.log_path.empty()
                               ? null_fd
                               : open(options.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log_fd, STDOUT_FILENO);
        dup2(log_fd, STDERR_FILENO);
        // DISPLAY is set before the extra entries, so an entry named DISPLAY in
        // options.environment replaces it.
        setenv("DISPLAY", display_name.c_str(), 1);
        for (const std::string& assignment : options.environment) {
            putenv(const_cast<char*>(assignment.c_str()));
        }
        // argv[0] is the program path, followed by the arguments and the nullptr terminator that
        // execv requires.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(options.program.c_str()));
        for (const std::string& argument : options.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(options.program.c_str(), argv.data());
        // This runs only when execv fails: the message lands in the log, and _exit(127) leaves the
        // child without running the parent's atexit handlers, so the parent later sees "exited
        // with status 127".
        std::fprintf(stderr, "cannot run %s: %s\n", options.program.c_str(), std::strerror(errno));
        _exit(127);
    }
    // This is checked after the child branch; on failure program_pid_ stays -1, so program_running
    // reports false.
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    program_pid_ = pid;

    std::string error;
    if (!find_window(std::chrono::seconds(20), error)) {
        return ::testing::AssertionFailure() << error << "\n" << log_tail();
    }
    return ::testing::AssertionSuccess();
}

// Polls every 20 ms and checks that the program is alive first, so a crash is reported with its
// exit instead of waiting out the timeout.
bool WindowSession::find_window(std::chrono::milliseconds timeout, std::string& error) {
    Display* display = x_.display;
    const auto give_up = now() + timeout;
    while (now() < give_up) {
        if (!program_running()) {
            error = "the program " + exit_description(program_status_) +
                    " before its window appeared";
            return false;
        }
        window_ = x_session::find_window(display, {window_title, "", true});
        if (window_ != 0) {
            // StructureNotifyMask makes the window's ConfigureNotify events reach this
            // connection's queue, which wait_for_geometry reads.
            XSelectInput(display, window_, StructureNotifyMask);
            // No window manager runs: the session gives the window the focus, as one would.
            x_session::focus_window(display, window_);
            return true;
        }
        sleep_for(std::chrono::milliseconds(20));
    }
    error = "no window titled \"Untitled\" appeared";
    return false;
}

bool WindowSession::program_running() {
    if (program_pid_ <= 0 || program_reaped_) return false;
    // With WNOHANG this returns 0 while the child runs; only a return equal to the pid records the
    // status and marks the child reaped.
    const pid_t result = waitpid(program_pid_, &program_status_, WNOHANG);
    if (result == program_pid_) {
        program_reaped_ = true;
        return false;
    }
    return true;
}

WindowGeometry WindowSession::window_geometry() {
    XWindowAttributes attributes{};
    if (x_.display == nullptr || window_ == 0 ||
        !XGetWindowAttributes(x_.display, window_, &attributes)) {
        // Without a display or window, or when the query fails, the size is 0x0, which
        // capture_picture reports as the wrong size.
        return {};
    }
    return {attributes.width, attributes.height};
}

::testing::AssertionResult WindowSession::capture_picture(Picture& picture) {
    const WindowGeometry geometry = window_geometry();
    if (geometry.width != frame_width || geometry.height != frame_height) {
        return ::testing::AssertionFailure() << "the window is " << geometry.width << "x"
                                             << geometry.height << ", not 640x400";
    }
    // The program leaves its position to the system, and with no window manager the window may
    // stand partly off the screen.
    x_session::place_on_screen(x_.display, window_);
    std::string error;
    if (!x_session::capture_window(x_.display, window_, picture, error)) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WindowSession::capture(Screen& screen) {
    Picture picture;
    ::testing::AssertionResult captured = capture_picture(picture);
    if (!captured) return captured;
    std::string error;
    if (!decode_picture(picture, screen, error)) {
        // wait_for looks for the words "no exact text frame" to count decode errors, so changing
        // this message stops that counting.
        return ::testing::AssertionFailure() << "the window shows no exact text frame: " << error;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WindowSession::wait_for(const std::string& what,
                                                   const ScreenCondition& condition,
                                                   Screen* screen,
                                                   std::chrono::milliseconds timeout) {
    const auto give_up = now() + timeout;
    Screen last{};
    bool have_screen = false;
    std::string last_error;
    int decode_failures = 0;
    // The deadline is checked only after a capture, so the condition is tested at least once even
    // with a zero timeout.
    while (true) {
        if (!program_running()) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "while waiting for " << what << ", the program "
                    << exit_description(program_status_) << "\n";
            if (have_screen) failure << "last screen:\n" << screen_text(last);
            return failure << log_tail();
        }
        Screen current{};
        ::testing::AssertionResult captured = capture(current);
        if (captured) {
            // A picture may be caught while the program replaces it; take the second of two
            // captures that agree.
            Screen confirmed{};
            // The second capture is the one kept. If it differs from the first outside the
            // countdown row, the round counts as a failed capture, and since its message is not a
            // decode error it resets decode_failures.
            captured = capture(confirmed);
            if (captured && !same_apart_from_countdown(current, confirmed)) {
                captured = ::testing::AssertionFailure() << "the picture changed between two captures";
            }
            current = confirmed;
        }
        if (captured) {
            last_error.clear();
            decode_failures = 0;
            last = current;
            have_screen = true;
            if (condition(current)) {
                if (screen != nullptr) *screen = current;
                return ::testing::AssertionSuccess();
            }
        } else {
            last_error = captured.message();
            const bool decode_error = last_error.find("no exact text frame") != std::string::npos;
            // Only consecutive decode errors count: five decode errors followed by a size error
            // reset the count to 0, while six in a row end the wait at once, before the timeout.
            decode_failures = decode_error ? decode_failures + 1 : 0;
            if (decode_failures >= persistent_decode_failures) {
                return ::testing::AssertionFailure() << "while waiting for " << what << ": "
                                                     << last_error;
            }
        }
        if (now() > give_up) break;
        sleep_for(poll_interval);
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "timed out after " << timeout.count() << " ms waiting for " << what << "\n";
    if (have_screen) {
        failure << "last screen:\n" << screen_text(last) << "colours (foreground, background):\n"
                << screen_colours(last);
    }
    if (!last_error.empty()) failure << "last capture problem: " << last_error << "\n";
    return failure;
}

::testing::AssertionResult WindowSession::wait_for_text(const std::string& text, Screen* screen,
                                                        std::chrono::milliseconds timeout) {
    // The text is searched row by row, so text that wraps from one row into the next never
    // matches.
    return wait_for(
        "\"" + text + "\" on the screen",
        [&](const Screen& current) {
            for (int row = 1; row <= screen_rows; ++row) {
                if (current.row_text(row).find(text) != std::string::npos) return true;
            }
            return false;
        },
        screen, timeout);
}

void WindowSession::press_key(unsigned long keysym, unsigned modifiers) {
    // When the keyboard has no key for the keysym, a non-fatal failure is recorded and nothing is
    // sent.
    const auto strokes = x_session::key_strokes(x_.display, keysym, modifiers);
    if (strokes.empty()) {
        ADD_FAILURE() << "the keyboard of the X server has no key for keysym " << keysym;
        return;
    }
    x_session::send_strokes(x_.display, strokes, key_event_gap);
    // The extra pause keeps the next key at least one gap after this one's release.
    sleep_for(key_event_gap);
}

void WindowSession::type_text(const std::string& text) {
    for (const char c : text) {
        // Each character is looked up on its own, so a character with no key fails alone and the
        // rest are still typed.
        const auto strokes = x_session::text_strokes(x_.display, std::string(1, c));
        if (strokes.empty()) {
            ADD_FAILURE() << "the keyboard of the X server has no key for '" << c << "'";
            continue;
        }
        x_session::send_strokes(x_.display, strokes, key_event_gap);
        sleep_for(key_event_gap);
    }
}

void WindowSession::close_window() {
    Display* display = x_.display;
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* listed = nullptr;
    int count = 0;
    bool offered = false;
    // This only checks whether the window lists WM_DELETE_WINDOW; the expectation is non-fatal, so
    // the close request is still sent.
    if (XGetWMProtocols(display, window_, &listed, &count)) {
        for (int i = 0; i < count; ++i) offered = offered || listed[i] == delete_window;
        XFree(listed);
    }
    EXPECT_TRUE(offered) << "the window does not take part in WM_DELETE_WINDOW, so a window "
                            "manager would have to kill its client";
    x_session::ask_to_close(display, window_);
}

void WindowSession::resize_window(int width, int height) {
    Display* display = x_.display;
    XResizeWindow(display, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The flush sends the request now, because nothing here waits for a reply; the new size is
    // seen through wait_for_geometry.
    XFlush(display);
}

::testing::AssertionResult WindowSession::wait_for_geometry(int width, int height,
                                                            std::chrono::milliseconds timeout) {
    Display* display = x_.display;
    const auto give_up = now() + timeout;
    std::string seen;
    while (now() < give_up) {
        XEvent event{};
        // Drains the queued ConfigureNotify events and returns at the first one that matches,
        // leaving later events queued; for example, after a resize to 900x700, a call for 900x700
        // leaves the snap back to 640x400 for the next call.
        while (XCheckTypedWindowEvent(display, window_, ConfigureNotify, &event)) {
            // Appended piece by piece: GCC 12 at -O3 misreads " " + std::string as an overlapping
            // copy (-Wrestrict).
            seen.append(" ").append(std::to_string(event.xconfigure.width)).append("x");
            seen.append(std::to_string(event.xconfigure.height));
            if (event.xconfigure.width == width && event.xconfigure.height == height) {
                return ::testing::AssertionSuccess();
            }
        }
        sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionFailure() << "the window did not become " << width << "x" << height
                                         << " within " << timeout.count() << " ms; sizes seen:"
                                         << (seen.empty() ? " none" : seen);
}

::testing::AssertionResult WindowSession::wait_for_exit(int& exit_status,
                                                        std::chrono::milliseconds timeout,
                                                        std::chrono::milliseconds* elapsed) {
    // Polls every 2 ms so that elapsed, measured from this call, is accurate to a few ms; with a
    // zero timeout this still succeeds when the program has already ended.
    const auto started = now();
    const auto give_up = started + timeout;
    while (program_running()) {
        if (now() > give_up) {
            return ::testing::AssertionFailure() << "the program was still running "
                                                 << timeout.count() << " ms later";
        }
        sleep_for(std::chrono::milliseconds(2));
    }
    if (elapsed != nullptr) {
        *elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - started);
    }
    // Death by a signal is a failure even when it happened within the time.
    if (!WIFEXITED(program_status_)) {
        return ::testing::AssertionFailure() << "the program " << exit_description(program_status_)
                                             << "\n" << log_tail();
    }
    exit_status = WEXITSTATUS(program_status_);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WindowSession::save_picture(const std::string& file_name) {
    Picture picture;
    ::testing::AssertionResult captured = capture_picture(picture);
    if (!captured) return captured;
    const std::string path = artifact_folder() + "/" + file_name;
    if (!write_png(picture, path)) {
        return ::testing::AssertionFailure() << "cannot write " << path;
    }
    return ::testing::AssertionSuccess();
}

std::string WindowSession::log_tail() const {
    if (log_path_.empty()) return {};
    std::ifstream log(log_path_);
    std::stringstream content;
    content << log.rdbuf();
    std::string text = content.str();
    if (text.empty()) return {};
    // Only the last 2000 characters are kept: a 5000-character log becomes "..." followed by
    // characters 3000 to 4999.
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return "program output (" + log_path_ + "):\n" + text;
}

}  // namespace acceptance
