// Measures the running game from outside, the way a player meets it: started as a child process
// in the X server named by $DISPLAY, driven with key events of the X test extension, its window
// read back and decoded cell by cell (the suites' X session and glyph reader, tests/support).
// Beside it, the minimal presenters of bench/presenters, each started on the same X server.
// Prints one JSON object on standard output:
//
//   window_ms, first_frame_ms    from the start of the process to its window "Untitled", and to
//                                the first picture with text in it
//   cpu                          per subject, CPU over `seconds` in percent of one core, from the
//                                utime + stime of /proc/PID/stat, measured `repetitions` times:
//                                "percent" (the process, all threads), "server_percent" (the X
//                                server meanwhile, when its process id is given), "threads" (per
//                                thread, "position:name" in creation order: for the game 0 the
//                                window thread, then the program, timer and housekeeping threads);
//                                for a presenter also "presented" (its size and how it presents)
//                                and "frames_per_second".
//                                The game's subjects: game_briefing (the briefing's wait for a
//                                key), game_help (the help screen's wait, HELP typed at the first
//                                turn), game_prompt (the command prompt, its countdown running),
//                                game_fullscreen (the prompt after Alt+Enter: full screen,
//                                stretched), game_closing (the closing prompt after QUIT). The
//                                presenters' subjects, measured between the game's at the screen
//                                they stand beside: expose_only and same_texture_32ms (briefing),
//                                whole_frame_30 and changed_rect_30 (prompt), and the last two
//                                again with "_fullscreen" (full screen).
//                                At each screen the subjects take turns, the order rotating from
//                                one repetition to the next, so that a change in the machine's
//                                load falls on all of them. While a presenter is measured the game
//                                is stopped (SIGSTOP) and nothing else draws; after it is continued
//                                it settles for a second before it is measured again.
//   screen_width, screen_height  the X server's screen, the size of full screen
//   peak_resident_kb             VmHWM of /proc/PID/status just before the game is ended;
//                                resident_kb, resident_anonymous_kb, resident_files_kb the
//                                resident memory then, in all, private and mapped from files;
//                                resident_gl_driver_kb the part of the OpenGL driver's files
//                                (software rasteriser, its shader compiler)
//   key_to_letter_ms             for each sample, from the key press sent to the first captured
//                                picture showing the letter after the prompt; capture_mean_ms
//                                how long one read-back of the window takes (the resolution)
//   exit_status, exit_after_key_ms  how and how fast the closing key ends the process
//
// Usage: tarrowgate_probe EXECUTABLE [--seconds N] [--repetitions N] [--samples N]
//                         [--server-pid PID] [--presenters DIR]
// DIR holds the presenters (default: "presenters" beside the probe). Everything it starts it
// ends again by process id. On a failure it still prints what it has, with "error" saying which
// step failed, and exits with status 1.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/glyph_reader.h"
#include "tests/support/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;

using glyph_reader::frame_height;
using glyph_reader::frame_width;
constexpr int rows = glyph_reader::screen_rows;

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- Reading the window ------------------------------------------------------------------------

// The window is found, typed on and read back with the suites' X session; these are the probe's
// questions of a screen the glyph reader decoded.
using glyph_reader::Screen;

