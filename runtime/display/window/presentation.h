// The presenter's decisions, kept apart from GL and freeglut so they can be checked without a
// window: where the frame goes in the window (viewport, letterbox bands, pixel rounding), when
// the window is brought back to the frame's size, the Alt+Enter full-screen cycle and the
// redisplay cadence.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/display/presenting.h"

// How a frame fills the screen: in a window 1:1; in full screen stretched over the whole screen
// or scaled with its aspect kept between black bands.
enum class FullscreenMode : int32_t { windowed = 0, stretched = 1, aspect_kept = 2 };

// Where an aspect-kept frame leaves room for the black bands.
enum class Bands { none, left_right, top_bottom };

// The window rectangle a frame is drawn into (inclusive, origin top-left) and its scale.
struct Viewport {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float scale_x = 1.0f;  // viewport width / frame width
    float scale_y = 1.0f;
    bool smooth = false;  // linear texture filtering
    Bands bars = Bands::none;
};

// Scaling and smoothing apply in full screen only; a window of another size shows the frame 1:1 at its top-left corner. A window
// with no width or no height gets an empty viewport (scale 0), and nothing is drawn.
Viewport compute_viewport(int32_t frame_width, int32_t frame_height, int32_t window_width,
                          int32_t window_height, FullscreenMode mode, bool smooth);
bool viewport_is_empty(const Viewport& viewport);

// A rectangle of pixels, inclusive: in frame pixels or window pixels as the name says.
struct PixelRect {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
};

// Frame pixels (a0, b0)-(a1, b1) to window pixels: corners rounded to nearest (ties to even),
// sizes rounded up from 0.01, so the whole frame lands exactly on the viewport.
PixelRect frame_rect_to_window(const Viewport& viewport, int32_t a0, int32_t b0, int32_t a1,
                               int32_t b1);

// The two black bands outside an aspect-kept viewport, in frame coordinates (they reach past
// the frame's edges). Both empty when the viewport has no bars or no area.
struct LetterboxBands {
    PixelRect first;   // left or top
    PixelRect second;  // right or bottom
};
LetterboxBands letterbox_bands(const Viewport& viewport, int32_t frame_width,
                               int32_t frame_height, int32_t window_width,
                               int32_t window_height);

// True when a windowed presentation must ask for the frame's size again.
bool window_needs_snap_back(FullscreenMode mode, std::optional<FullscreenMode> request,
                            int32_t window_width, int32_t window_height, int32_t frame_width,
                            int32_t frame_height);

// What the presenter has asked of the window manager about a windowed window whose size is not
// the frame's. The window tells the manager its size is fixed, so most managers never let it
// change; for those that do anyway, each request is made once, never in a loop.
struct SizeKeeping {
    // Leaving the maximized state was asked since the window last had the frame's size.
    bool left_maximized = false;
    // The frame's size was asked while the window had this size (0 x 0: not asked).
    int32_t asked_at_width = 0, asked_at_height = 0;
};

enum class SizeAction { none, leave_maximized, ask_for_frame_size };

// The next request, for a windowed window of the given size and state. Back at the frame's size
// everything is forgotten. Maximized anyway: leave that state, once per maximize. Otherwise the
// frame's size, once for each size the window is given: a manager that refuses answers with the
// size the window already has, and is not asked again until the size changes.
SizeAction keep_window_size(SizeKeeping& keeping, int32_t window_width, int32_t window_height,
                            int32_t frame_width, int32_t frame_height, bool maximized);

struct FullscreenSettings {
    FullscreenMode mode = FullscreenMode::windowed;  // in force
    std::optional<FullscreenMode> request;           // wanted at the next presentation
    bool smooth = false;
};

// One Alt+Enter: stretched -> stretched smoothed -> aspect kept -> aspect kept smoothed ->
// window -> stretched ...
FullscreenSettings cycle_fullscreen_settings(FullscreenSettings settings);

// What the presentation does with a pending request (when no reshape is outstanding).
enum class FullscreenAction { none, leave_fullscreen, enter_fullscreen };
FullscreenAction take_fullscreen_request(FullscreenSettings& settings);

// The smallest power of two at least `size` (a power of two stays as it is).
int32_t next_power_of_two(int32_t size);

// The upload fallback for a frame the GL refuses at its own size: the frame's rows copied into a
// padded_width x padded_height buffer (each at least the frame's size), each row's last pixel
// repeated in the first extra column and the last row (with that column) in the first extra row,
// so filtering at the frame's edges sees the frame and not stale pixels. The other extra pixels
// are left as they are.
void pad_frame_pixels(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* padded,
                      int32_t padded_width, int32_t padded_height);

// The time from one redisplay tick to the next: the integer part of 1000 / rate, at least 5
// (16 ms at 60 a second). The tick measures it from its own start on the monotonic clock, so it
// need not sleep to keep the cadence.
int32_t redisplay_period_ms(double display_rate);

// What a presentation pass puts on the screen. A picture that did not change is not presented
// again; a window the window system exposed, reshaped or switched gets the whole picture; a new
// frame gets only the rectangle that changed when the window can present a part of its back
// buffer (the back buffer then always holds the whole last picture).
enum class PresentationStep { nothing, changed_rectangle, whole_picture };
struct PresentationState {
    bool new_picture = false;       // a frame other than the one drawn last (never while paused)
    bool exposed = false;           // the window system asked for the picture again
    bool fullscreen_change = false;
    bool reshape_pending = false;
    bool back_buffer_whole = false;  // the back buffer holds the whole last picture
};
PresentationStep decide_presentation(const PresentationState& state);

// The pixels of a frame of `frame_width` x `frame_height` drawn as `columns` cells a row, each
// `cell_height` high, that lie in the changed `cells` (changed_cells of the frames' texts), grown
// by `margin` pixels on every side and kept inside the frame (smoothed scaling blends a pixel's
// neighbours into it). Empty (right < left) when no cell changed; the whole frame when the
// frames could not be compared.
PixelRect changed_pixels(const CellRectangle& cells, int32_t columns, int32_t cell_height,
                         int32_t frame_width, int32_t frame_height, int32_t margin);
