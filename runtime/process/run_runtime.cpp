/*
 * Binds the runtime's start-up steps and worker hooks to the functions of the areas that own them,
 * then runs the process in a fixed order: threads prepared, a presenter chosen and prepared,
 * start-up run with the hooks, and the presenter entered last.
 */
#include "runtime/process/run_runtime.h"

#include "runtime/core/low_memory.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/render.h"
#include "runtime/input/clock.h"
#include "runtime/input/key_intake.h"
#include "runtime/platform/platform.h"
#include "runtime/process/presenters.h"
#include "runtime/text/screen.h"

namespace {

// Only the mode argument is marked given (mask 1), the plain text setup that set_screen_mode
// rewards with locate's 50-row permission on the first screen.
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
    const Presenter presenter = presenter_for_this_process();
    // The presenter is prepared before run_startup starts the worker threads.
    prepare_presenter(presenter);
    run_startup(real_startup_steps(), hooks, argc, argv);
    run_presenter(presenter, argc, argv);
}
