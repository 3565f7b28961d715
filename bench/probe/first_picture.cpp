// How soon a start shows something, measured from just before the fork that execs the program:
//
//   window      the game in the X server of $DISPLAY: its window "Untitled" exists (window_ms)
//               and shows a picture that is not all black (first_picture_ms)
//   expose_only the minimal presenter the same way (its window "presenter expose_only"), started
//               in turns with the game so that both meet the same load
//   terminal    the game on a pseudo-terminal of 80x25 without a display: its first bytes
//               (first_bytes_ms) and the briefing's last line written (briefing_ms)
//
// For every start also the CPU time the process had used by then (cpu_ms, all its threads, from
// /proc/PID/task/*/schedstat), which shows a start that spins while it waits. Prints one JSON
// object with every start's figures and their medians.
//
// Usage: tarrowgate_first_picture GAME EXPOSE_ONLY [--starts N]
// Everything it starts it ends by process id.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr double give_up_ms = 20'000;
// The briefing's last line: once it is written the whole briefing is on the terminal.
constexpr const char* briefing_end = "Press any key to Continue...";

// CPU time of every thread of the process so far, in ms; the scheduler's own count, finer than
// the clock ticks of /proc/PID/stat.
double cpu_ms(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) return -1;
    double total_ns = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream file(tasks + "/" + entry->d_name + "/schedstat");
        double on_cpu_ns = 0;
        if (file >> on_cpu_ns) total_ns += on_cpu_ns;
    }
    closedir(folder);
    return total_ns / 1e6;
}

void end_process(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Start {
    double window_ms = -1;  // window starts only
    double first_ms = -1;   // first picture (window) or first bytes (terminal)
    double briefing_ms = -1;  // terminal starts only
    double cpu_ms = -1;     // at the first picture, or at the briefing
};

// ---- The window ---------------------------------------------------------------------------------

class XScreen {
public:
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return false;
        // A window read while it is being mapped or destroyed is a refused request, not a failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return true;
    }
    ~XScreen() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // A window of that name, or 0.
    Window find(const std::string& title) {
        x_session::WindowMatch match;
        match.name = title;
        return x_session::find_window(display_, match);
    }

    // Whether the window shows any pixel that is not black; false when it cannot be read yet.
    // With no window manager the window may stand partly off the screen, where it cannot be read:
    // only the part on the screen is looked at, and the window is left where it is.
    bool shows_something(Window window) {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.map_state != IsViewable ||
            !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y,
                                   &child)) {
            return false;
        }
        const int screen_width = DisplayWidth(display_, DefaultScreen(display_));
        const int screen_height = DisplayHeight(display_, DefaultScreen(display_));
        const int left = std::max(0, -x), top = std::max(0, -y);
        const int right = std::min(attributes.width, screen_width - x);
        const int bottom = std::min(attributes.height, screen_height - y);
        if (right <= left || bottom <= top) return false;
        XImage* image = XGetImage(display_, window, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        bool lit = false;
        for (int row = 0; row < image->height && !lit; ++row) {
            for (int column = 0; column < image->width && !lit; ++column) {
                lit = (XGetPixel(image, column, row) & 0xFFFFFFu) != 0;
            }
        }
        XDestroyImage(image);
        return lit;
    }

private:
    Display* display_ = nullptr;
};