bool contains(const Screen& screen, const std::string& text) {
    for (int row = 1; row <= rows; ++row) {
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// Some cell holds a character other than a blank.
bool any_text(const Screen& screen) {
    for (int row = 1; row <= rows; ++row) {
        if (!screen.row_blank(row)) return true;
    }
    return false;
}

// How often `character` stands in rows first..last (1-based).
int count(const Screen& screen, char character, int first, int last) {
    int found = 0;
    for (int row = first; row <= last; ++row) {
        const std::string text = screen.row_text(row);
        found += static_cast<int>(std::count(text.begin(), text.end(), character));
    }
    return found;
}

class GameWindow {
public:
    bool open() { return x_session::join_session(session_, "").empty(); }

    // The window named "Untitled", if one exists.
    bool find() {
        window_ = x_session::find_window(session_.display, {"Untitled", "", false});
        return window_ != 0;
    }

    void place_on_screen() { x_session::place_on_screen(session_.display, window_); }

    // No window manager runs either: the window gets the keyboard focus and the pointer, so that
    // the test key events reach it. Only once the window is viewable.
    void take_focus() { x_session::focus_window(session_.display, window_); }

    // A 640x400 picture of the window; false while it is not shown at that size.
    bool capture(glyph_reader::Picture& picture) {
        std::string problem;
        return x_session::capture_window(session_.display, window_, picture, problem) &&
               picture.width == frame_width && picture.height == frame_height;
    }

    // The picture as text: false when it is no exact text frame (the window's contents before
    // its first presentation, or a picture caught while it is replaced).
    static bool read(const glyph_reader::Picture& picture, Screen& screen) {
        std::string problem;
        return glyph_reader::decode_picture(picture, screen, problem);
    }

    // Presses and releases the key of `keysym`, with `modifiers` held around it.
    void tap(KeySym keysym, unsigned modifiers = x_session::no_modifier) {
        x_session::send_strokes(session_.display,
                                x_session::key_strokes(session_.display, keysym, modifiers),
                                key_gap);
    }

    // The window is viewable at this size.
    bool has_size(int width, int height) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(session_.display, window_, &attributes) &&
               attributes.map_state == IsViewable && attributes.width == width &&
               attributes.height == height;
    }

    int screen_width() const { return DisplayWidth(session_.display, DefaultScreen(session_.display)); }
    int screen_height() const {
        return DisplayHeight(session_.display, DefaultScreen(session_.display));
    }

private:
    // Between the key events of one tap.
    static constexpr std::chrono::milliseconds key_gap{5};

    x_session::XSession session_;
    Window window_ = 0;
};

// ---- The process -------------------------------------------------------------------------------

pid_t start_program(const std::string& executable) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The game's output would mix into the JSON on standard output. Between fork and exec
        // only async-signal-safe calls: open and dup2 rather than freopen. A child that cannot
        // silence itself does not run the game at all.
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A minimal presenter, its standard output read through a pipe.
struct PresenterProcess {
    pid_t pid = -1;
    int output = -1;
    std::string pending;  // read from the pipe, not yet taken as a line
};

PresenterProcess start_presenter(const std::string& executable, bool fullscreen) {
    PresenterProcess presenter;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return presenter;
    const pid_t pid = fork();
    if (pid == 0) {
        // As in start_program: only async-signal-safe calls before exec.
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(pipe_ends[1], STDOUT_FILENO) < 0 ||
            dup2(null_fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        close(pipe_ends[0]);
        execl(executable.c_str(), executable.c_str(), fullscreen ? "--fullscreen" : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        return presenter;
    }
    presenter.pid = pid;
    presenter.output = pipe_ends[0];
    return presenter;
}

// The next line the presenter writes, within `timeout_ms`; nothing on time-out or end of output.
std::optional<std::string> read_presenter_line(PresenterProcess& presenter, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const size_t end = presenter.pending.find('\n');
        if (end != std::string::npos) {
            std::string line = presenter.pending.substr(0, end);
            presenter.pending.erase(0, end + 1);
            return line;
        }
        const double left_ms = milliseconds_between(Clock::now(), deadline);
        if (left_ms <= 0) return std::nullopt;
        pollfd waiting{presenter.output, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left_ms) + 1) <= 0) continue;
        char chunk[256];
        const ssize_t count = read(presenter.output, chunk, sizeof chunk);
        if (count <= 0) return std::nullopt;
        presenter.pending.append(chunk, static_cast<size_t>(count));
    }
}

// Asks the presenter to end (it writes its frame count on the way out), takes that line, and
// ends it for good if it has not ended within two seconds.
std::optional<std::string> stop_presenter(PresenterProcess& presenter) {
    std::optional<std::string> last_line;
    if (presenter.pid <= 0) return last_line;
    kill(presenter.pid, SIGTERM);
    last_line = read_presenter_line(presenter, 2'000);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (waitpid(presenter.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(presenter.pid, SIGKILL);
            waitpid(presenter.pid, &status, 0);
            break;
        }
        sleep_ms(5);
    }
    close(presenter.output);
    presenter = PresenterProcess{};
    return last_line;
}

// Every thread of the process is stopped (state T in /proc/PID/task/TID/stat).
bool process_stopped(pid_t pid) {
    const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(task_dir.c_str());
    if (directory == nullptr) return false;
    bool stopped = true;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(task_dir + "/" + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t name_end = text.rfind(')');
        if (name_end == std::string::npos || name_end + 2 >= text.size() ||
            text[name_end + 2] != 'T') {
            stopped = false;
        }
    }
    closedir(directory);
    return stopped;
}

