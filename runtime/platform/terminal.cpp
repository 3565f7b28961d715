// The terminal service: POSIX terminal modes, the alternate screen, signals and timed reads.
//
// One thread (the process's first) owns the terminal while the game plays in it: it reads the
// keys and writes the pictures. Other threads only ever give the terminal back: the shutdown's
// exit, a critical error's exit, a message box. A write and a giving back must not interleave
// (a picture's tail would land on the normal screen), so both take the output mutex; the giving
// back waits for it only briefly, since a terminal that stopped reading must not hold up an exit.
#include "runtime/platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "runtime/platform/platform.h"

namespace platform {
namespace {

// Alternate screen, no automatic wrap (a write in the last column must not scroll the page),
// cursor hidden until the page shows one.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Attributes reset, the alternate screen cleared with the cursor at its top (a terminal resized
// meanwhile may otherwise carry the page's rows over to the normal screen), the terminal's own
// cursor shape, cursor shown, wrap on, normal screen.
constexpr std::string_view leave_sequence =
    "\x1b[0m\x1b[H\x1b[2J\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int32_t restore_wait_ms = 250;

// Event bits noted by the signal handlers and the seams, taken by the terminal thread.
enum EventBit : uint32_t {
    event_resized = 1u << 0,
    event_continued = 1u << 1,  // SIGCONT: the modes may have been changed meanwhile
    event_suspend = 1u << 2,
    event_close = 1u << 3,
    event_retaken = 1u << 4,  // given back and taken again by this process
};

constexpr std::array<int, 7> handled_signals = {SIGWINCH, SIGCONT, SIGTSTP, SIGHUP,
                                                SIGTERM,  SIGINT,  SIGQUIT};

// Signals whose default action ends the process at once, with a core dump or without: a crash,
// an abort, a limit, or a signal nobody here expects. No shutdown can run for them; the handler
// gives the terminal back and lets the signal end the process as it would have.
constexpr auto fatal_signals = std::to_array<int>({
    SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,    SIGABRT, SIGTRAP, SIGSYS,    SIGXCPU,
    SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR,
});

struct TerminalState {
    termios saved{};
    termios raw{};
    // THREADING: changed while holding `output` (the terminal thread taking it, any thread
    // giving it back or showing a box), or after waiting for it in vain (an exit); read without
    // it only by the signal handler's last resort, where a stale answer costs a redundant
    // restore at most.
    std::atomic<bool> taken{false};
    std::mutex output;
    // The self-pipe that wakes the reader when a signal arrives; written by signal handlers.
    int wake_read = -1;
    int wake_write = -1;
    PlatformSeams outer{};  // the seams as they were before take_terminal wrapped them
    bool seams_wrapped = false;
};

TerminalState& terminal() {
    static TerminalState state;
    return state;
}

// THREADING: OR-ed by signal handlers (any thread) and the seams; exchanged to 0 by the terminal
// thread in take_terminal_events. Lock-free, so usable from a handler.
std::atomic<uint32_t> pending_events{0};
// THREADING: incremented by the termination handlers only.
std::atomic<int32_t> termination_signals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void wake_reader() {
    const int fd = terminal().wake_write;
    if (fd < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
}

// Only async-signal-safe calls: a second termination signal means the shutdown did not come in
// time, or a crash leaves no time at all, and the terminal is given back here before the process
// ends. Marking it given back first keeps the terminal thread from starting another picture.
void give_back_from_handler() {
    TerminalState& state = terminal();
    if (!state.taken.exchange(false)) return;
    write_all(STDOUT_FILENO, leave_sequence);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
}

// Faults the kernel raises for the instruction that caused them: returning re-runs it, and it
// faults again under the default action, so the core shows the fault where it happened.
bool refaults_on_return(int signal_number, const siginfo_t* info) {
    const bool fault = signal_number == SIGSEGV || signal_number == SIGBUS ||
                       signal_number == SIGILL || signal_number == SIGFPE;
    return fault && info != nullptr && info->si_code > 0;
}

// Installed with SA_RESETHAND and SA_NODEFER: the default action is back on entry, so the raise
// below (or the faulting instruction run again) ends the process as the signal does without
// this handler, and a fault inside the handler itself ends it too.
void end_by_fatal_signal(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    give_back_from_handler();
    errno = saved_errno;
    if (refaults_on_return(signal_number, info)) return;
    raise(signal_number);
}

void install_fatal_handlers() {
    struct sigaction action {};
    action.sa_sigaction = end_by_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    for (const int signal_number : fatal_signals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0) continue;
        const bool by_default =
            (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (by_default) sigaction(signal_number, &action, nullptr);
    }
}

void note_signal(int signal_number) {
    const int saved_errno = errno;
    uint32_t bit = event_close;
    if (signal_number == SIGWINCH) bit = event_resized;
    if (signal_number == SIGCONT) bit = event_continued;
    if (signal_number == SIGTSTP) bit = event_suspend;
    if (bit == event_close && termination_signals.fetch_add(1) > 0) {
        give_back_from_handler();
        _exit(128 + signal_number);
    }
    pending_events.fetch_or(bit);
    wake_reader();
    errno = saved_errno;
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Other threads' sleeps and reads go on undisturbed; the terminal thread's wait is woken by
    // the self-pipe instead.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : handled_signals) sigaction(signal_number, &action, nullptr);
}

bool make_wake_pipe() {
    TerminalState& state = terminal();
    if (state.wake_read >= 0) return true;
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0) return false;
    state.wake_read = ends[0];
    state.wake_write = ends[1];
    return true;
}

// Raw modes from the saved ones, as the terminal's line discipline understands them.
termios raw_modes(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// Under the output mutex.
bool take_locked() {
    TerminalState& state = terminal();
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &state.raw) != 0) return false;
    write_all(STDOUT_FILENO, enter_sequence);
    state.taken.store(true);
    return true;
}

void retake_terminal() {
    TerminalState& state = terminal();
    {
        std::lock_guard lock(state.output);
        if (state.taken.load() || !take_locked()) return;
    }
    pending_events.fetch_or(event_retaken);
    wake_reader();
}

// Under the output mutex (or past waiting for it).
void give_back_locked() {
    TerminalState& state = terminal();
    if (!state.taken.load()) return;
    state.taken.store(false);
    write_all(STDOUT_FILENO, leave_sequence);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
}

// Waits for a write under way, but only briefly: past the wait the terminal is given back all
// the same, since a writer stuck on a terminal that no longer reads must not keep the process
// from ending.
std::unique_lock<std::mutex> output_lock() {
    std::unique_lock lock(terminal().output, std::try_to_lock);
    for (int32_t waited_ms = 0; !lock.owns_lock() && waited_ms < restore_wait_ms; ++waited_ms) {
        timespec pause{0, 1'000'000L};
        nanosleep(&pause, nullptr);
        [[maybe_unused]] const bool locked = lock.try_lock();
    }
    return lock;
}

[[noreturn]] void exit_giving_back(int status) {
    {
        const auto lock = output_lock();
        give_back_locked();
    }
    terminal().outer.exit_process(status);
    std::abort();
}

// The box itself needs a display; without one the outer seam writes caption and text to
// standard error, which must land on the normal screen in cooked mode to be read. The output
// stays locked meanwhile, so that the terminal is not taken or written while the box shows.
BoxAnswer box_giving_back(const char* caption, const char* text, BoxKind kind) {
    const auto lock = output_lock();
    const bool was_taken = terminal().taken.load();
    give_back_locked();
    const BoxAnswer answer = terminal().outer.message_box(caption, text, kind);
    if (was_taken && take_locked()) {
        pending_events.fetch_or(event_retaken);
        wake_reader();
    }
    return answer;
}

}  // namespace

