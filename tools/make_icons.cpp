// Writes the program's icon (draw_icon, runtime/display/icon.h) as PNG files for the desktop's
// icon theme: FOLDER/<N>x<N>/apps/tarrowgate.png for every installed size.
//
//     make_icons FOLDER        (the committed files: make_icons packaging/icons/hicolor)
//
// The PNG files are written by hand, without an image library: 8-bit RGBA rows without filters,
// kept in stored (uncompressed) deflate blocks, so the tool needs nothing beyond the runtime.
// The same picture always gives the same bytes; tests/display/icon_test.cpp decodes the
// committed files and compares them with draw_icon.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/display/icon.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

// The CRC-32 of PNG chunks (ISO 3309), over the chunk's type and data.
uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) c = crc_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The checksum that ends a zlib stream, over the uncompressed bytes.
uint32_t adler32(const Bytes& data) {
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put_u32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    const size_t checked_from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32(out.data() + checked_from, out.size() - checked_from));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
Bytes stored_zlib(const Bytes& raw) {
    Bytes out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary; header check 31
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool final_block = at + length == raw.size();
        out.push_back(final_block ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at),
                   raw.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    put_u32(out, adler32(raw));
    return out;
}

Bytes encode_png(const IconPicture& picture) {
    const auto size = static_cast<uint32_t>(picture.size);
    Bytes raw;
    raw.reserve(static_cast<size_t>(size) * (size * 4 + 1));
    for (uint32_t y = 0; y < size; ++y) {
        raw.push_back(0);  // filter: none
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t argb = picture.pixels[static_cast<size_t>(y) * size + x];
            raw.push_back(static_cast<uint8_t>(argb >> 16));
            raw.push_back(static_cast<uint8_t>(argb >> 8));
            raw.push_back(static_cast<uint8_t>(argb));
            raw.push_back(static_cast<uint8_t>(argb >> 24));
        }
    }
    Bytes header;
    put_u32(header, size);
    put_u32(header, size);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filters, no interlace

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", stored_zlib(raw));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const int32_t size : installed_icon_sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path path = folder / name / "apps" / "tarrowgate.png";
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        const Bytes png = encode_png(draw_icon(size));
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
