// The frame builder: the visible text page turned into 32-bit pixel snapshots in three slots,
// which the presenters take (presenting.h) without a lock.
//
// Pipeline: visible page (cells, palette, cursor) -> build_frame (redraws only the cells whose
// picture changed, over the slot's own earlier picture when it has one) -> a `ready` slot ->
// take_presentation on the presenter's thread -> the window, the terminal or the page.
//
// Frames are built by the housekeeping thread while automatic display is on, or by the program
// thread inside display_now while it is off; never both at once (the -1 hand-over of
// auto_display decides who). The slot table the builder and the presenters share is private to
// the display (private/frame_exchange.h).
#pragma once

#include <cstdint>

// Puts the slot table, the counters and the builder's comparison state back to their start-up
// values (freeing the pixel buffers), and fills the text screen's frame-builder hooks.
void reset_frame_slots();

// One builder pass: claims a slot, redraws the cells whose picture changed (all of them when
// comparison is not possible) and marks it ready, or gives the slot back when nothing changed
// that shows. Either way latest_frame_serial advances.
void build_frame();

// The handshake around screen-shape changes (only while automatic display is on and the
// runtime's threads have started): hold the builder off until it acknowledges, then let it go.
void pause_frame_building();
void resume_frame_building();

// The housekeeping thread's odd-cycle step: a pass while automatic display is on, then one
// blink tick whether or not a frame was built.
void housekeeping_frame_step();
// While the page stands still: how many steps, counted from the next, until one shows something
// the last did not (the blink phase turned), that one included. At least 1.
int32_t quiet_frame_steps();
