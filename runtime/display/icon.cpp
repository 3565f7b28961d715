#include "runtime/display/icon.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "runtime/text/palette.h"
#include "runtime/display/private/glyph_data.h"

namespace {

constexpr int32_t glyph_rows = 16;

bool glyph_pixel(uint8_t character, int32_t column, int32_t row) {
    const uint8_t bits = glyph_rows_8x16[static_cast<size_t>(character) * glyph_rows +
                                         static_cast<size_t>(row)];
    return (bits & (0x80u >> column)) != 0;
}

// The rows and columns of the glyph's cell that hold lit pixels: the picture centres these
// rather than the whole cell, whose blank rows and columns differ from glyph to glyph.
struct InkBox {
    int32_t left = 8, top = glyph_rows, right = -1, bottom = -1;
};

InkBox ink_box(uint8_t character) {
    InkBox box;
    for (int32_t row = 0; row < glyph_rows; ++row) {
        for (int32_t column = 0; column < 8; ++column) {
            if (!glyph_pixel(character, column, row)) continue;
            box.left = std::min(box.left, column);
            box.right = std::max(box.right, column);
            box.top = std::min(box.top, row);
            box.bottom = std::max(box.bottom, row);
        }
    }
    return box;
}

// Whether the centre of pixel (x, y) lies in the square inset by `inset` pixels on every side
// with corners rounded to `radius`. Worked in half pixels, so pixel centres are whole numbers
// and the shape is exactly symmetric.
bool in_rounded_square(int32_t x, int32_t y, int32_t size, int32_t inset, int32_t radius) {
    const int32_t centre_x = 2 * x + 1, centre_y = 2 * y + 1;
    const int32_t low = 2 * inset, high = 2 * (size - inset);
    if (centre_x < low || centre_x > high || centre_y < low || centre_y > high) return false;
    const int32_t reach = 2 * std::max(radius, 0);
    const int32_t dx = centre_x - std::clamp(centre_x, low + reach, high - reach);
    const int32_t dy = centre_y - std::clamp(centre_y, low + reach, high - reach);
    return dx * dx + dy * dy <= reach * reach;
}

}  // namespace

IconPicture draw_icon(int32_t size) {
    assert(size >= smallest_icon_size);
    const std::array<uint32_t, 256>& palette = default_palette();
    const IconDesign& design = icon_design;
    const InkBox ink = ink_box(design.character);
    const int32_t ink_width = ink.right - ink.left + 1;
    const int32_t ink_height = ink.bottom - ink.top + 1;

    // The glyph and its shadow take about three quarters of the tile, at a whole-number scale.
    const int32_t scale =
        std::max(1, size * 3 / 4 / (std::max(ink_width, ink_height) + 1));
    const int32_t frame_width = std::max(1, size / 32);
    const int32_t corner_radius = size / 8;
    const int32_t left = (size - (ink_width + 1) * scale) / 2;
    const int32_t top = (size - (ink_height + 1) * scale) / 2;

    // The font pixel of the glyph's ink box under pixel (x, y) when it is lit, offset by
    // `shift` font pixels (the shadow lies one down and to the right).
    const auto lit = [&](int32_t x, int32_t y, int32_t shift) {
        const int32_t column = (x - left) / scale - shift;
        const int32_t row = (y - top) / scale - shift;
        if (x < left || y < top || column < 0 || row < 0 || column >= ink_width ||
            row >= ink_height) {
            return false;
        }
        return glyph_pixel(design.character, ink.left + column, ink.top + row);
    };

    IconPicture picture{size, std::vector<uint32_t>(static_cast<size_t>(size) * size, 0u)};
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            uint8_t colour = 0;
            if (!in_rounded_square(x, y, size, 0, corner_radius)) {
                continue;
            } else if (lit(x, y, 0)) {
                colour = design.foreground;
            } else if (lit(x, y, 1)) {
                colour = design.shadow;
            } else if (!in_rounded_square(x, y, size, frame_width, corner_radius - frame_width)) {
                colour = design.frame;
            } else {
                colour = design.tile;
            }
            picture.pixels[static_cast<size_t>(y) * size + x] = palette[colour];
        }
    }
    return picture;
}
