/*
 * Turns a captured picture back into an 80x25 screen of character codes and colour indices, and
 * formats screens and pictures for failure messages. decode_picture checks the size, then
 * decode_cell reads each 8x16 cell: every pixel is matched to one of the 16 reference colours, the
 * pixels of the first colour seen form a bitmap, and that bitmap or its inverse is looked up in
 * glyph_index. reference_glyphs and reference_colours are built once from the runtime's own glyph
 * data and palette and shared by every decode. write_png assembles a PNG file by hand with zlib's
 * compress2 and crc32.
 */
#include "tests/support/glyph_reader.h"

#include <zlib.h>

#include <cstdio>
#include <map>
#include <optional>

#include "runtime/text/palette.h"
#include "runtime/display/private/glyph_data.h"

namespace glyph_reader {

namespace {

// Bitmap -> lowest character code with that bitmap.
using GlyphIndex = std::map<GlyphRows, uint8_t>;

// Built on first use and kept. emplace never replaces an existing key and codes go in rising
// order, so a bitmap drawn by several codes keeps the lowest of them.
const GlyphIndex& glyph_index() {
    static const GlyphIndex index = [] {
        GlyphIndex built;
        const GlyphTable& glyphs = reference_glyphs();
        for (int code = 0; code < 256; ++code) {
            built.emplace(glyphs[static_cast<size_t>(code)], static_cast<uint8_t>(code));
        }
        return built;
    }();
    return index;
}

// Linear search in which the first equal entry wins, so a repeated palette colour reports the
// lower index; a colour outside the palette gives nullopt.
std::optional<int> colour_index(uint32_t rgb) {
    const auto& colours = reference_colours();
    for (size_t i = 0; i < colours.size(); ++i) {
        if (colours[i] == rgb) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string hex_colour(uint32_t rgb) {
    char text[16];
    // Masking off the top byte keeps the text at six hexadecimal digits even if a pixel carries a
    // stray high byte.
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

std::string cell_name(int row, int column) {
    return "cell at row " + std::to_string(row) + ", column " + std::to_string(column);
}

// Decodes the cell whose top-left pixel is (x, y).
bool decode_cell(const Picture& picture, int row, int column, DecodedCell& cell,
                 std::string& error) {
    // Rows and columns are 1-based: row 2, column 3 starts at pixel (16, 16).
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    // colours[0] is the colour of the cell's top-left pixel, colours[1] the other colour if one
    // appears; rgb_of keeps their raw values for the fast comparison below.
    std::array<int, 2> colours{unknown_colour, unknown_colour};
    // A cell holds at most two colours: its pixels are matched against those first, so that a
    // whole picture is read in a few milliseconds (the probe reads the window in a tight loop).
    std::array<uint32_t, 2> rgb_of{};
    GlyphRows first_colour_mask{};  // pixels of colours[0]
    for (int y = 0; y < cell_height; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < cell_width; ++x) {
            const uint32_t rgb =
                picture.pixels[static_cast<size_t>((y0 + y) * picture.width + x0 + x)] & 0xFFFFFFu;
            std::optional<int> index;
            if (colours[0] != unknown_colour && rgb == rgb_of[0]) {
                index = colours[0];
            } else if (colours[1] != unknown_colour && rgb == rgb_of[1]) {
                index = colours[1];
            } else {
                index = colour_index(rgb);
            }
            if (!index) {
                error = cell_name(row, column) + ": pixel (" + std::to_string(x0 + x) + ", " +
                        std::to_string(y0 + y) + ") is " + hex_colour(rgb) +
                        ", which is none of the 16 text colours";
                return false;
            }
            if (colours[0] == unknown_colour) {
                colours[0] = *index;
                rgb_of[0] = rgb;
            }
            if (*index == colours[0]) {
                // Bit 7 is column 0, matching the glyph table's rows; x = 2 sets 0x20.
                bits = static_cast<uint8_t>(bits | (0x80u >> x));
            } else if (colours[1] == unknown_colour || colours[1] == *index) {
                colours[1] = *index;
                rgb_of[1] = rgb;
            } else {
                error = cell_name(row, column) + " holds three colours (" +
                        std::to_string(colours[0]) + ", " + std::to_string(colours[1]) + ", " +
                        std::to_string(*index) + "); a text cell has two";
                return false;
            }
        }
        first_colour_mask[static_cast<size_t>(y)] = bits;
    }

    // One-colour cell: indices 0-7 can be a background, so they read as a blank; 8-15 can only be
    // a foreground, so they read as the full block 219.
    if (colours[1] == unknown_colour) {
        if (colours[0] <= 7) {
            cell = DecodedCell{32, unknown_colour, colours[0]};
        } else {
            cell = DecodedCell{219, colours[0], unknown_colour};
        }
        return true;
    }

    GlyphRows second_colour_mask{};
    for (size_t y = 0; y < second_colour_mask.size(); ++y) {
        // Every pixel is one of the two colours, so the inverted bitmap is exactly the second
        // colour's pixels.
        second_colour_mask[y] = static_cast<uint8_t>(~first_colour_mask[y]);
    }
    std::optional<DecodedCell> best;
    // A reading counts only with a background of 7 or less and an exact bitmap match; of two valid
    // readings the lower character code is kept, so inverse glyph pairs always resolve the same
    // way.
    const auto consider = [&](const GlyphRows& lit, int foreground, int background) {
        if (background > 7) return;
        const auto found = glyph_index().find(lit);
        if (found == glyph_index().end()) return;
        if (!best || found->second < best->character) {
            best = DecodedCell{found->second, foreground, background};
        }
    };
    consider(first_colour_mask, colours[0], colours[1]);
    consider(second_colour_mask, colours[1], colours[0]);
    if (!best) {
        // The message shows the first colour's pixels as '#' and the rest as '.', eight characters
        // per row, rows separated by spaces.
        std::string rows;
        for (uint8_t bits : first_colour_mask) {
            rows += ' ';
            for (int x = 0; x < cell_width; ++x) rows += (bits & (0x80u >> x)) ? '#' : '.';
        }
        error = cell_name(row, column) + " (colours " + std::to_string(colours[0]) + " and " +
                std::to_string(colours[1]) + ") matches no glyph; its rows are" + rows;
        return false;
    }
    cell = *best;
    return true;
}

char shown_character(uint8_t code) {
    // Printable ASCII only; '\0' flags every other code, and each caller puts its own marker in
    // its place.
    return (code >= 32 && code <= 126) ? static_cast<char>(code) : '\0';
}

void append_shown(std::string& text, uint8_t code) {
    const char c = shown_character(code);
    if (c != '\0') {
        text += c;
    } else {
        // The middle dot is one column wide but two bytes in UTF-8, so the ruler of screen_text
        // still lines up in a terminal.
        text += "\u00B7";
    }
}

void put_u32(std::string& out, uint32_t value) {
    // Big-endian, as PNG stores its integers: 0x0102 becomes the bytes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A PNG chunk: the length of data alone, then the four type bytes and the data, then a CRC over
// type and data only.
void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put_u32(out, static_cast<uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

const GlyphTable& reference_glyphs() {
    static const GlyphTable table = [] {
        GlyphTable built{};
        for (size_t code = 0; code < built.size(); ++code) {
            for (size_t row = 0; row < cell_height; ++row) {
                // The source table is flat, 16 rows per code, so code 65's rows start at entry
                // 1040.
                built[code][row] = glyph_rows_8x16[code * cell_height + row];
            }
        }
        return built;
    }();
    return table;
}

const std::array<uint32_t, 16>& reference_colours() {
    static const std::array<uint32_t, 16> colours = [] {
        std::array<uint32_t, 16> built{};
        // Palette entries are masked to 0x00RRGGBB because decoded pixels are masked the same way
        // before comparison.
        for (size_t i = 0; i < built.size(); ++i) built[i] = default_palette()[i] & 0xFFFFFFu;
        return built;
    }();
    return colours;
}

bool decode_picture(const Picture& picture, Screen& screen, std::string& error) {
    // The pixel count is checked too, since decode_cell indexes pixels from width alone and would
    // read past a short vector.
    if (picture.width != frame_width || picture.height != frame_height ||
        picture.pixels.size() != static_cast<size_t>(frame_width * frame_height)) {
        error = "the picture is " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + ", not " + std::to_string(frame_width) + "x" +
                std::to_string(frame_height);
        return false;
    }
    // Decoding stops at the first failing cell; cells after it keep whatever screen held before.
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            DecodedCell& cell =
                screen.cells[static_cast<size_t>((row - 1) * screen_columns + (column - 1))];
            if (!decode_cell(picture, row, column, cell, error)) return false;
        }
    }
    return true;
}

std::string Screen::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column) {
        const char c = shown_character(at(row, column).character);
        // A non-printable code becomes one DEL byte, so character n of the text is always column n
        // and text_at can cut by position.
        text += c != '\0' ? c : '\x7F';
    }
    return text;
}

std::string Screen::row_trimmed(int row) const {
    std::string text = row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string Screen::text_at(int row, int column, int length) const {
    // column is 1-based; substr shortens length at the row's end and throws std::out_of_range if
    // column exceeds 81.
    return row_text(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(length));
}

std::string screen_text(const Screen& screen) {
    // Two ruler lines: the tens digit over every tenth column, then each column's units digit, so
    // column 80 reads 8 over 0.
    std::string text = "    ";
    for (int column = 1; column <= screen_columns; ++column) {
        text += column % 10 == 0 ? static_cast<char>('0' + (column / 10) % 10) : ' ';
    }
    text += "\n    ";
    for (int column = 1; column <= screen_columns; ++column) {
        text += static_cast<char>('0' + column % 10);
    }
    text += '\n';
    for (int row = 1; row <= screen_rows; ++row) {
        char number[16];  // room for any int, as the compiler counts
        // Width 2 right-aligns rows 1-9 so that the bars of all 25 rows line up under the ruler.
        std::snprintf(number, sizeof number, "%2d |", row);
        text += number;
        for (int column = 1; column <= screen_columns; ++column) {
            append_shown(text, screen.at(row, column).character);
        }
        text += "|\n";
    }
    return text;
}

std::string screen_colours(const Screen& screen) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        char number[16];  // room for any int, as the compiler counts
        std::snprintf(number, sizeof number, "%2d ", row);
        text += number;
        for (int column = 1; column <= screen_columns; ++column) {
            const DecodedCell& cell = screen.at(row, column);
            text += cell.foreground == unknown_colour ? '.' : digits[cell.foreground];
            text += cell.background == unknown_colour ? '.' : digits[cell.background];
        }
        text += '\n';
    }
    return text;
}

bool write_png(const Picture& picture, const std::string& path) {
    std::string raw;
    // Each scanline is one filter-type byte followed by three bytes per pixel.
    raw.reserve(static_cast<size_t>(picture.height) * (1 + 3 * static_cast<size_t>(picture.width)));
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.pixels[static_cast<size_t>(y * picture.width + x)];
            raw += static_cast<char>((rgb >> 16) & 0xFF);
            raw += static_cast<char>((rgb >> 8) & 0xFF);
            raw += static_cast<char>(rgb & 0xFF);
        }
    }
    // compressBound gives room for the worst case; compress2 writes the real length back into
    // packed_size, and the buffer is cut to it.
    uLongf packed_size = compressBound(raw.size());
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
        return false;
    }
    packed.resize(packed_size);

    std::string header;
    put_u32(header, static_cast<uint32_t>(picture.width));
    put_u32(header, static_cast<uint32_t>(picture.height));
    header += '\x08';  // 8 bits per channel
    header += '\x02';  // RGB
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

    // The fixed PNG signature, then IHDR, a single IDAT holding all compressed rows, and an empty
    // IEND.
    std::string file = "\x89PNG\r\n\x1A\n";
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", "");

    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose is checked as well, since buffered bytes may only reach the file when it is closed.
    return std::fclose(out) == 0 && written;
}

}  // namespace glyph_reader
