// The services behind the seams in a browser page (the web build): the page's monotonic clock and
// waits, message boxes shown as dialogs inside the page, the lock toggles the page last reported,
// and an exit that hands the page its ending. The wall clock and the current directory are
// posix.cpp's, as on the desktop, and so are the sleeps of the build with threads (which block
// only the calling worker).
//
// With shared memory the runtime's worker threads are the page's workers: they may block. The
// browser's own thread (start-up, keys, presenting) must never wait, so a box asked for there is
// shown without waiting for its answer. Without shared memory the program runs on the browser's
// thread, and each of its waits is a rest: its stack is put aside and the browser runs (keys, the
// picture, the housekeeping and timer-event tasks) until the rest ends. Only the program's stack
// can rest; a task or a call from the page that would wait goes on at once instead.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "runtime/platform/platform.h"
#include "runtime/platform/private/posix.h"
#include "runtime/platform/terminal.h"

// The page's side (web/page_library.js): both run on the browser's thread, called from any thread.
extern "C" {
void page_show_box(const char* caption, const char* text, int kind);
void page_case_over(int status);
#ifndef __EMSCRIPTEN_PTHREADS__
// The program's rest: ms milliseconds (for good when negative) or until page_end_rest.
void page_rest(int ms);
void page_end_rest();
#endif
}