pid_t start_silenced(const std::string& executable) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
            dup2(null_fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::optional<Start> window_start(XScreen& screen, const std::string& executable,
                                  const std::string& title) {
    // The last start's window must be gone, or it would be found again.
    while (screen.find(title) != 0) sleep_ms(5);
    Start start;
    const auto started = Clock::now();
    const pid_t pid = start_silenced(executable);
    if (pid <= 0) return std::nullopt;
    Window window = 0;
    while (milliseconds_since(started) < give_up_ms && waitpid(pid, nullptr, WNOHANG) == 0) {
        if (window == 0) {
            window = screen.find(title);
            if (window != 0) start.window_ms = milliseconds_since(started);
        }
        if (window != 0 && screen.shows_something(window)) {
            start.first_ms = milliseconds_since(started);
            start.cpu_ms = cpu_ms(pid);
            break;
        }
        std::this_thread::yield();
    }
    end_process(pid);
    if (start.first_ms < 0) return std::nullopt;
    return start;
}

// ---- The terminal -------------------------------------------------------------------------------

std::optional<Start> terminal_start(const std::string& executable) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::nullopt;
    const std::string follower = ptsname(master);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    Start start;
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int fd = open(follower.c_str(), O_RDWR);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0 ||
            dup2(fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        char term[] = "TERM=xterm";
        char* environment[] = {term, nullptr};  // no DISPLAY: the terminal serves
        execle(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr), environment);
        _exit(127);
    }
    if (pid < 0) {
        close(master);
        return std::nullopt;
    }
    std::string output;
    while (milliseconds_since(started) < give_up_ms) {
        pollfd waiting{master, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        char chunk[65536];
        const ssize_t count = read(master, chunk, sizeof chunk);
        if (count <= 0) break;
        if (output.empty()) start.first_ms = milliseconds_since(started);
        output.append(chunk, static_cast<size_t>(count));
        if (output.find(briefing_end) != std::string::npos) {
            start.briefing_ms = milliseconds_since(started);
            start.cpu_ms = cpu_ms(pid);
            break;
        }
    }
    end_process(pid);
    close(master);
    if (start.briefing_ms < 0) return std::nullopt;
    return start;
}

// ---- The report ---------------------------------------------------------------------------------

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string json_list(const std::vector<double>& values) {
    std::string text = "[";
    for (size_t k = 0; k < values.size(); ++k) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.1f", k == 0 ? "" : ", ", values[k]);
        text += number;
    }
    return text + "]";
}

// One subject's starts as a JSON member: every figure's list and its median.
std::string json_subject(const std::string& name, const std::vector<Start>& starts) {
    std::map<std::string, std::vector<double>> figures;
    for (const Start& start : starts) {
        const std::pair<const char*, double> named[] = {{"window_ms", start.window_ms},
                                                        {"first_ms", start.first_ms},
                                                        {"briefing_ms", start.briefing_ms},
                                                        {"cpu_ms", start.cpu_ms}};
        for (const auto& [figure, value] : named) {
            if (value >= 0) figures[figure].push_back(value);
        }
    }
    std::string text = "\"" + name + "\": {";
    bool first = true;
    for (const auto& [figure, values] : figures) {
        char number[32];
        std::snprintf(number, sizeof number, "%.1f", median(values));
        text += std::string(first ? "" : ", ") + "\"" + figure + "\": " + json_list(values) +
                ", \"" + figure + "_median\": " + number;
        first = false;
    }
    return text + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarrowgate_first_picture GAME EXPOSE_ONLY [--starts N]\n");
        return 2;
    }
    const std::string game = argv[1];
    const std::string expose_only = argv[2];
    int starts = 5;
    for (int k = 3; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--starts") == 0) starts = std::max(1, std::atoi(argv[k + 1]));
    }
    signal(SIGPIPE, SIG_IGN);

    std::vector<Start> window, presenter, terminal;
    std::string error;
    XScreen screen;
    if (!screen.open()) {
        error = "no X server on $DISPLAY";
    } else {
        for (int k = 0; k < starts && error.empty(); ++k) {
            // Alternating which goes first, so that neither always meets a warmer machine.
            for (int turn = 0; turn < 2 && error.empty(); ++turn) {
                const bool game_turn = (turn == 0) == (k % 2 == 0);
                const auto start = game_turn ? window_start(screen, game, "Untitled")
                                             : window_start(screen, expose_only,
                                                            "presenter expose_only");
                if (!start) {
                    error = game_turn ? "the game showed no picture" : "expose_only showed none";
                } else {
                    (game_turn ? window : presenter).push_back(*start);
                }
            }
        }
    }
    for (int k = 0; k < starts && error.empty(); ++k) {
        const auto start = terminal_start(game);
        if (!start) {
            error = "the game wrote no briefing on the terminal";
        } else {
            terminal.push_back(*start);
        }
    }

    std::printf("{%s, %s, %s%s}\n", json_subject("window", window).c_str(),
                json_subject("expose_only", presenter).c_str(),
                json_subject("terminal", terminal).c_str(),
                error.empty() ? "" : (", \"error\": \"" + error + "\"").c_str());
    return error.empty() ? 0 : 1;
}
