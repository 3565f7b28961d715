#include "runtime/display/frame_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/core/signals.h"
#include "runtime/display/display_control.h"
#include "runtime/display/presenting.h"
#include "runtime/display/private/frame_exchange.h"
#include "runtime/display/render.h"
#include "runtime/platform/platform.h"
#include "runtime/text/frame_hooks.h"
#include "runtime/text/screen.h"

namespace {

// What the builder remembers between passes. Only the builder of the moment touches it, except
// invalidations.
struct FrameBuilderState {
    std::unique_ptr<TextCell[]> cell_copy;
    size_t cell_copy_bytes = 1;  // starts at a size no page has, so the first pass reallocates
    std::array<uint32_t, 256> palette_copy{};
    // THREADING: incremented by screen-shape changes (program thread) and full-screen changes
    // (window thread); read by the builder.
    std::atomic<int64_t> invalidations{0};
    // The invalidation count sampled at the start of the last completed pass; the next pass may
    // start from that pass's frame only while the count is unchanged. -1: no frame to start from.
    // A count rather than a flag, so an invalidation made while a pass runs is not overwritten
    // by that pass's end.
    int64_t valid_for_invalidations = -1;
    // The blink phase and cursor the newest frame's picture shows its cells under (one phase
    // drives blinking characters and the cursor). A pass abandoned at a blink change that shows
    // nowhere takes the new ones: the picture is the same under both.
    BlinkAndCursor drawn{};
};

FrameExchange exchange;
FrameBuilderState builder;
// THREADING: set by tests and reset_frame_slots before any builder runs; read by the builder.
std::atomic<VisiblePageSource> page_source{visible_image};
// THREADING: set by the presenter (window thread) when it opens; called by the builder.
std::atomic<void (*)()> frame_notice{nullptr};

void notice_pass() {
    if (void (*notice)() = frame_notice.load()) notice();
}

void yield_once() { platform::sleep_ms(0); }

void acknowledge_pause_request() {
    FramePause requested = FramePause::requested;
    if (exchange.frame_pause.compare_exchange_strong(requested, FramePause::paused)) yield_once();
}

// The slot to build into: the highest-indexed free slot, else the oldest ready one; claimed
// with a compare-exchange so that a frame the presenter takes at the same moment is not
// overwritten. -1 when every slot is building or on screen.
int32_t claim_slot() {
    for (;;) {
        int32_t candidate = -1;
        FrameState candidate_state = FrameState::free;
        int64_t oldest_serial = 0;
        for (int32_t i = 0; i < frame_slot_count; ++i) {
            const DisplayFrame& slot = exchange.slots[i];
            if (slot.state.load() != FrameState::ready) continue;
            const int64_t serial = slot.serial.load();
            if (candidate < 0 || serial < oldest_serial) {
                candidate = i;
                candidate_state = FrameState::ready;
                oldest_serial = serial;
            }
        }
        for (int32_t i = 0; i < frame_slot_count; ++i) {
            if (exchange.slots[i].state.load() == FrameState::free) {
                candidate = i;
                candidate_state = FrameState::free;
            }
        }
        if (candidate < 0) return -1;
        DisplayFrame& slot = exchange.slots[candidate];
        if (slot.state.compare_exchange_strong(candidate_state, FrameState::building)) {
            slot.serial.store(exchange.next_frame_serial.fetch_add(1));
            return candidate;
        }
    }
}

// Gives a claimed slot back without a new picture; the presenter still repaints.
void abandon_slot(DisplayFrame& slot) {
    if (slot.state.load() != FrameState::building) return;
    exchange.latest_frame_serial.store(slot.serial.load());
    slot.state.store(FrameState::free);
}

// The frame the new one starts from: ready or on screen, largest serial.
const DisplayFrame* previous_frame() {
    const DisplayFrame* newest = nullptr;
    int64_t newest_serial = 0;
    for (const DisplayFrame& slot : exchange.slots) {
        const FrameState state = slot.state.load();
        if (state != FrameState::ready && state != FrameState::on_screen) continue;
        const int64_t serial = slot.serial.load();
        if (serial > newest_serial) {
            newest = &slot;
            newest_serial = serial;
        }
    }
    return newest;
}

bool reserve_pixels(DisplayFrame& slot, int32_t width, int32_t height) {
    const int64_t bytes = int64_t{width} * height * 4;
    if (slot.capacity < bytes) {
        slot.drawn_for_invalidations = -1;
        slot.pixels.reset();
        slot.capacity = 0;
        slot.pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(bytes / 4)]);
        if (!slot.pixels) return false;
        slot.capacity = static_cast<int32_t>(bytes);
    }
    slot.width = width;
    slot.height = height;
    return true;
}

