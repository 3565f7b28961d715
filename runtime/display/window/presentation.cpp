/*
 * Pure functions that turn frame and window sizes and fullscreen settings into drawing decisions:
 * where the frame sits in the window and at what scale, how frame rectangles and letterbox bands
 * map to pixels, when to fix the window size, how the fullscreen key cycles, how textures are
 * padded, how often to redisplay and what to present. The caller keeps SizeKeeping and
 * FullscreenSettings and passes them in by reference for update.
 */
#include "runtime/display/window/presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Viewport corners are inclusive window pixels. For example, a 640 x 400 frame in a 1920 x 1080
// window with aspect kept has a window aspect of 1.78, above the frame's 1.6, so content = 1728,
// x0 = 960 - 864 = 96, x1 = 1823 and both scales are 2.7.
Viewport compute_viewport(int32_t frame_width, int32_t frame_height, int32_t window_width,
                          int32_t window_height, FullscreenMode mode, bool smooth) {
    // A reshape can pass through a window with no area: there is nothing to draw into.
    if (window_width <= 0 || window_height <= 0) {
        // x1 and y1 of -1 make viewport_is_empty true.
        return Viewport{0, 0, -1, -1, 0.0f, 0.0f, false, Bands::none};
    }
    // Windowed draws the frame 1:1; the fullscreen modes scale it.
    const bool scale = mode != FullscreenMode::windowed;
    const bool keep_aspect = mode == FullscreenMode::aspect_kept;
    Viewport viewport;
    viewport.smooth = scale && smooth;
    if (frame_width == window_width && frame_height == window_height) {
        viewport = Viewport{0, 0, frame_width - 1, frame_height - 1, 1.0f, 1.0f, false, Bands::none};
        return viewport;
    }
    const float window_aspect = static_cast<float>(window_width) / static_cast<float>(window_height);
    const float frame_aspect = static_cast<float>(frame_width) / static_cast<float>(frame_height);
    // The frame sits unscaled at the top-left even in a larger window, and bars stay none.
    if (!scale) {
        viewport.x0 = 0;
        viewport.y0 = 0;
        viewport.x1 = frame_width - 1;
        viewport.y1 = frame_height - 1;
    } else if (keep_aspect && window_aspect != frame_aspect) {
        if (window_aspect > frame_aspect) {
            const int32_t content =
                static_cast<int32_t>(static_cast<float>(window_height) * frame_aspect);
            viewport.x0 = window_width / 2 - content / 2;
            viewport.x1 = viewport.x0 + content - 1;
            viewport.y0 = 0;
            viewport.y1 = window_height - 1;
            viewport.bars = Bands::left_right;
        } else {
            const int32_t content =
                static_cast<int32_t>(static_cast<float>(window_width) / frame_aspect);
            viewport.y0 = window_height / 2 - content / 2;
            viewport.y1 = viewport.y0 + content - 1;
            viewport.x0 = 0;
            viewport.x1 = window_width - 1;
            viewport.bars = Bands::top_bottom;
        }
    } else {
        viewport.x0 = 0;
        viewport.y0 = 0;
        viewport.x1 = window_width - 1;
        viewport.y1 = window_height - 1;
    }
    // Scales come from the chosen area, so windowed gives 1.0 on both axes.
    viewport.scale_x =
        static_cast<float>(viewport.x1 - viewport.x0 + 1) / static_cast<float>(frame_width);
    viewport.scale_y =
        static_cast<float>(viewport.y1 - viewport.y0 + 1) / static_cast<float>(frame_height);
    return viewport;
}

bool viewport_is_empty(const Viewport& viewport) {
    return viewport.x1 < viewport.x0 || viewport.y1 < viewport.y0;
}

