// The slot table and the words the frame builder, the presenters and the program share: private
// to the display's own files (frames.cpp, presenting.cpp), which offer the presenters their one
// call (presenting.h), and open to tests.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "runtime/display/display_control.h"
#include "runtime/display/presenting.h"

enum class FrameState : int32_t { free = 1, building = 2, ready = 3, on_screen = 4 };

// The pause handshake around screen re-creation.
enum class FramePause : int32_t {
    running = 0,
    requested = 1,  // by the program thread
    paused = 2,     // acknowledged by the builder
};

// One slot.
//
// Invariants: a slot's pixels, width, height, capacity, text and drawn_for_invalidations are
// written only by the builder and only while its state is `building`; the presenter reads them
// only while the state is `ready` or `on_screen`, after loading the state. A slot given back
// free keeps its picture, and the builder may claim it and draw over it. Each state change is
// made with a compare-exchange from the state its side observed, so the builder claiming the
// oldest ready frame and the presenter taking or freeing that same frame cannot both win.
struct DisplayFrame {
    // THREADING: free/ready -> building, building -> ready/free by the builder (housekeeping or
    // program thread); ready -> on_screen, on_screen/ready -> free by the presenter (window
    // thread). Sequentially consistent, so the pixels are published with the state.
    std::atomic<FrameState> state{FrameState::free};
    // THREADING: written by the builder when it claims the slot; read by both sides.
    std::atomic<int64_t> serial{0};
    std::unique_ptr<uint32_t[]> pixels;  // width x height 0xAARRGGBB words, top row first
    int32_t width = 0;                   // pixels
    int32_t height = 0;
    int32_t capacity = 0;                // bytes allocated for pixels; only grows
    FrameText text;                      // written and read under the same rules as the pixels
    // The invalidation count the pixels were completed under: a later pass may draw over them
    // only while the count is unchanged. -1 while they were never completed (or reallocated).
    int64_t drawn_for_invalidations = -1;
};

inline constexpr int32_t frame_slot_count = 3;

// The slot table and the words the builder, the presenter and the program share.
struct FrameExchange {
    std::array<DisplayFrame, frame_slot_count> slots;
    // THREADING: incremented by the builder only (one builder at a time); starts at 1.
    std::atomic<int64_t> next_frame_serial{1};
    // THREADING: written by the builder at the end of every pass that claimed a slot; read by
    // the presenter, which repaints whenever it differs from presented_frame_serial.
    std::atomic<int64_t> latest_frame_serial{0};
    // THREADING: written and read by the presenter (window thread); read by tests.
    std::atomic<int64_t> presented_frame_serial{0};
    // THREADING: on (set by set_auto_display on any thread), switching_off (display_now,
    // program thread), off (set by the builder at the end of a pass that began after the
    // request). The program thread builds only when it reads off.
    std::atomic<AutoDisplay> auto_display{AutoDisplay::on};
    // THREADING: requested by the program thread, paused by the builder's acknowledgement, back
    // to running by resume_frame_building on the program thread.
    std::atomic<FramePause> frame_pause{FramePause::running};
    // THREADING: incremented by the housekeeping thread only; read by the builder.
    std::atomic<int32_t> blink_ticks{0};
};

FrameExchange& frame_exchange();

// 1 while bit 3 of blink_ticks is set: about 0.26 s on, 0.26 s off at the builder's cadence.
constexpr int32_t blink_phase_of(int32_t blink_ticks) { return (blink_ticks >> 3) & 1; }

// The frame builder reads the visible page through this function; tests put in their own page.
// nullptr restores the text screen's visible_image.
using VisiblePageSource = Image* (*)();
void set_visible_page_source(VisiblePageSource source);

// The slot calls beneath take_presentation.

// The presenter's choice: the newest ready frame newer than the one on screen, else the one on
// screen; older frames are freed. slot is -1 when there is nothing to present.
struct FrameChoice {
    int32_t slot = -1;
    bool is_new = false;  // the chosen slot was not on screen before this call
};
FrameChoice take_frame_for_display();
FramePicture frame_picture(int32_t slot);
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
