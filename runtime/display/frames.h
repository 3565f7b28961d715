// Display frames: the visible text page turned into 32-bit pixel snapshots, handed from the
// builder to the presenter through three slots without a lock.
//
// Pipeline: visible page (cells, palette, cursor) -> build_frame (redraws only the cells that
// changed since the previous frame) -> a `ready` slot -> take_frame_for_display on the window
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

// One builder pass: claims a slot, redraws the cells that changed since the previous frame (all
// of them when comparison is not possible) and marks it ready, or gives the slot back when
// nothing changed. Either way latest_frame_serial advances.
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

// The slot on screen; -1 when none is.
int32_t frame_on_screen();
// True when a ready frame newer than the one on screen waits for the presenter.
bool frame_waiting();

// The serial of the builder's newest pass (it advances even when nothing changed, so the
// presenter repaints), and the presenter's record of the serial it last showed.
int64_t latest_frame_serial();
int64_t presented_frame_serial();
void mark_presented(int64_t serial);
