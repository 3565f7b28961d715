// The window's test access: the window without its event loop, its callbacks, and what it knows.
#pragma once

#include <cstdint>

#include "runtime/display/window/presentation.h"

// Steps 17-20 without the event loop: the window exists and its callbacks are registered.
// Window tests drive the loop themselves with run_window_events.
void open_window(int argc, char** argv);

// One turn of the window's loop: the redisplay tick when it is due (on the monotonic clock) and
// has something to do, then the window library's pending events and the display callback.
void run_window_events();
// Waits until the window library's connection has events, a builder pass has ended, or, when the
// tick has something to do, the next redisplay tick is due; with nothing to do, at most
// window_idle_wait_ms.
void wait_for_window_events();
inline constexpr int32_t window_idle_wait_ms = 1000;

// The callbacks of the display, callable directly by window tests. tick_redisplay asks for a
// redisplay about 60 times a second: the next tick is due redisplay_period_ms after this one
// began.
void tick_redisplay(int value);
void note_window_size(int width, int height);
void present_frame();

// What the window layer knows, for tests.
struct WindowReport {
    int32_t window_width = 0, window_height = 0;
    int32_t frame_width = 0, frame_height = 0;
    FullscreenSettings fullscreen;
    int32_t texture_uploads = 0;   // frame textures uploaded so far
    int32_t presentations = 0;     // passes that drew
    int32_t swaps = 0;             // passes that put a picture on the screen
    int32_t partial_presentations = 0;  // of those, the ones that put only a changed rectangle
    int32_t repaints = 0;          // exposed windows painted again while paused
    bool framebuffer_objects = false;  // GL_EXT_framebuffer_object accepted
};
WindowReport window_report();

// Puts the full-screen state back to windowed (tests of cycle_fullscreen without a window).
void reset_window_state();
