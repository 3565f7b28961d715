/*
 * Shared set-up for the benchmarks. fresh_bench_runtime puts each runtime subsystem back to its
 * starting state and reloads palettes and fonts, so every benchmark begins from the same runtime.
 * draw_turn_screen then draws the turn screen for one location with its prompt, on a fresh game
 * state.
 */
#include "bench/bench_runtime.h"

#include "game/flow.h"
#include "game/locations.h"
#include "game/screens.h"
#include "game/state.h"
#include "runtime/core/errors.h"
#include "runtime/core/private/signals_internal.h"
#include "runtime/core/rt_string.h"
#include "runtime/core/signals.h"
#include "runtime/display/display_control.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/private/frame_exchange.h"
#include "runtime/display/render.h"
#include "runtime/input/key_intake.h"
#include "runtime/input/private/key_intake_internal.h"
#include "runtime/input/key_queue.h"
#include "runtime/core/low_memory.h"
#include "runtime/text/cursor.h"
#include "runtime/text/screen.h"

void fresh_bench_runtime() {
    reset_error_state();
    reset_runtime_signals();
    reset_frame_slots();
    init_image_table();
    init_low_memory();
    init_string_state();
    reset_key_queues();
    reset_key_intake();
    load_palettes_and_fonts();
    set_screen_mode(0, 0, 0, 0, 0, 1);
}

void draw_turn_screen(int32_t location) {
    // The mark taken before drawing lets the release at the end free the temporary strings made
    // while drawing, so repeated calls do not pile them up.
    const uint32_t mark = temp_mark();
    GameState game = new_game_state();
    game.location = location;
    set_color(8, 0, 0, color_foreground_given | color_background_given);
    draw_turn_header(game);
    describe_location(game);
    print_without_line_end("> ");
    release_temporaries(mark);
}
