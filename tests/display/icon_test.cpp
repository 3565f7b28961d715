// The icon: its geometry and colours at every installed size, the glyph it shows read back
// pixel by pixel against the runtime's expanded font table, and the committed PNG files, which
// must decode to exactly what draw_icon draws today.
#include "runtime/display/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/text/palette.h"
#include "runtime/display/render.h"

namespace {

uint32_t at(const IconPicture& picture, int32_t x, int32_t y) {
    return picture.pixels[static_cast<size_t>(y) * picture.size + x];
}

uint32_t colour(uint8_t index) { return default_palette()[index]; }

// The lit pixels of a glyph in the runtime's expanded 8x16 table (not the packed rows the icon
// reads), as rows of '#' and '.'.
std::vector<std::string> glyph_rows(uint8_t character) {
    load_palettes_and_fonts();
    std::vector<std::string> rows;
    for (int32_t row = 0; row < 16; ++row) {
        std::string text;
        for (int32_t column = 0; column < 8; ++column) {
            text += glyph_table_8x16()[(character * 16u + row) * 8 + column] != 0 ? '#' : '.';
        }
        rows.push_back(text);
    }
    return rows;
}

// The picture's pixels of one colour, cut to their bounding box and shrunk by `scale`, as rows
// of '#' and '.'; empty when a scale x scale block is not all one way.
std::vector<std::string> shrunk_mask(const IconPicture& picture, uint32_t wanted, int32_t left,
                                     int32_t top, int32_t columns, int32_t rows, int32_t scale) {
    std::vector<std::string> mask;
    for (int32_t row = 0; row < rows; ++row) {
        std::string text;
        for (int32_t column = 0; column < columns; ++column) {
            const bool first = at(picture, left + column * scale, top + row * scale) == wanted;
            for (int32_t dy = 0; dy < scale; ++dy) {
                for (int32_t dx = 0; dx < scale; ++dx) {
                    const int32_t x = left + column * scale + dx, y = top + row * scale + dy;
                    if ((at(picture, x, y) == wanted) != first) return {};
                }
            }
            text += first ? '#' : '.';
        }
        mask.push_back(text);
    }
    return mask;
}

struct Box {
    int32_t left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Box bounding_box(const IconPicture& picture, const std::set<uint32_t>& colours) {
    Box box;
    for (int32_t y = 0; y < picture.size; ++y) {
        for (int32_t x = 0; x < picture.size; ++x) {
            if (colours.count(at(picture, x, y)) == 0) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The glyph's scale at each installed size: the glyph with its shadow (7 + 1 columns, 10 + 1
// rows of '?') is to take about three quarters of the tile, 3/4 * size / 11 rounded down.
struct ScaleCase {
    int32_t size;
    int32_t scale;
};
constexpr auto scale_cases = std::to_array<ScaleCase>({
    {16, 1}, {22, 1}, {24, 1}, {32, 2}, {48, 3}, {64, 4}, {128, 8}, {256, 17},
});
static_assert(scale_cases.size() == installed_icon_sizes.size());

TEST(Icon, ShowsTheQuestionMarkGlyphWithItsShadowAtAWholeScale) {
    const IconDesign& design = icon_design;
    ASSERT_EQ(design.character, '?');
    // The ink of '?' in the 8x16 font: columns 0-6, rows 2-11.
    const std::vector<std::string> glyph = glyph_rows('?');
    std::vector<std::string> ink;
    for (int32_t row = 2; row <= 11; ++row) ink.push_back(glyph[row].substr(0, 7));
    ASSERT_EQ(ink.front(), ".#####.") << "the font table is not the one this test was read from";

    for (const ScaleCase& c : scale_cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const IconPicture picture = draw_icon(c.size);
        ASSERT_EQ(picture.size, c.size);
        ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(c.size) * c.size);

        const Box lit = bounding_box(picture, {colour(design.foreground)});
        EXPECT_EQ(lit.right - lit.left + 1, 7 * c.scale);
        EXPECT_EQ(lit.bottom - lit.top + 1, 10 * c.scale);
        EXPECT_EQ(shrunk_mask(picture, colour(design.foreground), lit.left, lit.top, 7, 10,
                              c.scale),
                  ink);

        // The shadow: the glyph one font pixel down and to the right, where the glyph is not.
        std::vector<std::string> shadow(11, std::string(8, '.'));
        for (size_t row = 0; row < ink.size(); ++row) {
            for (size_t column = 0; column < 7; ++column) {
                if (ink[row][column] == '#') shadow[row + 1][column + 1] = '#';
            }
        }
        for (size_t row = 0; row < ink.size(); ++row) {
            for (size_t column = 0; column < 7; ++column) {
                if (ink[row][column] == '#') shadow[row][column] = '.';
            }
        }
        EXPECT_EQ(shrunk_mask(picture, colour(design.shadow), lit.left, lit.top, 8, 11, c.scale),
                  shadow);

        // Glyph and shadow together stand in the middle of the tile.
        const Box both = bounding_box(picture, {colour(design.foreground), colour(design.shadow)});
        EXPECT_LE(std::abs(both.left - (c.size - 1 - both.right)), 1);
        EXPECT_LE(std::abs(both.top - (c.size - 1 - both.bottom)), 1);
    }
}

TEST(Icon, IsAFramedTileWithRoundedCornersInPaletteColours) {
    const IconDesign& design = icon_design;
    const std::set<uint32_t> allowed = {0u, colour(design.foreground), colour(design.shadow),
                                        colour(design.tile), colour(design.frame)};
    for (const int32_t size : installed_icon_sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const IconPicture picture = draw_icon(size);
        std::set<uint32_t> used;
        for (const uint32_t pixel : picture.pixels) {
            EXPECT_TRUE(allowed.count(pixel) != 0) << std::hex << pixel;
            used.insert(pixel);
        }
        EXPECT_EQ(used, allowed) << "every part of the design shows";

        // Transparent corners, the frame at the middle of each edge and the tile inside it.
        const int32_t last = size - 1, middle = size / 2;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_EQ(at(picture, x, y), 0u) << "corner " << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{0, middle}, {last, middle}, {middle, 0}, {middle, last}}) {
            EXPECT_EQ(at(picture, x, y), colour(design.frame)) << "edge " << x << "," << y;
        }
        EXPECT_EQ(at(picture, size / 8, middle), colour(design.tile));

        // The outline is the same seen from every side.
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                const bool inside = at(picture, x, y) != 0;
                ASSERT_EQ(inside, at(picture, last - x, y) != 0) << x << "," << y;
                ASSERT_EQ(inside, at(picture, x, last - y) != 0) << x << "," << y;
                ASSERT_EQ(inside, at(picture, y, x) != 0) << x << "," << y;
            }
        }
    }
}

