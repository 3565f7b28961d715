// The runtime's own share of a start, before the worker threads and the window: the start-up steps
// that make tables (the low-memory block, the image table and the first screen, the fonts' working
// form), the clock's tie to the time of day on the real wall clock, and all of them in a row as
// start-up runs them. The first frame's full pass is frame_bench's build_frame_full_pass.
#include <benchmark/benchmark.h>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/private/signals_internal.h"
#include "runtime/core/rt_string.h"
#include "runtime/core/signals.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/render.h"
#include "runtime/input/clock.h"
#include "runtime/input/key_intake.h"
#include "runtime/input/key_queue.h"
#include "runtime/input/private/key_intake_internal.h"
#include "runtime/text/screen.h"

namespace {

void start_load_palettes_and_fonts(benchmark::State& state) {
    for (auto _ : state) load_palettes_and_fonts();
}
BENCHMARK(start_load_palettes_and_fonts);

void start_init_low_memory(benchmark::State& state) {
    for (auto _ : state) init_low_memory();
}
BENCHMARK(start_init_low_memory);

void start_first_screen(benchmark::State& state) {
    for (auto _ : state) {
        init_image_table();
        set_screen_mode(0, 0, 0, 0, 0, 1);
    }
}
BENCHMARK(start_first_screen);

// One wall-clock reading; the wait it replaced took up to a second.
void start_init_clock_base(benchmark::State& state) {
    for (auto _ : state) init_clock_base();
}
BENCHMARK(start_init_clock_base);

// The table-making steps in start-up's order (without the directory, the environment and the
// keyboard sampling, which ask the operating system and the X server).
void start_tables_in_a_row(benchmark::State& state) {
    for (auto _ : state) {
        reset_error_state();
        reset_runtime_signals();
        reset_frame_slots();
        init_image_table();
        init_low_memory();
        init_string_state();
        init_clock_base();
        reset_key_queues();
        reset_key_intake();
        load_palettes_and_fonts();
        set_screen_mode(0, 0, 0, 0, 0, 1);
    }
}
BENCHMARK(start_tables_in_a_row);

}  // namespace
