// The worker threads and the shutdown. Every wait is a sleep-and-poll, or a rest on the wake count,
// over the atomic words of RuntimeSignals; no lock takes part.
#include <algorithm>

#include "runtime/core/errors.h"
#include "runtime/core/private/runtime_internal.h"
#include "runtime/core/runtime.h"
#include "runtime/core/signals.h"
#include "runtime/platform/platform.h"

void on_floating_point_exception(int) {
    // The faulting instruction would only fault again: this handler must not return.
    critical_error(CriticalCode::division_by_zero);
}

void run_program_thread(void (*run_game)()) {
    platform::use_extended_precision();
    platform::install_fpe_handler(on_floating_point_exception);
    run_game();
    // The program leaves through end_program; one that returns has finished all the same.
    runtime_signals().exit_now = 1;
    wake_waiting_threads();
    park_program_thread();
}

TimerEvent& timer_event_entry() {
    static TimerEvent entry;
    return entry;
}

bool check_timer_event(TimerEvent& event, double now_s) {
    if (!event.in_use || !event.switched_on || !event.enabled || event.pending) return false;
    if (event.started && now_s - event.last_fired_s <= event.interval_s) return false;
    if (!event.started) {
        event.started = true;
        event.last_fired_s = now_s;
        return false;
    }
    event.last_fired_s += event.interval_s;
    if (now_s - event.last_fired_s >= event.interval_s) event.last_fired_s = now_s;
    event.pending = true;
    return true;
}

void look_at_timer_events(int64_t (*clock_ms)()) {
    const double now_s = static_cast<double>(clock_ms()) / 1000.0;
    if (check_timer_event(timer_event_entry(), now_s)) {
        runtime_signals().event_pending = 1;
        wake_waiting_threads();
    }
}

void run_timer_events(int64_t (*clock_ms)()) {
    RuntimeSignals& signals = runtime_signals();
    for (;;) {
        if (!timer_event_entry().in_use) {
            // No timer statement made an entry, so nothing can fall due: instead of looking at
            // an empty table every millisecond the thread sleeps until the shutdown wakes it.
            signals.stop_requested.wait(0);
        } else {
            look_at_timer_events(clock_ms);
            platform::sleep_ms(1);
        }
        if (signals.stop_requested != 0) {
            signals.threads_stopped.fetch_or(timer_thread_stopped);
            return;
        }
    }
}

void request_shutdown() {
    RuntimeSignals& signals = runtime_signals();
    signals.stop_requested = 1;
    signals.stop_requested.notify_all();  // the timer-event thread may sleep on it
    signals.event_pending = 1;  // the program thread parks at its next statement boundary
    wake_waiting_threads();
}

bool workers_stopped() { return runtime_signals().threads_stopped == all_threads_stopped; }

void finish_shutdown(const WorkerHooks& hooks) {
    if (hooks.close_open_files != nullptr) hooks.close_open_files();
    platform::exit_process(0);
}

void run_shutdown(const WorkerHooks& hooks) {
    request_shutdown();
    while (!workers_stopped()) platform::sleep_ms(16);
    finish_shutdown(hooks);
}

int32_t quiet_cycle_count(int32_t quiet_frame_steps, bool odd_cycle) {
    // Frame steps fall on odd cycles: count the cycles up to the last of them.
    return std::max(1, 2 * quiet_frame_steps - (odd_cycle ? 0 : 1));
}

int32_t cycles_rested(int64_t rested_ms, int32_t rest_cycles) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(rested_ms / housekeeping_cycle_ms, 1, rest_cycles));
}

CycleCatchUp advance_cycles(HousekeepingState& state, int32_t cycles) {
    CycleCatchUp catch_up;
    for (int32_t cycle = 0; cycle < cycles; ++cycle) {
        state.odd_cycle = !state.odd_cycle;
        if (state.odd_cycle) {
            ++catch_up.frame_steps;
        } else {
            catch_up.locks_due = true;
        }
    }
    return catch_up;
}

int32_t housekeeping_rest_cycles(const HousekeepingState& state, const WorkerHooks& hooks) {
    if (hooks.quiet_frame_steps == nullptr) return 1;
    if (runtime_signals().program_resting.load() == 0) return 1;
    return quiet_cycle_count(hooks.quiet_frame_steps(), state.odd_cycle);
}

// The sleep of one cycle, or, while the program thread rests waiting for a key and so no page
// can change, one rest for as many cycles as pass before the frame has something new to show
// (its blink phase): a key, an event, an exit or a close ends the rest at once. Returns the
// cycles that passed.
int32_t housekeeping_sleep(const HousekeepingState& state, const WorkerHooks& hooks) {
    RuntimeSignals& signals = runtime_signals();
    // Read before the program's rest is looked at: if it ends after this, the wake ends ours.
    const uint32_t wake_seen = signals.wake_count.load();
    const int32_t rest_cycles = housekeeping_rest_cycles(state, hooks);
    if (rest_cycles <= 1) {
        platform::sleep_ms(15);
        platform::sleep_ms(1);
        return 1;
    }
    const int64_t rest_start_ms = platform::monotonic_ms();
    platform::wait_for_change(signals.wake_count, wake_seen, rest_cycles * housekeeping_cycle_ms);
    return cycles_rested(platform::monotonic_ms() - rest_start_ms, rest_cycles);
}

bool begin_housekeeping_cycle(const WorkerHooks& hooks) {
    if (runtime_signals().close_requests != 0) return false;
    hooks.write_tick_count();
    return true;
}

bool end_housekeeping_cycle(HousekeepingState& state, const WorkerHooks& hooks, int32_t cycles) {
    if (runtime_signals().exit_now != 0) return false;
    // After a rest the cycles it stood for are caught up at once: every frame step (the blink
    // keeps its pace), but the lock keys only once, for their state now.
    const CycleCatchUp catch_up = advance_cycles(state, cycles);
    for (int32_t step = 0; step < catch_up.frame_steps; ++step) hooks.frame_step();
    if (catch_up.locks_due) hooks.synchronise_lock_keys();
    return true;
}

bool housekeeping_cycle_until_shutdown(HousekeepingState& state, const WorkerHooks& hooks) {
    if (!begin_housekeeping_cycle(hooks)) return false;
    return end_housekeeping_cycle(state, hooks, housekeeping_sleep(state, hooks));
}

void run_housekeeping_cycle(HousekeepingState& state, const WorkerHooks& hooks) {
    if (!housekeeping_cycle_until_shutdown(state, hooks)) run_shutdown(hooks);
}

void run_housekeeping(const WorkerHooks& hooks) {
    HousekeepingState state;
    for (;;) run_housekeeping_cycle(state, hooks);
}
