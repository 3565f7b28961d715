#include "runtime/process/run_runtime.h"

#include "runtime/core/low_memory.h"
#include "runtime/display/frames.h"
#include "runtime/display/render.h"
#include "runtime/display/window.h"
#include "runtime/input/clock.h"
#include "runtime/input/key_intake.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/terminal.h"
#include "runtime/process/terminal_play.h"
#include "runtime/text/screen.h"

namespace {

void create_first_screen() { set_screen_mode(0, 0, 0, 0, 0, 1); }

}  // namespace

StartupSteps real_startup_steps() {
    return StartupSteps{reset_frame_slots,   init_image_table, init_low_memory,
                        init_clock_base,     sample_keyboard,  load_palettes_and_fonts,
                        create_first_screen, start_worker_threads};
}

WorkerHooks real_worker_hooks(void (*run_game)()) {
    return WorkerHooks{run_game, write_tick_count, housekeeping_frame_step, synchronise_lock_keys,
                       clock_ms, nullptr,          quiet_frame_steps};
}

void run_runtime(int argc, char** argv, void (*run_game)()) {
    platform::prepare_for_threads();
    // The worker threads keep a reference to the hooks for the life of the process.
    static const WorkerHooks hooks = real_worker_hooks(run_game);
    // Without a display, a terminal serves instead of the window (play_in_terminal returns only
    // when it cannot take the terminal); without either, the window's start reports the missing
    // display and ends with status 1. The exits and boxes of every thread give the terminal
    // back, so they are guarded before the threads start.
    const bool in_terminal = plays_in_terminal(platform::x_display_available(),
                                               platform::standard_streams_are_terminal());
    if (in_terminal) platform::guard_seams_for_terminal();
    run_startup(real_startup_steps(), hooks, argc, argv);
    if (in_terminal) play_in_terminal();
    open_window_and_run(argc, argv);
}