// utime + stime of a process (or of its thread `tid`) in clock ticks, or nothing when it is gone.
std::optional<uint64_t> cpu_ticks(pid_t pid, pid_t tid = 0) {
    std::ifstream stat(tid == 0 ? "/proc/" + std::to_string(pid) + "/stat"
                                : "/proc/" + std::to_string(pid) + "/task/" +
                                      std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    // Fields after the name start at 3 (state); utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) stime = std::stoull(field);
    }
    return utime + stime;
}

std::optional<uint64_t> status_kb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

// utime + stime of every thread of a process, by thread id (ascending: creation order), with the
// thread's name.
struct ThreadTicks {
    pid_t tid = 0;
    std::string name;
    uint64_t ticks = 0;
};
std::vector<ThreadTicks> thread_ticks(pid_t pid) {
    std::vector<ThreadTicks> threads;
    const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(task_dir.c_str());
    if (directory == nullptr) return threads;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const auto tid = static_cast<pid_t>(std::atoi(entry->d_name));
        std::ifstream comm(task_dir + "/" + entry->d_name + "/comm");
        ThreadTicks thread{tid, "", 0};
        std::getline(comm, thread.name);
        const auto ticks = cpu_ticks(pid, tid);
        if (!ticks) continue;
        thread.ticks = *ticks;
        threads.push_back(thread);
    }
    closedir(directory);
    std::sort(threads.begin(), threads.end(),
              [](const ThreadTicks& a, const ThreadTicks& b) { return a.tid < b.tid; });
    return threads;
}

// Resident kilobytes of the mappings of a process whose file path contains one of `parts`, from
// /proc/PID/smaps.
std::optional<uint64_t> resident_kb_of_files(pid_t pid, const std::vector<std::string>& parts) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    if (!smaps) return std::nullopt;
    std::string line;
    bool counted = false;
    uint64_t total = 0;
    while (std::getline(smaps, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            if (counted) total += std::stoull(line.substr(4));
            continue;
        }
        // A mapping's header: "start-end perms offset dev inode [path]"; field lines start with
        // a capitalised name and a colon.
        const size_t dash = line.find('-');
        if (dash == std::string::npos || line.find(':') < dash) continue;
        const size_t path_start = line.find('/');
        const std::string path = path_start == std::string::npos ? "" : line.substr(path_start);
        counted = std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
            return path.find(part) != std::string::npos;
        });
    }
    return total;
}

struct CpuShare {
    double process_percent = -1;
    double server_percent = -1;
    // Per thread of the process, "position:name" (position in creation order) to percent of a core.
    std::vector<std::pair<std::string, double>> threads;
};

// CPU used by a process (and the X server) over `seconds`, in percent of one core. The probe
// itself sleeps meanwhile, so it adds no load of its own.
CpuShare measure_cpu(pid_t process, pid_t server, int seconds) {
    const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto start = Clock::now();
    const auto process_before = cpu_ticks(process);
    const auto threads_before = thread_ticks(process);
    const auto server_before = server > 0 ? cpu_ticks(server) : std::nullopt;
    sleep_ms(seconds * 1000);
    const auto process_after = cpu_ticks(process);
    const auto threads_after = thread_ticks(process);
    const auto server_after = server > 0 ? cpu_ticks(server) : std::nullopt;
    const double elapsed_s = milliseconds_between(start, Clock::now()) / 1000.0;
    CpuShare share;
    for (size_t k = 0; k < threads_after.size(); ++k) {
        const ThreadTicks& after = threads_after[k];
        const auto before = std::find_if(threads_before.begin(), threads_before.end(),
                                         [&](const ThreadTicks& t) { return t.tid == after.tid; });
        const uint64_t ticks_before = before == threads_before.end() ? 0 : before->ticks;
        share.threads.emplace_back(std::to_string(k) + ":" + after.name,
                                   100.0 * static_cast<double>(after.ticks - ticks_before) /
                                       ticks_per_second / elapsed_s);
    }
    if (process_before && process_after) {
        share.process_percent =
            100.0 * static_cast<double>(*process_after - *process_before) / ticks_per_second / elapsed_s;
    }
    if (server_before && server_after) {
        share.server_percent = 100.0 * static_cast<double>(*server_after - *server_before) /
                               ticks_per_second / elapsed_s;
    }
    return share;
}