// Keeps the cells the frame was drawn from beside its pixels, for a presenter that writes text.
// Without memory for them the frame simply carries no text.
void record_frame_text(DisplayFrame& slot, const Image& page, const TextCell* drawn,
                       const CellCanvas& canvas, const BlinkAndCursor& now) {
    FrameText& text = slot.text;
    const int32_t count = int32_t{page.width} * page.height;
    if (text.capacity < count) {
        text.cells.reset(new (std::nothrow) TextCell[static_cast<size_t>(count)]);
        text.capacity = text.cells ? count : 0;
    }
    if (text.capacity < count) {
        text.columns = 0;
        return;
    }
    std::memcpy(text.cells.get(), drawn, static_cast<size_t>(count) * sizeof(TextCell));
    text.columns = page.width;
    text.rows = page.height;
    std::memcpy(text.palette.data(), canvas.palette, sizeof(text.palette));
    text.blink_and_cursor = now;
    text.cell_height = canvas.font->cell_height;
}

// Whether some cell of the page looks different under `now` than the same cells under `then`:
// a blink phase change shows only on blinking cells and a painted cursor.
bool blink_change_shows(const TextCell* cells, int32_t columns, int32_t rows,
                        const BlinkAndCursor& then, const BlinkAndCursor& now) {
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const TextCell cell = cells[static_cast<size_t>(row) * columns + column];
            if (cell_looks_different(cell, then, cell, now, column, row)) return true;
        }
    }
    return false;
}

// Whether the slot's own pixels are a complete picture the new frame can be drawn over: the
// same size and font, the same 16 colours, and no invalidation since they were drawn.
bool own_picture_usable(const DisplayFrame& slot, int32_t frame_width, int32_t frame_height,
                        int32_t columns, int32_t rows, const FontShape& font,
                        const uint32_t* palette, int64_t invalidations) {
    const FrameText& text = slot.text;
    return slot.drawn_for_invalidations == invalidations && slot.pixels != nullptr &&
           slot.width == frame_width && slot.height == frame_height && text.columns == columns &&
           text.rows == rows && text.cell_height == font.cell_height &&
           std::memcmp(text.palette.data(), palette, sizeof(text.palette)) == 0;
}

