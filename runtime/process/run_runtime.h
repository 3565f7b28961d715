// The process as a whole: the runtime's start-up steps and worker hooks bound to the areas that
// own them, then the window thread handed to the window for good.
#pragma once

#include "runtime/core/runtime.h"

// The real start-up steps, from the frame slots to the worker threads.
StartupSteps real_startup_steps();

// The real worker hooks around `run_game`; `close_open_files` is left empty, since nothing here
// opens files.
WorkerHooks real_worker_hooks(void (*run_game)());

// The process entry (called by main): start-up, then the window and its event loop, or the
// terminal when no X display can be opened and standard input and output are a terminal.
// Never returns: the process ends through the one shutdown or a critical error.
[[noreturn]] void run_runtime(int argc, char** argv, void (*run_game)());
