/*
 * Draws a whole text page into a pixel buffer with the runtime's own cell painter, giving the
 * expected frame for tests.
 */
#include "tests/support/reference_frame.h"

#include <cstddef>

#include "runtime/display/render.h"

std::vector<uint32_t> reference_frame(const Image& image, int32_t blink_phase) {
    const FontShape* font = font_shape(image.font);
    const int32_t width = image.width * font->cell_width;
    // One pixel per cell pixel: 80 columns of 8-pixel cells by 25 rows of 16 make 640x400 words.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * image.height * font->cell_height);
    // A line ended at the last column shows the cursor at the start of the next row.
    int32_t cursor_row = image.row - 1, cursor_column = image.column - 1;
    // On the last row the cursor stays where it is, since there is no next row to move it to.
    if (image.wrap_state == WrapState::pending_shown_below && cursor_row < image.height - 1) {
        ++cursor_row;
        cursor_column = 0;
    }
    const CellCanvas canvas{pixels.data(), width, font, image.palette, image.cursor_visible != 0,
                            cursor_lines(image.cursor_start, image.cursor_stop, font->cell_height)};
    for (int32_t row = 0; row < image.height; ++row) {
        for (int32_t column = 0; column < image.width; ++column) {
            const TextCell& c = image.cells[row * image.width + column];
            draw_cell(canvas, column * font->cell_width, row * font->cell_height, c.character,
                      c.attribute, row == cursor_row && column == cursor_column, blink_phase);
        }
    }
    return pixels;
}