// Steps 5-15 of a pass for a claimed slot; false when the pass is to be abandoned.
bool draw_page_into(DisplayFrame& slot) {
    const int64_t invalidations = builder.invalidations.load();
    const Image* page = page_source.load()();
    if (page == nullptr || !page->is_text || page->cells == nullptr || page->palette == nullptr) {
        return false;
    }
    const FontShape* font = font_shape(page->font);
    if (font == nullptr) return false;
    const int32_t columns = page->width;
    const int32_t rows = page->height;
    const int32_t frame_width = columns * font->cell_width;
    const int32_t frame_height = rows * font->cell_height;

    bool compare = builder.valid_for_invalidations == invalidations;
    bool changed = false;

    const size_t cell_count = static_cast<size_t>(columns) * rows;
    const size_t cell_bytes = cell_count * sizeof(TextCell);
    if (cell_bytes != builder.cell_copy_bytes) {
        builder.cell_copy.reset(new (std::nothrow) TextCell[cell_count]);
        if (!builder.cell_copy) {
            builder.cell_copy_bytes = 1;
            return false;
        }
        builder.cell_copy_bytes = cell_bytes;
        compare = false;
    }

    const size_t palette_bytes = builder.palette_copy.size() * sizeof(uint32_t);
    if (!compare) {
        std::memcpy(builder.palette_copy.data(), page->palette, palette_bytes);
    } else if (std::memcmp(builder.palette_copy.data(), page->palette, palette_bytes) != 0) {
        std::memcpy(builder.palette_copy.data(), page->palette, palette_bytes);
        compare = false;
    }

    const TextCell* cells = page->cells;
    TextCell* copy = builder.cell_copy.get();
    if (compare && std::memcmp(cells, copy, cell_bytes) != 0) changed = true;

    BlinkAndCursor now;
    now.blink_phase = blink_phase_of(exchange.blink_ticks.load());
    now.cursor_column = page->column - 1;
    now.cursor_row = page->row - 1;
    if (page->wrap_state == WrapState::pending_shown_below && now.cursor_row < rows - 1) {
        now.cursor_row += 1;
        now.cursor_column = 0;
    }
    now.cursor_visible = page->cursor_visible != 0;
    now.cursor_lines = cursor_lines(page->cursor_start, page->cursor_stop, font->cell_height);
    const bool cursor_moved = now.cursor_column != builder.drawn.cursor_column ||
                              now.cursor_row != builder.drawn.cursor_row;
    const bool blink_changed = now.blink_phase != builder.drawn.blink_phase;
    if (!compare || cursor_moved) changed = true;
    if (!changed && blink_changed) {
        if (!blink_change_shows(copy, columns, rows, builder.drawn, now)) {
            // The newest frame is also the picture under the new phase and cursor. Remembering
            // them keeps the next turn a change: a cursor shown meanwhile is painted then, where
            // the old phase would compare equal to it.
            builder.drawn = now;
            return false;
        }
        changed = true;
    }
    if (!changed) return false;

    // The claimed slot's own picture, when it has one, needs only the cells that differ from
    // what it shows; otherwise the newest frame's pixels are copied and the cells that differ
    // from the builder's last pass redrawn, or the page is drawn in full.
    const bool own_picture = own_picture_usable(slot, frame_width, frame_height, columns, rows,
                                                *font, builder.palette_copy.data(), invalidations);
    if (!reserve_pixels(slot, frame_width, frame_height)) {
        // cell_copy may already hold this pass's reallocation with no frame drawn from it.
        builder.valid_for_invalidations = -1;
        return false;
    }
    slot.drawn_for_invalidations = -1;  // until this pass completes the picture
    const TextCell* before_cells = nullptr;
    BlinkAndCursor before;
    if (own_picture) {
        before_cells = slot.text.cells.get();
        before = slot.text.blink_and_cursor;
    } else if (compare) {
        const DisplayFrame* previous = previous_frame();
        if (previous == nullptr) {
            show_alert("Text Screen Update: Failed to locate previous frame's data for comparison");
        } else if (previous->width == frame_width && previous->height == frame_height) {
            std::memcpy(slot.pixels.get(), previous->pixels.get(),
                        static_cast<size_t>(frame_width) * frame_height * 4);
            before_cells = copy;
            before = builder.drawn;
        }
        // A previous frame of another size leaves nothing to start from: draw in full.
    }

    const CellCanvas canvas{
        slot.pixels.get(),
        frame_width,
        font,
        builder.palette_copy.data(),
        now.cursor_visible,
        now.cursor_lines,
    };
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const size_t index = static_cast<size_t>(row) * columns + column;
            // One read of the page cell: the program thread may be writing it meanwhile.
            const TextCell cell = cells[index];
            const bool redraw = before_cells == nullptr ||
                                cell_looks_different(before_cells[index], before, cell, now,
                                                     column, row);
            copy[index] = cell;
            if (!redraw) continue;
            draw_cell(canvas, column * font->cell_width, row * font->cell_height, cell.character,
                      cell.attribute, column == now.cursor_column && row == now.cursor_row,
                      now.blink_phase);
        }
    }
    record_frame_text(slot, *page, copy, canvas, now);
    builder.drawn = now;
    builder.valid_for_invalidations = invalidations;
    slot.drawn_for_invalidations = invalidations;
    return true;
}

}  // namespace

