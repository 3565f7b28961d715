// The presenters' one call. The window, the terminal and the page each take the newest frame
// through take_presentation, which hands over its pixels, its text and the cells that changed
// since the picture the presenter shows, and applies the pause rule for all of them; each
// presenter then shows what it was given in its own way and says so with
// finish_presentation.
//
// Everything here runs on the presenter's thread (the window thread, the terminal's thread or
// the browser's thread), except invalidate_frame_comparison, which any thread may call.
#pragma once

#include <cstdint>

#include "runtime/display/frame_text.h"

// A frame's pixels: they stay in place until a later take frees its slot.
struct FramePicture {
    const uint32_t* pixels = nullptr;  // width x height 0xAARRGGBB words, top row first
    int32_t width = 0, height = 0;
    int64_t serial = 0;
};

// What a presenter keeps of the picture it shows: the next picture's changes are found
// against it.
struct ShownFrame {
    int64_t serial = 0;  // 0: nothing shown yet
    FrameText text;      // the text the shown picture was drawn from
};

struct Presentation {
    bool has_frame = false;           // false: no frame has been built yet
    FramePicture picture;             // the newest frame
    const FrameText* text = nullptr;  // its text, kept in place like its pixels
    // The frame is one the presenter has not shown, and no pause holds it back: while the
    // program is paused a presenter keeps the picture it shows (as soon as it shows one).
    bool new_picture = false;
    bool paused = false;
    // For a new picture, the cells whose picture differs from the one shown (`whole` when the
    // two cannot be compared, or nothing was shown).
    CellRectangle changed{};
    int64_t latest_serial = 0;  // the builder's newest pass, read before the take
};

// Takes the newest frame for the presenter. When it is a new picture, `shown` records it at
// once: the presenter is expected to show it.
Presentation take_presentation(ShownFrame& shown);

// The presenter has done with `presentation`: the builder's passes up to the one read by the
// take count as presented (a pass that changed nothing needs no picture of its own).
void finish_presentation(const Presentation& presentation);

// Whether take_presentation would now hand over a new picture: a newer frame is ready, or a
// frame held back by a pause that has ended.
bool presentation_waiting(const ShownFrame& shown);
// Whether a ready frame newer than the one on screen waits. It reads only the slots' shared
// words, so a builder's notice may ask it on the builder's thread.
bool new_frame_ready();

// Whether builder passes have come since the presenter last finished; when nothing waits to be
// shown, acknowledge_frame_passes says the picture on screen is already theirs.
bool frame_passes_unacknowledged();
void acknowledge_frame_passes();

// Called by the builder at the end of every pass that claimed a slot, on the builder's thread:
// a presenter that sleeps until there is work is woken by it. It must not block. nullptr: none.
void set_frame_notice(void (*notice)());

// The next pass may not start from the previous frame (full-screen changes, screen shape
// changes): it redraws every cell. One made while a pass runs also holds for the pass after it.
void invalidate_frame_comparison();