// Left and top round to nearest, and sizes round up by adding 0.99. With scale 2.7 and x0 96,
// columns 8..15 give left 22 + 96 = 118 and width int(21.6 + 0.99) = 22, so right is 139.
PixelRect frame_rect_to_window(const Viewport& viewport, int32_t a0, int32_t b0, int32_t a1,
                               int32_t b1) {
    // nearbyint rounds halves to even in the default rounding mode.
    const int32_t left =
        static_cast<int32_t>(std::nearbyint(static_cast<float>(a0) * viewport.scale_x)) +
        viewport.x0;
    const int32_t top =
        static_cast<int32_t>(std::nearbyint(static_cast<float>(b0) * viewport.scale_y)) +
        viewport.y0;
    const int32_t width = static_cast<int32_t>(
        static_cast<float>(std::abs(a1 - a0) + 1) * viewport.scale_x + 0.99f);
    const int32_t height = static_cast<int32_t>(
        static_cast<float>(std::abs(b1 - b0) + 1) * viewport.scale_y + 0.99f);
    return PixelRect{left, top, left + width - 1, top + height - 1};
}

// Bands are given in frame coordinates outside 0..size-1, so drawing them through the same mapping
// covers the bars. In the 1920 x 1080 example, first = int(-36.56) = -36, which maps back to
// window x -1, and last = int(676.19) = 676, so the bands are -36..-1 and 640..676.
LetterboxBands letterbox_bands(const Viewport& viewport, int32_t frame_width,
                               int32_t frame_height, int32_t window_width,
                               int32_t window_height) {
    LetterboxBands bands;
    // With no area (or no scale) there is nothing to cover, and dividing by the scale would not
    // give a number.
    if (window_width <= 0 || window_height <= 0 || viewport_is_empty(viewport)) return bands;
    if (viewport.bars == Bands::left_right) {
        const int32_t first = static_cast<int32_t>(
            -static_cast<float>(viewport.x0) / viewport.scale_x - 1.0f);
        const int32_t last = static_cast<int32_t>(
            static_cast<float>(window_width - viewport.x0 - 1) / viewport.scale_x + 1.0f);
        bands.first = PixelRect{first, 0, -1, frame_height - 1};
        bands.second = PixelRect{frame_width, 0, last, frame_height - 1};
    } else if (viewport.bars == Bands::top_bottom) {
        const int32_t first = static_cast<int32_t>(
            -static_cast<float>(viewport.y0) / viewport.scale_y - 1.0f);
        const int32_t last = static_cast<int32_t>(
            static_cast<float>(window_height - viewport.y0 - 1) / viewport.scale_y + 1.0f);
        bands.first = PixelRect{0, first, frame_width - 1, -1};
        bands.second = PixelRect{0, frame_height, frame_width - 1, last};
    }
    return bands;
}

// True only when windowed, no mode change is pending and the window differs from the frame size.
bool window_needs_snap_back(FullscreenMode mode, std::optional<FullscreenMode> request,
                            int32_t window_width, int32_t window_height, int32_t frame_width,
                            int32_t frame_height) {
    if (mode != FullscreenMode::windowed || request) return false;
    return window_width != frame_width || window_height != frame_height;
}

// A matching size clears the record. A maximized window is asked to leave that state once, and
// otherwise the frame size is asked for once per distinct wrong size, so repeated reshapes at the
// same size do not repeat the request.
SizeAction keep_window_size(SizeKeeping& keeping, int32_t window_width, int32_t window_height,
                            int32_t frame_width, int32_t frame_height, bool maximized) {
    if (window_width == frame_width && window_height == frame_height) {
        keeping = SizeKeeping{};
        return SizeAction::none;
    }
    if (maximized) {
        if (keeping.left_maximized) return SizeAction::none;
        keeping.left_maximized = true;
        return SizeAction::leave_maximized;
    }
    if (window_width == keeping.asked_at_width && window_height == keeping.asked_at_height) {
        return SizeAction::none;
    }
    keeping.asked_at_width = window_width;
    keeping.asked_at_height = window_height;
    return SizeAction::ask_for_frame_size;
}

// Starting from any pending request, presses cycle windowed, stretched, stretched smooth, aspect
// kept, aspect kept smooth, then back to windowed with smooth left on.
FullscreenSettings cycle_fullscreen_settings(FullscreenSettings settings) {
    FullscreenMode mode = settings.request.value_or(settings.mode);
    bool smooth = settings.smooth;
    if (mode == FullscreenMode::aspect_kept && smooth) {
        mode = FullscreenMode::windowed;
    } else if (!smooth && mode != FullscreenMode::windowed) {
        smooth = true;
    } else {
        mode = mode == FullscreenMode::windowed ? FullscreenMode::stretched
                                                : FullscreenMode::aspect_kept;
        smooth = false;
    }
    settings.smooth = smooth;
    // A press that comes back to the mode in force withdraws a request still pending; leaving it
    // would carry out the earlier press instead of this one.
    settings.request = mode != settings.mode ? std::optional(mode) : std::nullopt;
    return settings;
}