FrameExchange& frame_exchange() { return exchange; }

void reset_frame_slots() {
    for (DisplayFrame& slot : exchange.slots) {
        slot.state.store(FrameState::free);
        slot.serial.store(0);
        slot.pixels.reset();
        slot.width = 0;
        slot.height = 0;
        slot.capacity = 0;
        slot.text = FrameText{};
        slot.drawn_for_invalidations = -1;
    }
    exchange.next_frame_serial.store(1);
    exchange.latest_frame_serial.store(0);
    exchange.presented_frame_serial.store(0);
    exchange.auto_display.store(AutoDisplay::on);
    exchange.frame_pause.store(FramePause::running);
    exchange.blink_ticks.store(0);

    builder.cell_copy.reset();
    builder.cell_copy_bytes = 1;
    builder.palette_copy.fill(0);
    builder.invalidations.store(0);
    builder.valid_for_invalidations = -1;
    builder.drawn = BlinkAndCursor{};
    page_source.store(visible_image);

    FrameBuilderHooks& hooks = frame_builder_hooks();
    hooks.pause_frame_building = pause_frame_building;
    hooks.resume_frame_building = resume_frame_building;
    hooks.invalidate_comparison = invalidate_frame_comparison;
}

void build_frame() {
    // Only a pass that starts after display_now's request may end the hand-over: one already
    // under way may have read the page before the program's last change, and display_now
    // promises a frame of the page as of its call.
    const bool switch_off_requested = exchange.auto_display.load() == AutoDisplay::switching_off;
    acknowledge_pause_request();
    if (exchange.frame_pause.load() == FramePause::running) {
        const int32_t claimed = claim_slot();
        if (claimed < 0) {
            show_alert("Software frame buffer: Failed to find available frame");
            return;
        }
        DisplayFrame& slot = exchange.slots[claimed];
        if (draw_page_into(slot)) {
            FrameState building = FrameState::building;
            slot.state.compare_exchange_strong(building, FrameState::ready);
            exchange.latest_frame_serial.store(slot.serial.load());
        } else {
            abandon_slot(slot);
        }
        notice_pass();
    }
    acknowledge_pause_request();
    if (switch_off_requested) {
        AutoDisplay switching_off = AutoDisplay::switching_off;
        exchange.auto_display.compare_exchange_strong(switching_off, AutoDisplay::off);
    }
}

void display_now() {
    if (exchange.auto_display.load() == AutoDisplay::off) {
        build_frame();
        return;
    }
    exchange.auto_display.store(AutoDisplay::switching_off);
    // The housekeeping thread's next pass switches automatic display off. Once a stop, a close
    // or an exit is asked for it runs the shutdown instead of its passes and waits for this
    // thread to park, so give up waiting then: the next statement boundary parks the program.
    while (exchange.auto_display.load() != AutoDisplay::off) {
        if (shutdown_requested()) return;
        platform::sleep_ms(1);
    }
}

void set_frame_notice(void (*notice)()) { frame_notice.store(notice); }

void set_auto_display() { exchange.auto_display.store(AutoDisplay::on); }

AutoDisplay auto_display_state() { return exchange.auto_display.load(); }