bool standard_streams_are_terminal() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

TerminalSize terminal_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
}

void guard_seams_for_terminal() {
    TerminalState& state = terminal();
    if (state.seams_wrapped) return;
    state.outer = seams();
    seams().exit_process = exit_giving_back;
    seams().message_box = box_giving_back;
    state.seams_wrapped = true;
    install_fatal_handlers();
}

bool take_terminal() {
    TerminalState& state = terminal();
    std::lock_guard lock(state.output);
    if (state.taken.load()) return true;
    if (tcgetattr(STDIN_FILENO, &state.saved) != 0) return false;
    if (!make_wake_pipe()) return false;
    state.raw = raw_modes(state.saved);
    if (!take_locked()) return false;
    install_handlers();
    return true;
}

void restore_terminal() {
    const auto lock = output_lock();
    give_back_locked();
}

TerminalEvents take_terminal_events() {
    const uint32_t bits = pending_events.exchange(0);
    TerminalEvents events;
    events.resized = (bits & event_resized) != 0;
    events.suspend = (bits & event_suspend) != 0;
    events.close = (bits & event_close) != 0;
    events.redraw = (bits & (event_continued | event_retaken)) != 0;
    if ((bits & event_continued) != 0) {
        // Whoever stopped the process may have set the terminal's modes and screen meanwhile.
        TerminalState& state = terminal();
        std::lock_guard lock(state.output);
        if (state.taken.load()) take_locked();
    }
    return events;
}

void suspend_for_job_control(StopScope scope) {
    const bool was_taken = terminal().taken.load();
    restore_terminal();
    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    // Stops the process here until it is continued (a signal sent to the process itself is
    // delivered before kill returns); a process group with no job control over it ignores this,
    // and the game simply goes on.
    if (scope == StopScope::whole_job) {
        kill(0, SIGTSTP);
    } else {
        raise(SIGTSTP);
    }
    sigaction(SIGTSTP, &ours, nullptr);
    if (was_taken) retake_terminal();
}

int32_t read_terminal_bytes(char* buffer, int32_t capacity, int32_t timeout_ms) {
    TerminalState& state = terminal();
    std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {state.wake_read, POLLIN, 0}}};
    const int ready = poll(watched.data(), state.wake_read >= 0 ? 2 : 1, timeout_ms);
    if (ready <= 0) return 0;
    if (state.wake_read >= 0 && (watched[1].revents & POLLIN) != 0) {
        std::array<char, 64> drained{};
        while (::read(state.wake_read, drained.data(), drained.size()) > 0) {
        }
    }
    const short input = watched[0].revents;
    if ((input & POLLIN) != 0) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, static_cast<size_t>(capacity));
        if (count > 0) return static_cast<int32_t>(count);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
        return -1;
    }
    if ((input & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
    return 0;
}

void wake_terminal_reader() { wake_reader(); }

bool write_terminal(std::string_view bytes) {
    TerminalState& state = terminal();
    std::lock_guard lock(state.output);
    if (!state.taken.load()) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace platform