namespace platform {
namespace {

// The answer codes the page sends back: BoxAnswer's values, and one for none yet.
constexpr int32_t no_answer = -1;

struct PageState {
    // THREADING: written by page_answer_box on the browser's thread; polled by the thread that
    // waits in message_box. Reset by that thread before its box is shown.
    std::atomic<int32_t> box_answer{no_answer};
    // THREADING: exchanged to true by the thread about to show a box and back to false once it
    // has its answer, so two threads never share the one dialog.
    std::atomic<bool> box_shown{false};
    // THREADING: written by page_note_lock_states on the browser's thread with every key event;
    // read by the start-up sampling and then by the housekeeping thread's lock-key step.
    std::atomic<uint32_t> lock_states{0};
};

PageState& page_state() {
    static PageState state;
    return state;
}

constexpr uint32_t caps_lock_bit = 1u, num_lock_bit = 2u, scroll_lock_bit = 4u;

// performance.now() underneath, kept on one time origin across the page's workers: the countdown
// keeps time in a background tab, where the browser slows timers but not this clock.
int64_t page_monotonic_ms() { return static_cast<int64_t>(emscripten_get_now()); }

#ifdef __EMSCRIPTEN_PTHREADS__

// Whether the calling thread may wait: every worker may, the browser's thread never.
bool may_wait() { return !emscripten_is_main_runtime_thread(); }

// Only the runtime's workers sleep or wait here; the browser's thread never does.
void page_sleep_ms(int32_t ms) { posix_sleep_ms(ms); }

void page_wait_for_change(const std::atomic<uint32_t>& word, uint32_t seen, int32_t timeout_ms) {
    if (word.load() != seen) return;
    emscripten_futex_wait(const_cast<std::atomic<uint32_t>*>(&word), seen,
                          static_cast<double>(timeout_ms));
}

void page_wake_waiters(std::atomic<uint32_t>& word) { emscripten_futex_wake(&word, INT32_MAX); }

#else

// THREADING: one thread only; the program's stack and the page's tasks take turns.
struct RestState {
    bool may_rest = true;  // false while the program's stack is put aside (tasks, page calls)
    const std::atomic<uint32_t>* resting_on = nullptr;  // the word a wait for change rests on
    bool ended = false;  // the case is over: the program rests for good
    void (*wake_notice)() = nullptr;  // set_wake_notice's
};

RestState& rest_state() {
    static RestState state;
    return state;
}

bool may_wait() { return rest_state().may_rest; }

void rest(int32_t ms) {
    RestState& state = rest_state();
    state.may_rest = false;
    page_rest(state.ended ? -1 : ms);
    state.may_rest = true;
}

void page_sleep_ms(int32_t ms) {
    if (may_wait()) rest(ms > 0 ? ms : 0);
}

void page_wait_for_change(const std::atomic<uint32_t>& word, uint32_t seen, int32_t timeout_ms) {
    if (!may_wait() || word.load() != seen) return;
    rest_state().resting_on = &word;
    rest(timeout_ms);
    rest_state().resting_on = nullptr;
}

void page_wake_waiters(std::atomic<uint32_t>& word) {
    if (rest_state().resting_on == &word) page_end_rest();
    if (rest_state().wake_notice != nullptr) rest_state().wake_notice();
}

#endif

BoxAnswer answer_from_page(int32_t code) {
    switch (code) {
    case static_cast<int32_t>(BoxAnswer::ok): return BoxAnswer::ok;
    case static_cast<int32_t>(BoxAnswer::yes): return BoxAnswer::yes;
    case static_cast<int32_t>(BoxAnswer::no): return BoxAnswer::no;
    default: return BoxAnswer::failed;
    }
}

BoxAnswer page_message_box(const char* caption, const char* text, BoxKind kind) {
    PageState& state = page_state();
    const int kind_code = kind == BoxKind::yes_no ? 1 : 0;
    if (!may_wait()) {
        // The browser's thread would freeze the page it waits on: the box is shown, and the
        // caller goes on as after a box that could not be shown.
        page_show_box(caption, text, kind_code);
        return BoxAnswer::failed;
    }
    while (state.box_shown.exchange(true)) page_sleep_ms(10);
    state.box_answer.store(no_answer);
    // Returns once the dialog is up; caption and text stay valid while this thread waits.
    page_show_box(caption, text, kind_code);
    int32_t answer = no_answer;
    while ((answer = state.box_answer.load()) == no_answer) page_sleep_ms(10);
    state.box_shown.store(false);
    return answer_from_page(answer);
}

KeyStates page_key_states() {
    const uint32_t locks = page_state().lock_states.load();
    KeyStates states;
    states.caps_lock = (locks & caps_lock_bit) != 0;
    states.num_lock = (locks & num_lock_bit) != 0;
    states.scroll_lock = (locks & scroll_lock_bit) != 0;
    // The modifiers held reach the intake as key events of their own; none is known before the
    // page's first key event.
    return states;
}

// The page shows that the case is over and offers to start again; the process has nothing to
// end. The calling thread (or the program's stack) sleeps for good; where it may not wait,
// control goes back to the browser instead, which keeps the page alive.
[[noreturn]] void page_exit_process(int status) {
    std::fflush(nullptr);
    page_case_over(status);
#ifndef __EMSCRIPTEN_PTHREADS__
    rest_state().ended = true;
#endif
    if (!may_wait()) emscripten_exit_with_live_runtime();
    for (;;) page_sleep_ms(1000);
}

constexpr PlatformSeams page_seams{
    page_monotonic_ms,    posix_wall_seconds, posix_local_time, page_sleep_ms,
    page_wait_for_change, page_message_box,  page_key_states, page_exit_process,
    posix_wall_ms,
};

}  // namespace

void wake_waiters(std::atomic<uint32_t>& word) { page_wake_waiters(word); }

#ifndef __EMSCRIPTEN_PTHREADS__
void set_wake_notice(void (*notice)()) { rest_state().wake_notice = notice; }
#endif

PlatformSeams& seams() {
    static PlatformSeams current = page_seams;
    return current;
}

void reset_seams() { seams() = page_seams; }

// Threads need no preparation in the page.
void prepare_for_threads() {}

// WebAssembly raises no floating-point exception signal: an integer division by zero traps and
// ends the module, which the page reports as the end of the case.
void install_fpe_handler(void (*)(int)) {}

// The program has no file of its own in the page.
std::string executable_path() { return {}; }

// WebAssembly's long double is wider than extended precision already.
void use_extended_precision() {}

}  // namespace platform

// Called by the page (web/page.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE void page_answer_box(int answer) {
    platform::page_state().box_answer.store(answer);
}

EMSCRIPTEN_KEEPALIVE void page_note_lock_states(int caps_lock, int num_lock, int scroll_lock) {
    uint32_t locks = 0;
    if (caps_lock != 0) locks |= platform::caps_lock_bit;
    if (num_lock != 0) locks |= platform::num_lock_bit;
    if (scroll_lock != 0) locks |= platform::scroll_lock_bit;
    platform::page_state().lock_states.store(locks);
}

}  // extern "C"