// --- The committed PNG files ----------------------------------------------------------------
//
// make_icons writes 8-bit RGBA PNG files without row filters in stored deflate blocks; this
// reader takes exactly that and checks every checksum, so a file from another encoder fails
// with a message saying so rather than decoding to something else.

using Bytes = std::vector<uint8_t>;

uint32_t big_endian(const Bytes& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

struct DecodedPng {
    std::string error;  // empty when decoded
    IconPicture picture;
};

DecodedPng decode_png(const Bytes& file) {
    DecodedPng result;
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) {
        return {"no PNG signature", {}};
    }
    uint32_t width = 0, height = 0;
    Bytes compressed;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (at + 12 > file.size()) return {"a chunk runs past the end", {}};
        const uint32_t length = big_endian(file, at);
        if (at + 12 + length > file.size()) return {"a chunk runs past the end", {}};
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        if (crc32(&file[at + 4], length + 4) != big_endian(file, at + 8 + length)) {
            return {"bad CRC in " + type, {}};
        }
        const auto data = file.begin() + static_cast<ptrdiff_t>(at + 8);
        if (type == "IHDR") {
            const Bytes header(data, data + length);
            width = big_endian(header, 0);
            height = big_endian(header, 4);
            if (!std::equal(header.begin() + 8, header.end(), Bytes{8, 6, 0, 0, 0}.begin())) {
                return {"not 8-bit RGBA without interlace", {}};
            }
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (compressed.size() < 6 || compressed[0] != 0x78 || (compressed[0] * 256 + compressed[1]) % 31 != 0) {
        return {"no zlib header", {}};
    }
    Bytes raw;
    size_t at = 2;
    for (bool final_block = false; !final_block;) {
        if (at + 5 > compressed.size()) return {"deflate data runs past the end", {}};
        if ((compressed[at] & 0x06) != 0) return {"compressed deflate blocks (not make_icons')", {}};
        final_block = (compressed[at] & 1) != 0;
        const uint32_t length = compressed[at + 1] | (compressed[at + 2] << 8);
        const uint32_t inverse = compressed[at + 3] | (compressed[at + 4] << 8);
        if ((length ^ 0xFFFFu) != inverse) return {"bad stored block length", {}};
        if (at + 5 + length > compressed.size()) return {"a stored block runs past the end", {}};
        raw.insert(raw.end(), compressed.begin() + static_cast<ptrdiff_t>(at + 5),
                   compressed.begin() + static_cast<ptrdiff_t>(at + 5 + length));
        at += 5 + length;
    }
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    if (at + 4 > compressed.size() || big_endian(compressed, at) != ((b << 16) | a)) {
        return {"bad Adler-32", {}};
    }
    if (width != height || raw.size() != static_cast<size_t>(height) * (width * 4 + 1)) {
        return {"the rows do not fill a square RGBA picture", {}};
    }
    result.picture.size = static_cast<int32_t>(width);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * (width * 4 + 1);
        if (raw[row] != 0) return {"a row filter (not make_icons')", {}};
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &raw[row + 1 + x * 4];
            result.picture.pixels.push_back((uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) |
                                            (uint32_t{p[1]} << 8) | p[2]);
        }
    }
    return result;
}

// The checkout this file was compiled from (the build gives the compiler absolute paths).
std::filesystem::path source_root() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

TEST(IconFiles, CommittedPngFilesShowWhatDrawIconDraws) {
    for (const int32_t size : installed_icon_sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path path =
            source_root() / "packaging/icons/hicolor" / name / "apps/tarrowgate.png";
        SCOPED_TRACE(path.string());
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "missing; cmake --build build --target icons writes it";
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const DecodedPng decoded = decode_png(file);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.picture.size, size);
        EXPECT_TRUE(decoded.picture.pixels == draw_icon(size).pixels)
            << "out of date; cmake --build build --target icons writes it afresh";
    }
}

}  // namespace
