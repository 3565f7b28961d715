// What a browser page needs of a frame and of the visible page besides the window's own: the
// frame's pixels in the byte order of a canvas, and the page's rows as text for screen readers,
// each character the Unicode character its code page 437 glyph shows. Pure.
#pragma once

#include "runtime/display/code_page.h"

#include <cstddef>
#include <cstdint>

struct TextCell;


// `count` frame pixels (0xAARRGGBB words) as a canvas's RGBA bytes, fully opaque.
void canvas_pixels_from_frame(const uint32_t* frame, size_t count, uint32_t* canvas);

// `count` cells as text, one UTF-16 unit each.
void text_of_cells(const TextCell* cells, size_t count, char16_t* text);
