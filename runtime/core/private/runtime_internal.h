// The pieces behind run_startup and start_worker_threads: start-up's own tables, the thread
// entries, the timer-event check and the housekeeping cycle. This area's own files and the tests
// use them; other areas go through runtime.h.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"
#include "runtime/core/runtime.h"

// Step 4's key-trap table: the key code of trap `trap` (1-31), 0 for the unused numbers.
int32_t key_trap_code(int32_t trap);
// Step 5's count of environment strings.
int32_t environment_count();

// Step 10: the arguments after the program name joined with single spaces ("" when none).
RtString* join_arguments(int argc, char** argv);

// The program thread's entry: extended precision, the division-by-zero handler, then the program.
// A program that returns ends the runtime as end_program would.
[[noreturn]] void run_program_thread(void (*run_game)());

// The floating-point exception handler: the "Division by zero" box, then the process ends.
void on_floating_point_exception(int signal_number);

// The timer-event table's one entry.
struct TimerEvent {
    bool in_use = false, switched_on = false, enabled = false, pending = false;
    bool started = false;       // the first due check only starts the count
    double interval_s = 0;
    double last_fired_s = 0;
};
// One check of an entry at `now_s`: true when it fell due (the caller sets event_pending).
bool check_timer_event(TimerEvent& event, double now_s);
TimerEvent& timer_event_entry();
// One look at the table: sets event_pending (and wakes the waiters) when the entry fell due.
void look_at_timer_events(int64_t (*clock_ms)());
// The timer-event thread's loop; returns after setting timer_thread_stopped.
void run_timer_events(int64_t (*clock_ms)());

// One housekeeping cycle; runs the shutdown (which does not return) when it is due.
struct HousekeepingState {
    bool odd_cycle = false;  // flipped at the start of each cycle's second half: the first is odd
};
inline constexpr int32_t housekeeping_cycle_ms = 16;
void run_housekeeping_cycle(HousekeepingState& state, const WorkerHooks& hooks);
// The same cycle for a caller that cannot wait (a task of the page's event loop): false, where the
// cycle stops, when the shutdown is due instead of running it.
bool housekeeping_cycle_until_shutdown(HousekeepingState& state, const WorkerHooks& hooks);
// The cycle's halves around its sleep, for a caller that sleeps its own way (a timer of the page):
// the close check and the tick; then the exit check and the catch-up of `cycles` cycles. Each is
// false where the shutdown is due.
bool begin_housekeeping_cycle(const WorkerHooks& hooks);
bool end_housekeeping_cycle(HousekeepingState& state, const WorkerHooks& hooks, int32_t cycles);
// How many cycles the coming sleep stands for: 1, or while the program rests waiting for a key,
// the quiet cycles up to the frame step that shows something new.
int32_t housekeeping_rest_cycles(const HousekeepingState& state, const WorkerHooks& hooks);

// The decisions behind the cycle's rest, free of clocks and signals. The cycles from the next up
// to the last of `quiet_frame_steps` frame steps (at least 1).
int32_t quiet_cycle_count(int32_t quiet_frame_steps, bool odd_cycle);
// The cycles a rest planned for `rest_cycles` stood for after `rested_ms`: whole cycles, at least
// one and at most the plan.
int32_t cycles_rested(int64_t rested_ms, int32_t rest_cycles);
// The catch-up of `cycles` cycles: advances the state and says what to run, every frame step and
// the lock keys once.
struct CycleCatchUp {
    int32_t frame_steps = 0;
    bool locks_due = false;
};
CycleCatchUp advance_cycles(HousekeepingState& state, int32_t cycles);
[[noreturn]] void run_housekeeping(const WorkerHooks& hooks);

// The one shutdown: stop flags, wait for the program and timer-event threads, exit status 0.
[[noreturn]] void run_shutdown(const WorkerHooks& hooks);
// Its three stages, for a caller that cannot wait: the stop flags; whether the program and
// timer-event threads have stopped; closing the files and the exit.
void request_shutdown();
bool workers_stopped();
[[noreturn]] void finish_shutdown(const WorkerHooks& hooks);
