// Display frames: the visible text page turned into 32-bit pixel snapshots, handed from the
// builder to the presenter through three slots without a lock.
//
// Pipeline: visible page (cells, palette, cursor) -> build_frame (redraws only the cells whose
// picture changed, over the slot's own earlier picture when it has one) -> a `ready` slot -> take_frame_for_display on the window
// thread (`on_screen`) -> texture -> window.
//
// Frames are built by the housekeeping thread while automatic display is on, or by the program
// thread inside display_now while it is off; never both at once (the -1 hand-over of
// auto_display decides who). The slot table the builder and the presenter share is private to
// frames.cpp; the presenter works through the calls below.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/display/render.h"
#include "runtime/text/screen.h"

struct Image;

// Puts the slot table, the counters and the builder's comparison state back to their start-up
// values (freeing the pixel buffers), and fills the text screen's frame-builder hooks.
void reset_frame_slots();

// One builder pass: claims a slot, redraws the cells whose picture changed (all of them when
// comparison is not possible) and marks it ready, or gives the slot back when nothing changed
// that shows. Either way latest_frame_serial advances.
void build_frame();

// Explicit display: builds a frame of the page as it is now and leaves automatic display off.
// With automatic display on it hands over through -1 and waits (1 ms sleeps) for the
// housekeeping thread's next pass.
void display_now();
// Automatic display on again; the next housekeeping pass builds.
void set_auto_display();
enum class AutoDisplay : int32_t {
    off = 0,             // the program builds its own frames (display_now)
    on = 1,              // the housekeeping thread builds every other cycle
    switching_off = -1,  // display_now asked; the next housekeeping pass turns it off
};
AutoDisplay auto_display_state();

// The handshake around screen-shape changes (only while automatic display is on and the
// runtime's threads have started): hold the builder off until it acknowledges, then let it go.
void pause_frame_building();
void resume_frame_building();

// The next pass may not start from the previous frame (screen shape changes, full-screen
// changes): it redraws every cell. Callable from any thread; one made while a pass runs also
// holds for the pass after it.
void invalidate_frame_comparison();

// The housekeeping thread's odd-cycle step: a pass while automatic display is on, then one
// blink tick whether or not a frame was built.
void housekeeping_frame_step();
// While the page stands still: how many steps, counted from the next, until one shows something
// the last did not (the blink phase turned), that one included. At least 1.
int32_t quiet_frame_steps();

// Called by the builder at the end of every pass that claimed a slot (after latest_frame_serial
// has moved), on the builder's thread: a presenter that sleeps until there is work is woken by
// it. It must not block. nullptr: none.
void set_frame_notice(void (*notice)());

// The presenter's choice: the newest ready frame newer than the one on screen, else the one on
// screen; older frames are freed. slot is -1 when there is nothing to present.
struct FrameChoice {
    int32_t slot = -1;
    bool is_new = false;  // the chosen slot was not on screen before this call
};
FrameChoice take_frame_for_display();

// A frame the presenter has taken: its pixels stay in place until a later take frees the slot.
struct FramePicture {
    const uint32_t* pixels = nullptr;  // width x height 0xAARRGGBB words, top row first
    int32_t width = 0, height = 0;
    int64_t serial = 0;
};
FramePicture frame_picture(int32_t slot);

// The page as a frame shows it, for a presenter that writes text instead of pixels: the cells
// the frame was drawn from, its colours, its blink phase and its cursor.
struct FrameText {
    std::unique_ptr<TextCell[]> cells;  // columns x rows, row by row
    int32_t columns = 0;                // 0: the frame has no text
    int32_t rows = 0;
    int32_t capacity = 0;               // cells allocated; only grows
    std::array<uint32_t, 16> palette{};  // the 16 text colours, 0xAARRGGBB
    int32_t blink_phase = 0;
    int32_t cursor_column = -1;  // 0-based cell the cursor is drawn in
    int32_t cursor_row = -1;
    bool cursor_visible = false;
    CursorLines cursor_lines{};
    int32_t cell_height = 16;
};

// The text of a frame the presenter has taken; like its pixels, it stays until a later take.
const FrameText& frame_text(int32_t slot);
// Copies `text` into `kept`, whose cell storage grows as needed: a presenter's record of a frame
// whose slot the builder will reuse.
void keep_frame_text(FrameText& kept, const FrameText& text);

// What a frame draws every cell with besides the cell's own character and attribute (the
// palette and the font aside, which decide whether two frames can be compared at all).
struct BlinkAndCursor {
    int32_t blink_phase = 0;
    int32_t cursor_column = -1;  // 0-based; may lie off the page
    int32_t cursor_row = -1;
    bool cursor_visible = false;
    CursorLines cursor_lines{};
};
BlinkAndCursor blink_and_cursor(const FrameText& text);

// Whether the cell at (column, row) has other pixels drawn as `after` under `now` than drawn as
// `before` under `then`, with the same palette and font: its character or attribute differs,
// it blinks (attribute bit 7) and the phase differs, or the cursor is painted over it in one
// and not the other, or with other lines. The builder redraws by this rule and changed_cells
// measures by it.
bool cell_looks_different(TextCell before, const BlinkAndCursor& then, TextCell after,
                          const BlinkAndCursor& now, int32_t column, int32_t row);

enum class CellChange : int32_t {
    none = 0,   // every cell looks the same
    cells = 1,  // only cells inside the rectangle may look different
    whole = 2,  // the two cannot be compared (size, cell height, palette, a frame without text)
};
// A rectangle of cells, both ends included; for `whole` it spans the later frame's page, for
// `none` it is empty (last < first).
struct CellRectangle {
    CellChange change = CellChange::none;
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = -1;
    int32_t last_row = -1;
};

// The bounding rectangle of the cells whose pictures differ between two frames, from their
// texts alone: what a presenter needs to send again instead of comparing pixels. Pure.
CellRectangle changed_cells(const FrameText& before, const FrameText& after);

// The slot on screen; -1 when none is.
int32_t frame_on_screen();
// True when a ready frame newer than the one on screen waits for the presenter.
bool frame_waiting();

// The serial of the builder's newest pass (it advances even when nothing changed, so the
// presenter repaints), and the presenter's record of the serial it last showed.
int64_t latest_frame_serial();
int64_t presented_frame_serial();
void mark_presented(int64_t serial);
