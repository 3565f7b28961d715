// Step 16 where the platform has threads: the program, timer-event and housekeeping threads.
// (A web build without shared memory runs them as tasks instead: runtime/core/web/.)
#include <thread>

#include "runtime/core/private/runtime_internal.h"
#include "runtime/core/runtime.h"
#include "runtime/core/signals.h"

void start_worker_threads(const WorkerHooks& hooks) {
    // The hooks are copied into each thread: start-up's record may go out of scope.
    std::thread(run_program_thread, hooks.run_game).detach();
    std::thread(run_timer_events, hooks.clock_ms).detach();
    runtime_signals().threads_started = 1;
    std::thread([hooks] { run_housekeeping(hooks); }).detach();
}
