// The process entry of the runtime: start-up in a fixed order, the program, timer-event and
// housekeeping threads, and the one shutdown sequence.
//
// The window thread runs start-up and then the window system's event loop for good. The program
// thread runs the game and parks itself when the runtime stops. The timer-event thread polls its
// (unused) table every millisecond. The housekeeping thread rewrites the tick count every cycle of
// about 16 ms, builds a frame on odd cycles, synchronises the lock keys on even ones and runs the
// shutdown when the window asks to close or the program has finished.
//
// The pieces take their collaborators as hooks, so that tests run them with counters instead of
// the display and input areas; the process area (runtime/process/run_runtime.h) binds the real ones.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

// Start-up results kept for the program.
const RtString* command_line();
const RtString* launch_directory();
const RtString* program_directory();
int program_argument_count();
char** program_arguments();

// The collaborators of the worker threads.
struct WorkerHooks {
    void (*run_game)();
    void (*write_tick_count)();         // every housekeeping cycle
    void (*frame_step)();               // odd cycles: frame building and blink ticks
    void (*synchronise_lock_keys)();    // even cycles
    int64_t (*clock_ms)();              // the timer-event thread's time
    void (*close_open_files)();         // shutdown step 3; nullptr: nothing is open
    // While no page changes, how many frame steps in a row, counted from the next, show nothing
    // new until the last of them (the blink phase turning); nullptr: the housekeeping thread
    // never rests.
    int32_t (*quiet_frame_steps)();
};

// The start-up steps that belong to other areas, in the order they are called.
struct StartupSteps {
    void (*reset_frame_slots)();        // step 2
    void (*init_image_table)();         // step 5
    void (*init_low_memory)();          // step 7
    void (*init_clock_base)();          // step 11
    void (*sample_keyboard)();          // step 12
    void (*load_palettes_and_fonts)();  // step 13
    void (*create_first_screen)();      // step 14: screen mode 0
    void (*start_threads)(const WorkerHooks& hooks);  // step 16: start_worker_threads
};

// Steps 1 to 16: every table made, the start-up results recorded, the worker threads started.
void run_startup(const StartupSteps& steps, const WorkerHooks& hooks, int argc, char** argv);

// Step 16: program thread, then timer-event thread, then threads_started, then housekeeping.
void start_worker_threads(const WorkerHooks& hooks);

// The web build's window thread once the page is open (runtime/core/web/): given back to the
// browser for good where the workers are threads; where they are tasks of the page instead, it
// goes on as the program thread.
[[noreturn]] void hand_over_window_thread();
