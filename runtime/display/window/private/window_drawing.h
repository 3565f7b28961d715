// The window's GL drawing: the frame's texture and the letterbox bands as textured triangles,
// and how a drawn picture reaches the screen (a swap of the whole picture, or a copy of the
// changed rectangle from the back buffer when the GL can). Window thread only, with the
// window's GL context current.
#pragma once

#include <cstdint>

#include "runtime/display/window/presentation.h"
#include "runtime/display/window/private/frame_textures.h"

// Looks for the GL's call that copies part of the back buffer to the screen; without it every
// picture is swapped whole. Called once the window's context exists.
void find_partial_presentation();

// A reshape forgets the projection: the next drawing sets it again for the new size.
void forget_drawing_mode();

// Whether the back buffer must be drawn whole at the next pass: a swap left it undefined while
// pictures are otherwise presented by copying.
bool back_buffer_needs_refill();
// Whether the back buffer holds the whole last picture (only ever while presenting by copying).
bool back_buffer_whole();
// A window with no area shows nothing; the back buffer no longer holds the picture.
void forget_back_buffer();

struct PictureDrawing {
    FrameTexture* texture = nullptr;
    Viewport viewport{};
    int32_t frame_width = 0, frame_height = 0;
    int32_t window_width = 0, window_height = 0;
    bool whole = false;       // clear and draw the bands and the whole frame
    PixelRect changed{};      // otherwise the frame pixels that changed
    bool size_settling = false;  // a reshape is on its way: only a swap takes up the new size
};

// Draws the picture into the back buffer and puts it on the screen.
void draw_and_show_picture(const PictureDrawing& drawing);
