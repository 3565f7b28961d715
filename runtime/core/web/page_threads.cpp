// The web build's worker threads. With shared memory they are the page's workers, started as on
// the desktop (thread_start.cpp), and the browser's thread goes back to the browser once the page
// is open. Without shared memory there are no workers: the timer-event and housekeeping loops run
// one pass at a time as timers of the page, and the program runs on the browser's thread itself,
// where the platform's waits hand control back to the browser until they end (runtime/platform/
// web/). The order and the flags of start-up and of the one shutdown stay as they are.
#include <emscripten/emscripten.h>

#include "runtime/core/private/runtime_internal.h"
#include "runtime/core/runtime.h"
#include "runtime/core/signals.h"

#ifdef __EMSCRIPTEN_PTHREADS__

void hand_over_window_thread() { emscripten_exit_with_live_runtime(); }

#else

#include <emscripten/eventloop.h>

#include "runtime/platform/platform.h"

namespace {

struct PageTasks {
    WorkerHooks hooks{};
    HousekeepingState housekeeping;
    bool shutting_down = false;
    // The housekeeping pass waited for: its timer (0 while a pass runs), when it was set, the
    // cycles it stands for and when it falls due; a wake brings a rest of more than one cycle
    // forward.
    long housekeeping_timer = 0;
    int64_t rest_start_ms = 0;
    int32_t rest_cycles = 1;
    int64_t pass_due_ms = 0;
    // The timer-event loop stops looking while its table is empty; a pass restarts it.
    bool timer_events_idle = false;
};

// Everything here runs on the browser's one thread, one task at a time.
PageTasks& page_tasks() {
    static PageTasks tasks;
    return tasks;
}

// The timer-event loop's pass: every millisecond while the table holds an entry. With none it
// stops until an entry or the stop restarts it (restart_timer_events), so that nothing wakes the
// page for an empty table.
void timer_event_pass(void*) {
    PageTasks& tasks = page_tasks();
    const bool in_use = timer_event_entry().in_use;
    if (in_use) look_at_timer_events(tasks.hooks.clock_ms);
    if (runtime_signals().stop_requested != 0) {
        runtime_signals().threads_stopped.fetch_or(timer_thread_stopped);
        return;
    }
    if (!in_use) {
        tasks.timer_events_idle = true;
        return;
    }
    emscripten_set_timeout(timer_event_pass, 1, nullptr);
}

void restart_timer_events() {
    PageTasks& tasks = page_tasks();
    if (!tasks.timer_events_idle) return;
    if (runtime_signals().stop_requested == 0 && !timer_event_entry().in_use) return;
    tasks.timer_events_idle = false;
    emscripten_set_timeout(timer_event_pass, 0, nullptr);
}

void housekeeping_pass(void*);

void schedule_housekeeping(int32_t cycles) {
    PageTasks& tasks = page_tasks();
    tasks.rest_start_ms = platform::monotonic_ms();
    tasks.rest_cycles = cycles;
    tasks.pass_due_ms = tasks.rest_start_ms + cycles * housekeeping_cycle_ms;
    tasks.housekeeping_timer =
        emscripten_set_timeout(housekeeping_pass, cycles * housekeeping_cycle_ms, nullptr);
}

// A pass ends the cycles slept since the last (as many as passed, up to its plan: the blink keeps
// its pace after a rest) and begins the next, whose sleep is the timer to the next pass: one
// cycle, or the quiet cycles while the program rests waiting for a key. Once the shutdown is due
// its wait for the other two becomes a look every cycle.
void housekeeping_pass(void*) {
    PageTasks& tasks = page_tasks();
    tasks.housekeeping_timer = 0;
    restart_timer_events();
    if (tasks.shutting_down) {
        if (workers_stopped()) finish_shutdown(tasks.hooks);
        schedule_housekeeping(1);
        return;
    }
    const int32_t cycles =
        cycles_rested(platform::monotonic_ms() - tasks.rest_start_ms, tasks.rest_cycles);
    if (!end_housekeeping_cycle(tasks.housekeeping, tasks.hooks, cycles) ||
        !begin_housekeeping_cycle(tasks.hooks)) {
        request_shutdown();
        tasks.shutting_down = true;
        schedule_housekeeping(1);
        return;
    }
    schedule_housekeeping(housekeeping_rest_cycles(tasks.housekeeping, tasks.hooks));
}

// A key, an event, an exit or a close: a housekeeping rest ends at once, as the desktop thread's
// wait on the wake count does, and the stop restarts the timer-event loop to be acknowledged.
void notice_wake() {
    PageTasks& tasks = page_tasks();
    const int64_t now_ms = platform::monotonic_ms();
    if (tasks.housekeeping_timer != 0 && tasks.rest_cycles > 1 && tasks.pass_due_ms > now_ms) {
        emscripten_clear_timeout(tasks.housekeeping_timer);
        tasks.housekeeping_timer = emscripten_set_timeout(housekeeping_pass, 0, nullptr);
        tasks.pass_due_ms = now_ms;
    }
    restart_timer_events();
}

}  // namespace

// The program "thread" starts when the browser's thread has opened the page and has nothing else
// to do (hand_over_window_thread); the two loops start as timers, which run only once start-up
// has given the browser its turn.
void start_worker_threads(const WorkerHooks& hooks) {
    page_tasks().hooks = hooks;
    platform::set_wake_notice(notice_wake);
    emscripten_set_timeout(timer_event_pass, 1, nullptr);
    runtime_signals().threads_started = 1;
    schedule_housekeeping(1);
}

void hand_over_window_thread() { run_program_thread(page_tasks().hooks.run_game); }

#endif
