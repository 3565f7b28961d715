#include "runtime/display/page/page_text.h"

#include "runtime/display/code_page.h"

#include <array>

#include "runtime/text/screen.h"

namespace {



}  // namespace


void canvas_pixels_from_frame(const uint32_t* frame, size_t count, uint32_t* canvas) {
    // A canvas holds R, G, B, A bytes: read as a little-endian word, 0xAABBGGRR.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = frame[i];
        canvas[i] =
            0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
    }
}

void text_of_cells(const TextCell* cells, size_t count, char16_t* text) {
    for (size_t i = 0; i < count; ++i) text[i] = unicode_of_cp437(cells[i].character);
}