void pause_frame_building() {
    if (exchange.auto_display.load() == AutoDisplay::off ||
        runtime_signals().threads_started.load() == 0) {
        return;
    }
    FramePause running = FramePause::running;
    exchange.frame_pause.compare_exchange_strong(running, FramePause::requested);
    // No automatic builder will answer once automatic display is off, nor during shutdown. (A
    // close request alone is no reason to stop waiting: the builder may still be in a pass over
    // the pages about to be replaced; it starts the shutdown at its next cycle.)
    while (exchange.frame_pause.load() != FramePause::paused) {
        if (exchange.auto_display.load() == AutoDisplay::off) return;
        if (runtime_signals().stop_requested.load() != 0) return;
        yield_once();
    }
}

void resume_frame_building() { exchange.frame_pause.store(FramePause::running); }

void invalidate_frame_comparison() { builder.invalidations.fetch_add(1); }

void housekeeping_frame_step() {
    if (exchange.auto_display.load() != AutoDisplay::off) build_frame();
    exchange.blink_ticks.fetch_add(1);
}

int32_t quiet_frame_steps() {
    // The last step drew with one tick less than the count now holds.
    const int32_t ticks = exchange.blink_ticks.load();
    const int32_t last_phase = blink_phase_of(ticks - 1);
    int32_t steps = 1;
    while (blink_phase_of(ticks + steps - 1) == last_phase) ++steps;
    return steps;
}

int32_t frame_on_screen() {
    for (int32_t i = 0; i < frame_slot_count; ++i) {
        if (exchange.slots[i].state.load() == FrameState::on_screen) return i;
    }
    return -1;
}

FrameChoice take_frame_for_display() {
    for (;;) {
        const int32_t current = frame_on_screen();
        const int64_t current_serial = current >= 0 ? exchange.slots[current].serial.load() : 0;
        int32_t chosen = -1;
        int64_t chosen_serial = current_serial;
        for (int32_t i = 0; i < frame_slot_count; ++i) {
            const DisplayFrame& slot = exchange.slots[i];
            if (slot.state.load() != FrameState::ready) continue;
            const int64_t serial = slot.serial.load();
            if (serial > chosen_serial) {
                chosen = i;
                chosen_serial = serial;
            }
        }
        if (chosen < 0) return FrameChoice{current, false};

        // The builder may be claiming this very frame as its oldest ready one: whoever changes
        // the state first keeps it, and the loser looks again.
        FrameState ready = FrameState::ready;
        if (!exchange.slots[chosen].state.compare_exchange_strong(ready, FrameState::on_screen)) {
            continue;
        }
        for (int32_t i = 0; i < frame_slot_count; ++i) {
            if (i == chosen) continue;
            DisplayFrame& slot = exchange.slots[i];
            if (slot.serial.load() >= chosen_serial) continue;
            FrameState state = slot.state.load();
            if (state == FrameState::on_screen || state == FrameState::ready) {
                slot.state.compare_exchange_strong(state, FrameState::free);
            }
        }
        return FrameChoice{chosen, true};
    }
}

FramePicture frame_picture(int32_t slot) {
    if (slot < 0 || slot >= frame_slot_count) return {};
    const DisplayFrame& frame = exchange.slots[slot];
    return FramePicture{frame.pixels.get(), frame.width, frame.height, frame.serial.load()};
}

bool frame_waiting() {
    const int32_t current = frame_on_screen();
    const int64_t current_serial = current >= 0 ? exchange.slots[current].serial.load() : 0;
    for (const DisplayFrame& slot : exchange.slots) {
        if (slot.state.load() == FrameState::ready && slot.serial.load() > current_serial) {
            return true;
        }
    }
    return false;
}

const FrameText& frame_text(int32_t slot) {
    static const FrameText none;
    if (slot < 0 || slot >= frame_slot_count) return none;
    return exchange.slots[slot].text;
}

int64_t latest_frame_serial() { return exchange.latest_frame_serial.load(); }

int64_t presented_frame_serial() { return exchange.presented_frame_serial.load(); }

void mark_presented(int64_t serial) { exchange.presented_frame_serial.store(serial); }

void set_visible_page_source(VisiblePageSource source) {
    page_source.store(source != nullptr ? source : visible_image);
}
