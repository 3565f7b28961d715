// The real services behind the seams on the desktop: the monotonic clock, futex waits, signals
// and exit, and the key states read through an X display connection of the platform layer's own.
// The wall clock, sleeps and the current directory are posix.cpp's, shared with the page.
#include "runtime/platform/platform.h"
#include "runtime/platform/terminal.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "runtime/platform/private/message_box.h"
#include "runtime/platform/private/posix.h"

namespace platform {
namespace {

int64_t real_monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The atomic word is the futex itself: a 32-bit word, lock-free, with no other state. The wait
// is private to the process, which is all the runtime's threads ever share.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

void real_wait_for_change(const std::atomic<uint32_t>& word, uint32_t seen, int32_t timeout_ms) {
    if (word.load() != seen) return;
    timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1'000'000L};
    // Any return will do: a wake, a change, the timeout or a signal; callers look again.
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
            &timeout, nullptr, 0);
}

// The key-state connection is opened on first use and kept. THREADING: asked by the start-up
// sampling on the window thread before the worker threads exist, and from then on only by the
// housekeeping thread's lock-key synchronisation, so it is never used by two threads at once.
struct KeyStateConnection {
    bool tried = false;
    Display* display = nullptr;
    int scroll_lock_bit = -1, caps_lock_bit = -1, num_lock_bit = -1;
};

KeyStateConnection& key_state_connection() {
    static KeyStateConnection connection;
    return connection;
}

int named_indicator_bit(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, False);
    int index = -1;
    Bool on = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr)) {
        return -1;
    }
    return index;
}

bool key_down(Display* display, const std::array<char, 32>& keymap, KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) return false;
    return (static_cast<unsigned char>(keymap[code / 8]) >> (code % 8)) & 1;
}

KeyStates real_key_states() {
    KeyStateConnection& connection = key_state_connection();
    if (!connection.tried) {
        connection.tried = true;
        connection.display = XOpenDisplay(nullptr);
        if (connection.display != nullptr) {
            connection.scroll_lock_bit = named_indicator_bit(connection.display, "Scroll Lock");
            connection.caps_lock_bit = named_indicator_bit(connection.display, "Caps Lock");
            connection.num_lock_bit = named_indicator_bit(connection.display, "Num Lock");
        }
    }
    KeyStates states;
    Display* display = connection.display;
    if (display == nullptr) return states;

    std::array<char, 32> keymap{};
    XQueryKeymap(display, keymap.data());
    states.scroll_lock_key = key_down(display, keymap, XK_Scroll_Lock);
    states.left_shift = key_down(display, keymap, XK_Shift_L);
    states.right_shift = key_down(display, keymap, XK_Shift_R);
    states.left_ctrl = key_down(display, keymap, XK_Control_L);
    states.right_ctrl = key_down(display, keymap, XK_Control_R);
    states.left_alt = key_down(display, keymap, XK_Alt_L);
    states.right_alt = key_down(display, keymap, XK_Alt_R) ||
                       key_down(display, keymap, XK_ISO_Level3_Shift);

    unsigned int indicators = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) == Success) {
        auto lit = [indicators](int bit) { return bit >= 0 && ((indicators >> bit) & 1u) != 0; };
        states.scroll_lock = lit(connection.scroll_lock_bit);
        states.caps_lock = lit(connection.caps_lock_bit);
        states.num_lock = lit(connection.num_lock_bit);
    }
    return states;
}

// Ends the process without running exit handlers and static destructors: the window thread is
// still inside the window system's event loop, and the window system's own exit handler would
// pull its state away under it (the process then ends with status 1 or a crash instead of the
// status asked for). Nothing of this program needs a destructor at exit; buffered output is
// flushed first.
[[noreturn]] void real_exit_process(int status) {
    std::fflush(nullptr);
    _exit(status);
}

constexpr PlatformSeams real_seams{
    real_monotonic_ms, posix_wall_seconds, posix_local_time, posix_sleep_ms,
    real_wait_for_change, show_message_box,  real_key_states, real_exit_process,
};

}  // namespace

void wake_waiters(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
            nullptr, 0);
}

PlatformSeams& seams() {
    static PlatformSeams current = real_seams;
    return current;
}

void reset_seams() { seams() = real_seams; }

namespace {

// THREADING: set once by the first thread to end the process for a failing display; the others
// that come after it wait for the exit.
std::atomic<bool> display_failure_claimed{false};

// Xlib calls this on whichever thread finds a connection broken. It must not return: Xlib would
// then end the process through the C library's exit, whose handlers pull the window library's
// state away under the other threads.
int lost_display_connection(Display* display) {
    char what[160];
    std::snprintf(what, sizeof what, "lost the connection to the X server %s",
                  display != nullptr ? DisplayString(display) : "");
    end_for_display_failure(what);
}

// A request about a window that is gone (the check window of a window manager that ended
// without clearing its property, the game's own window while it closes) is refused by the
// server. Xlib's default answer ends the process through the C library's exit, whose handlers
// pull state away under the other threads; the refusal itself harms nothing, so it is ignored.
int refused_request(Display*, XErrorEvent*) { return 0; }

}  // namespace

void prepare_for_threads() {
    XInitThreads();
    XSetErrorHandler(refused_request);
    XSetIOErrorHandler(lost_display_connection);
    // A write to a connection the server has closed must come back as an error for the handler
    // above, not end the process by a signal; the program opens no other connection or pipe.
    std::signal(SIGPIPE, SIG_IGN);
}

void end_for_display_failure(const char* what) {
    if (display_failure_claimed.exchange(true)) {
        for (;;) pause();
    }
    char line[256];
    const int length = std::snprintf(line, sizeof line, "tarrowgate: %s\n", what);
    if (length > 0) {
        const size_t bytes = std::min(static_cast<size_t>(length), sizeof line - 1);
        // One write, so the line cannot be split by another thread's output.
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, bytes);
    }
    exit_process(1);
}

void install_fpe_handler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The handler never returns into the faulting instruction, so a second fault inside it
    // (while its box is up) must still reach it rather than be held back.
    action.sa_flags = SA_NODEFER;
    sigaction(SIGFPE, &action, nullptr);
}

std::string executable_path() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
    return std::string(buffer.data(), static_cast<size_t>(length));
}

void use_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t control = 0;
    _FPU_GETCW(control);
    control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(control);
#endif
}

// Declared with the terminal's services (terminal.h): whether the window or the terminal serves.
bool x_display_available() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace platform