// Applies the pending mode and reports entering or leaving fullscreen only when crossing between
// windowed and a scaled mode. Switching between stretched and aspect kept updates the mode but
// returns none.
FullscreenAction take_fullscreen_request(FullscreenSettings& settings) {
    if (!settings.request) return FullscreenAction::none;
    FullscreenAction action = FullscreenAction::none;
    if (*settings.request == FullscreenMode::windowed) {
        if (settings.mode != FullscreenMode::windowed) action = FullscreenAction::leave_fullscreen;
    } else if (settings.mode == FullscreenMode::windowed) {
        action = FullscreenAction::enter_fullscreen;
    }
    settings.mode = *settings.request;
    settings.request.reset();
    return action;
}

// 640 gives 1024, 400 gives 512 and 512 stays 512; zero or a negative size gives 1.
int32_t next_power_of_two(int32_t size) {
    int32_t power = 1;
    while (power < size) power *= 2;
    return power;
}

// Frame rows go to the top-left of the padded buffer. The last column is copied one pixel right
// and the last row one pixel down so that filtering at the frame's edge samples frame colours; the
// rest of the buffer is left as it was.
void pad_frame_pixels(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* padded,
                      int32_t padded_width, int32_t padded_height) {
    const auto row_of = [padded, padded_width](int32_t row) {
        return padded + static_cast<size_t>(row) * static_cast<size_t>(padded_width);
    };
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(row_of(row), pixels + static_cast<size_t>(row) * static_cast<size_t>(width),
                    static_cast<size_t>(width) * sizeof(uint32_t));
        if (padded_width > width) row_of(row)[width] = row_of(row)[width - 1];
    }
    if (padded_height > height) {
        const int32_t copied = padded_width > width ? width + 1 : width;
        std::memcpy(row_of(height), row_of(height - 1),
                    static_cast<size_t>(copied) * sizeof(uint32_t));
    }
}

// 60 gives 1000 / 60 = 16 ms. The 5 ms floor holds rates above 200 to 200 redisplays a second.
int32_t redisplay_period_ms(double display_rate) {
    const int32_t period = static_cast<int32_t>(1000.0 / display_rate);
    return period < 5 ? 5 : period;
}

// Exposure, a fullscreen change or a pending reshape force a full redraw even without a new
// picture. A new picture is drawn as its changed rectangle only when the back buffer already holds
// the whole previous one.
PresentationStep decide_presentation(const PresentationState& state) {
    if (state.exposed || state.fullscreen_change || state.reshape_pending) {
        return PresentationStep::whole_picture;
    }
    if (!state.new_picture) return PresentationStep::nothing;
    return state.back_buffer_whole ? PresentationStep::changed_rectangle
                                   : PresentationStep::whole_picture;
}

// With 80 columns on a 640-pixel frame, cells are 8 wide, so columns 10..12 with margin 2 give x
// 78..105, clamped to the frame. No change gives a default PixelRect, and a whole change or bad
// geometry gives the full frame.
PixelRect changed_pixels(const CellRectangle& cells, int32_t columns, int32_t cell_height,
                         int32_t frame_width, int32_t frame_height, int32_t margin) {
    const PixelRect all{0, 0, frame_width - 1, frame_height - 1};
    if (cells.change == CellChange::none) return PixelRect{};
    if (cells.change == CellChange::whole || columns <= 0 || cell_height <= 0) return all;
    const int32_t cell_width = frame_width / columns;
    return PixelRect{
        std::max(0, cells.first_column * cell_width - margin),
        std::max(0, cells.first_row * cell_height - margin),
        std::min(frame_width - 1, (cells.last_column + 1) * cell_width - 1 + margin),
        std::min(frame_height - 1, (cells.last_row + 1) * cell_height - 1 + margin),
    };
}
