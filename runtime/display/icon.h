// The program's icon, drawn from the runtime's own 8x16 code page 437 font and default palette:
// a yellow question mark with a black shadow on a blue tile with a light blue frame and rounded
// corners, transparent outside the tile. The glyph is scaled by a whole number, so every font
// pixel stays a crisp square. Pure, without a window system: the window's icon property and
// tools/make_icons (the installed PNG files) draw the same picture from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A square picture of size x size 0xAARRGGBB words, row-major, top row first. Pixels outside
// the tile are 0 (transparent black).
struct IconPicture {
    int32_t size = 0;
    std::vector<uint32_t> pixels;
};

// What the icon is made of: a character of the 8x16 font and indexes into default_palette().
struct IconDesign {
    uint8_t character = 0;
    uint8_t foreground = 0;  // the glyph
    uint8_t shadow = 0;      // the glyph again, one font pixel down and to the right, underneath
    uint8_t tile = 0;
    uint8_t frame = 0;
};
constexpr IconDesign icon_design{'?', 14, 0, 1, 9};

// The smallest size draw_icon draws: the glyph at scale 1 still fits with its frame.
constexpr int32_t smallest_icon_size = 16;

// The sizes of the icon theme's folders the package installs, in pixels.
constexpr auto installed_icon_sizes = std::to_array<int32_t>({16, 22, 24, 32, 48, 64, 128, 256});

// The icon at `size` (at least smallest_icon_size) pixels square.
IconPicture draw_icon(int32_t size);
