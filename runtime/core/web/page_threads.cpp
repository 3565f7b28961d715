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

namespace {

struct PageTasks {
    WorkerHooks hooks{};
    HousekeepingState housekeeping;
    bool shutting_down = false;
};

// Everything here runs on the browser's one thread, one task at a time.
PageTasks& page_tasks() {
    static PageTasks tasks;
    return tasks;
}

// The timer-event loop's pass: every millisecond while the table holds an entry; with none, a look
// each housekeeping cycle serves only to see the stop.
void timer_event_pass(void*) {
    PageTasks& tasks = page_tasks();
    const bool in_use = timer_event_entry().in_use;
    if (in_use) look_at_timer_events(tasks.hooks.clock_ms);
    if (runtime_signals().stop_requested != 0) {
        runtime_signals().threads_stopped.fetch_or(timer_thread_stopped);
        return;
    }
    emscripten_set_timeout(timer_event_pass, in_use ? 1 : housekeeping_cycle_ms, nullptr);
}

// One housekeeping cycle a timer; the cycle's own sleep is the time between two. Once the shutdown
// is due its wait for the other two becomes a look every cycle.
void housekeeping_pass(void*) {
    PageTasks& tasks = page_tasks();
    if (tasks.shutting_down) {
        if (workers_stopped()) finish_shutdown(tasks.hooks);
    } else if (!housekeeping_cycle_until_shutdown(tasks.housekeeping, tasks.hooks)) {
        request_shutdown();
        tasks.shutting_down = true;
    }
    emscripten_set_timeout(housekeeping_pass, housekeeping_cycle_ms, nullptr);
}

}  // namespace

// The program "thread" starts when the browser's thread has opened the page and has nothing else
// to do (hand_over_window_thread); the two loops start as timers, which run only once start-up
// has given the browser its turn.
void start_worker_threads(const WorkerHooks& hooks) {
    page_tasks().hooks = hooks;
    emscripten_set_timeout(timer_event_pass, 1, nullptr);
    runtime_signals().threads_started = 1;
    emscripten_set_timeout(housekeeping_pass, housekeeping_cycle_ms, nullptr);
}

void hand_over_window_thread() { run_program_thread(page_tasks().hooks.run_game); }

#endif