// ---- Report ------------------------------------------------------------------------------------

std::string json_number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string json_text(const std::string& value) {
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string json_numbers(const std::vector<double>& values) {
    std::string list = "[";
    for (size_t k = 0; k < values.size(); ++k) list += (k == 0 ? "" : ", ") + json_number(values[k]);
    return list + "]";
}

std::string json_named_numbers(const std::vector<std::pair<std::string, double>>& values) {
    std::string object = "{";
    for (size_t k = 0; k < values.size(); ++k) {
        object += (k == 0 ? "" : ", ") + json_text(values[k].first) + ": " +
                  json_number(values[k].second);
    }
    return object + "}";
}

struct Report {
    std::map<std::string, std::string> fields;  // name -> JSON value
    void number(const std::string& name, double value) { fields[name] = json_number(value); }
    void text(const std::string& name, const std::string& value) { fields[name] = json_text(value); }
    void numbers(const std::string& name, const std::vector<double>& values) {
        fields[name] = json_numbers(values);
    }
    void raw(const std::string& name, const std::string& json) { fields[name] = json; }
    void print() const {
        std::printf("{\n");
        size_t k = 0;
        for (const auto& [name, value] : fields) {
            std::printf("  \"%s\": %s%s\n", name.c_str(), value.c_str(),
                        ++k == fields.size() ? "" : ",");
        }
        std::printf("}\n");
    }
};

// One program measured at one screen: the game itself, or a presenter of bench/presenters.
struct Subject {
    std::string name;       // its entry in "cpu"
    std::string presenter;  // the presenter's executable name; empty for the game
    bool fullscreen = false;
};

Subject game_subject(const std::string& name) { return {name, "", false}; }
Subject presenter_subject(const std::string& presenter, bool fullscreen = false) {
    return {presenter + (fullscreen ? "_fullscreen" : ""), presenter, fullscreen};
}

// A subject's figures, one entry per repetition.
struct SubjectFigures {
    std::vector<double> percent;
    std::vector<double> server_percent;
    std::vector<std::vector<std::pair<std::string, double>>> threads;
    std::vector<double> frames_per_second;
    std::string presented;  // the presenter's size and way of presenting, from its ready line

    std::string json() const {
        std::string object = "{\"percent\": " + json_numbers(percent);
        if (!server_percent.empty()) object += ", \"server_percent\": " + json_numbers(server_percent);
        object += ", \"threads\": [";
        for (size_t k = 0; k < threads.size(); ++k) {
            object += (k == 0 ? "" : ", ") + json_named_numbers(threads[k]);
        }
        object += "]";
        if (!presented.empty()) object += ", \"presented\": " + json_text(presented);
        if (!frames_per_second.empty()) {
            object += ", \"frames_per_second\": " + json_numbers(frames_per_second);
        }
        return object + "}";
    }
};

struct Options {
    std::string executable;
    std::string presenters;  // the folder of the minimal presenters
    int seconds = 10;
    int repetitions = 5;
    int samples = 20;
    pid_t server = 0;
};

// After the game is continued, or a presenter has shown its first frame, this long passes before
// it is measured: the game catches up (and repaints where a full-screen presenter covered it),
// the presenter's GL driver finishes making its drawing code.
constexpr int settle_ms = 1'000;

class Probe {
public:
    explicit Probe(const Options& options) : options_(options) {}

    int run() {
        const bool done = measure();
        if (!done) report_.text("error", failure_);
        finish();
        std::string cpu = "{";
        for (const auto& [name, figures] : cpu_) {
            cpu += (cpu.size() == 1 ? "\n    " : ",\n    ") + json_text(name) + ": " + figures.json();
        }
        report_.raw("cpu", cpu + "\n  }");
        report_.number("repetitions", options_.repetitions);
        report_.number("cpu_seconds", options_.seconds);
        report_.print();
        return done ? 0 : 1;
    }

private:
    bool fail(const std::string& what) {
        failure_ = what;
        return false;
    }

    bool program_running() {
        if (reaped_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = status;
            return false;
        }
        return true;
    }

    // Captures until `condition` holds for the screen read back; the capture time of the first
    // picture that satisfies it, or nothing on time-out or when the program ended.
    std::optional<Clock::time_point> wait_for(const std::function<bool(const Screen&)>& condition,
                                              int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        glyph_reader::Picture picture;
        Screen screen;
        while (Clock::now() < deadline && program_running()) {
            const auto capture_started = Clock::now();
            if (window_.capture(picture)) {
                const auto captured = Clock::now();
                capture_ms_ += milliseconds_between(capture_started, captured);
                ++captures_;
                if (!GameWindow::read(picture, screen)) continue;
                last_screen_ = screen;
                if (condition(last_screen_)) return captured;
            } else {
                sleep_ms(1);
            }
        }
        return std::nullopt;
    }

    std::optional<Clock::time_point> wait_for_text(const std::string& text, int timeout_ms) {
        return wait_for([&](const Screen& screen) { return contains(screen, text); }, timeout_ms);
    }

    bool measure() {
        if (!window_.open()) return fail("no X server with the test extension on $DISPLAY");
        const auto started = Clock::now();
        pid_ = start_program(options_.executable);
        if (pid_ <= 0) return fail("the program could not be started");

        while (!window_.find()) {
            if (!program_running()) return fail("the program ended before its window opened");
            if (milliseconds_between(started, Clock::now()) > 20'000) {
                return fail("no window \"Untitled\" within 20 s");
            }
            sleep_ms(1);
        }
        report_.number("window_ms", milliseconds_between(started, Clock::now()));
        window_.place_on_screen();

        const auto first_frame =
            wait_for([](const Screen& screen) { return any_text(screen); }, 20'000);
        if (!first_frame) return fail("no text in the window within 20 s of its opening");
        report_.number("first_frame_ms", milliseconds_between(started, *first_frame));
        window_.take_focus();

        report_.number("screen_width", window_.screen_width());
        report_.number("screen_height", window_.screen_height());

        // The briefing, then the blank screen that waits for a second key, then the first turn.
        if (!wait_for_text("Press any key to Continue...", 10'000)) {
            return fail("the briefing's \"Press any key to Continue...\" did not appear");
        }
        if (!measure_in_turn({game_subject("game_briefing"), presenter_subject("expose_only"),
                              presenter_subject("same_texture_32ms")})) {
            return false;
        }
        window_.tap(XK_space);
        if (!wait_for([](const Screen& screen) { return !any_text(screen); }, 10'000)) {
            return fail("the screen after the briefing did not clear");
        }
        window_.tap(XK_space);
        if (!wait_for_prompt()) return fail("the command prompt with its countdown did not appear");

        // HELP at the first turn: the help screen waits for a key.
        for (const KeySym key : {XK_h, XK_e, XK_l, XK_p, XK_Return}) {
            window_.tap(key);
            sleep_ms(60);
        }
        if (!wait_for_text("HERE ARE SOME BASIC COMMANDS", 10'000)) {
            return fail("HELP did not lead to the help screen");
        }
        if (!measure_in_turn({game_subject("game_help")})) return false;
        window_.tap(XK_space);
        if (!wait_for([](const Screen& screen) {
                return !contains(screen, "HERE ARE SOME BASIC COMMANDS");
            }, 10'000) ||
            !wait_for_prompt()) {
            return fail("the command prompt did not come back after the help screen");
        }

        if (!measure_in_turn({game_subject("game_prompt"), presenter_subject("whole_frame_30"),
                              presenter_subject("changed_rect_30")})) {
            return false;
        }
        if (!measure_key_latency()) return false;

        // Alt+Enter: full screen, the picture stretched.
        window_.tap(XK_Return, x_session::alt);
        if (!wait_for_size(window_.screen_width(), window_.screen_height(), 10'000)) {
            return fail("Alt+Enter did not make the window fill the screen");
        }
        if (!measure_in_turn({game_subject("game_fullscreen"),
                              presenter_subject("whole_frame_30", true),
                              presenter_subject("changed_rect_30", true)})) {
            return false;
        }
        // Four more presses go through the other full-screen variants back to the window.
        for (int press = 0; press < 4; ++press) {
            window_.tap(XK_Return, x_session::alt);
            sleep_ms(300);
        }
        if (!wait_for_size(frame_width, frame_height, 10'000)) {
            return fail("the window did not come back from full screen");
        }
        window_.place_on_screen();
        window_.take_focus();
        if (!wait_for_prompt()) return fail("the command prompt did not show after full screen");

        // QUIT ends the game with the closing prompt on the bottom row.
        window_.tap(XK_q);
        sleep_ms(60);
        window_.tap(XK_Return);
        if (!wait_for_text("Press any key to continue", 10'000)) {
            return fail("QUIT did not lead to the closing prompt");
        }
        if (!measure_in_turn({game_subject("game_closing")})) return false;

        if (const auto peak = status_kb(pid_, "VmHWM")) report_.number("peak_resident_kb", *peak);
        if (const auto now = status_kb(pid_, "VmRSS")) report_.number("resident_kb", *now);
        if (const auto anonymous = status_kb(pid_, "RssAnon")) {
            report_.number("resident_anonymous_kb", *anonymous);
        }
        if (const auto files = status_kb(pid_, "RssFile")) report_.number("resident_files_kb", *files);
        // The OpenGL driver's own code: on a machine without a graphics processor, the software
        // rasteriser and the compiler it generates its shaders with.
        if (const auto driver =
                resident_kb_of_files(pid_, {"/libLLVM", "/dri/", "/libgallium"})) {
            report_.number("resident_gl_driver_kb", *driver);
        }

        const auto key_sent = Clock::now();
        window_.tap(XK_space);
        while (program_running() && milliseconds_between(key_sent, Clock::now()) < 5'000) {
            sleep_ms(1);
        }
        if (!reaped_) return fail("the closing key did not end the program within 5 s");
        report_.number("exit_after_key_ms", milliseconds_between(key_sent, Clock::now()));
        return true;
    }

    // The turn's hint and the countdown on row 2.
    bool wait_for_prompt() {
        return wait_for_text("If you are stuck just type HELP.", 10'000) &&
               wait_for([](const Screen& screen) { return count(screen, ':', 2, 2) == 1; },
                        10'000);
    }

    bool wait_for_size(int width, int height, int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!window_.has_size(width, height)) {
            if (!program_running() || Clock::now() > deadline) return false;
            sleep_ms(10);
        }
        return true;
    }

    // Each subject `repetitions` times, taking turns; the order rotates by one each repetition.
    bool measure_in_turn(const std::vector<Subject>& subjects) {
        const int count = static_cast<int>(subjects.size());
        for (int repetition = 0; repetition < options_.repetitions; ++repetition) {
            for (int k = 0; k < count; ++k) {
                const Subject& subject =
                    subjects[static_cast<size_t>((k + repetition) % count)];
                const bool measured = subject.presenter.empty() ? measure_game(subject)
                                                                : measure_presenter(subject);
                if (!measured) return false;
            }
        }
        return true;
    }

    void record(const Subject& subject, const CpuShare& share) {
        SubjectFigures& figures = cpu_[subject.name];
        figures.percent.push_back(share.process_percent);
        if (share.server_percent >= 0) figures.server_percent.push_back(share.server_percent);
        figures.threads.push_back(share.threads);
    }

    bool measure_game(const Subject& subject) {
        if (!program_running()) return fail("the program ended while being measured");
        if (game_continued_) {
            sleep_ms(settle_ms);
            game_continued_ = false;
        }
        record(subject, measure_cpu(pid_, options_.server, options_.seconds));
        if (!program_running()) return fail("the program ended while being measured");
        return true;
    }

    // The game is stopped meanwhile, so that the presenter's figure holds no drawing of the
    // game's, and the X server's figure only the presenter's requests.
    bool measure_presenter(const Subject& subject) {
        kill(pid_, SIGSTOP);
        for (int wait = 0; wait < 200 && !process_stopped(pid_); ++wait) sleep_ms(5);
        game_continued_ = true;
        const bool measured = run_presenter(subject);
        kill(pid_, SIGCONT);
        return measured;
    }

    bool run_presenter(const Subject& subject) {
        const std::string executable = options_.presenters + "/" + subject.presenter;
        presenter_ = start_presenter(executable, subject.fullscreen);
        if (presenter_.pid <= 0) return fail("could not start the presenter " + executable);
        const auto ready = read_presenter_line(presenter_, 20'000);
        if (!ready || ready->rfind("ready ", 0) != 0) {
            stop_presenter(presenter_);
            return fail("the presenter " + subject.name + " did not show its first frame");
        }
        sleep_ms(settle_ms);
        const CpuShare share = measure_cpu(presenter_.pid, options_.server, options_.seconds);
        const auto presented = stop_presenter(presenter_);
        record(subject, share);
        SubjectFigures& figures = cpu_[subject.name];
        figures.presented = ready->substr(6);
        // "presented N frames in S s"
        long long frames = 0;
        double seconds = 0;
        if (presented && std::sscanf(presented->c_str(), "presented %lld frames in %lf s", &frames,
                                     &seconds) == 2 && seconds > 0) {
            figures.frames_per_second.push_back(static_cast<double>(frames) / seconds);
        }
        return true;
    }

    // Types "x" at the prompt and waits for one more "X" below the countdown row (the entry shows
    // its text in upper case), then takes it away with Backspace, `samples` times. Between
    // samples a varying pause so that the keys do not fall in step with the entry's passes.
    bool measure_key_latency() {
        std::vector<double> samples;
        const int before = count(last_screen_, 'X', 3, rows);
        for (int n = 0; n < options_.samples; ++n) {
            const auto sent = Clock::now();
            window_.tap(XK_x);
            const auto shown = wait_for(
                [&](const Screen& screen) { return count(screen, 'X', 3, rows) == before + 1; },
                5'000);
            if (!shown) return fail("a typed letter did not appear within 5 s");
            samples.push_back(milliseconds_between(sent, *shown));
            window_.tap(XK_BackSpace);
            if (!wait_for([&](const Screen& screen) {
                    return count(screen, 'X', 3, rows) == before;
                }, 5'000)) {
                return fail("Backspace did not take the typed letter away");
            }
            sleep_ms(40 + (n * 37) % 90);
        }
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        const double median = sorted.size() % 2 == 1
                                  ? sorted[middle]
                                  : (sorted[middle - 1] + sorted[middle]) / 2.0;
        report_.number("key_to_letter_median_ms", median);
        report_.number("key_to_letter_min_ms", sorted.front());
        report_.number("key_to_letter_max_ms", sorted.back());
        report_.numbers("key_to_letter_ms", samples);
        // A letter is seen at the first capture after it appeared: the samples are late by up to
        // one capture.
        if (captures_ > 0) report_.number("capture_mean_ms", capture_ms_ / captures_);
        return true;
    }

    void finish() {
        if (presenter_.pid > 0) stop_presenter(presenter_);
        if (pid_ > 0 && program_running()) {
            // A stopped program takes SIGKILL as well.
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            reaped_ = true;
            report_.text("ended_by", "the probe (SIGKILL)");
            return;
        }
        if (reaped_) {
            if (WIFEXITED(status_)) report_.number("exit_status", WEXITSTATUS(status_));
            if (WIFSIGNALED(status_)) report_.number("exit_signal", WTERMSIG(status_));
        }
    }

    Options options_;
    GameWindow window_;
    Report report_;
    std::string failure_;
    Screen last_screen_;
    std::map<std::string, SubjectFigures> cpu_;
    PresenterProcess presenter_;
    bool game_continued_ = false;  // the game was stopped for a presenter since it was measured
    double capture_ms_ = 0;  // time spent reading the window back, and how often
    int64_t captures_ = 0;
    pid_t pid_ = 0;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace

// The folder "presenters" beside this program, where the build puts them.
std::string presenters_beside_probe() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "presenters";
    const std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/')) + "/presenters";
}

int main(int argc, char** argv) {
    Options options;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--seconds" && k + 1 < argc) {
            options.seconds = std::atoi(argv[++k]);
        } else if (argument == "--repetitions" && k + 1 < argc) {
            options.repetitions = std::atoi(argv[++k]);
        } else if (argument == "--samples" && k + 1 < argc) {
            options.samples = std::atoi(argv[++k]);
        } else if (argument == "--server-pid" && k + 1 < argc) {
            options.server = static_cast<pid_t>(std::atoi(argv[++k]));
        } else if (argument == "--presenters" && k + 1 < argc) {
            options.presenters = argv[++k];
        } else {
            options.executable = argument;
        }
    }
    if (options.executable.empty() || options.seconds <= 0 || options.repetitions <= 0 ||
        options.samples <= 0) {
        std::fprintf(stderr,
                     "usage: tarrowgate_probe EXECUTABLE [--seconds N] [--repetitions N] "
                     "[--samples N] [--server-pid PID] [--presenters DIR]\n");
        return 2;
    }
    if (options.presenters.empty()) options.presenters = presenters_beside_probe();
    return Probe(options).run();
}
