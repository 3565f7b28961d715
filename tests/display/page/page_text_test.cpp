// The page's text rows and canvas pixels. Expected characters are typed by hand from code page
// 437's published chart (the symbols its glyphs draw for codes 1-31 and 127).
#include <array>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "runtime/display/page/page_text.h"
#include "runtime/text/screen.h"

TEST(PageText, CodePage437AsUnicode) {
    const std::pair<uint8_t, char16_t> known[] = {
        {0, u' '},       {1, u'\u263A'},  {3, u'\u2665'},  {13, u'\u266A'}, {31, u'\u25BC'},
        {32, u' '},      {65, u'A'},      {126, u'~'},     {127, u'\u2302'}, {128, u'\u00C7'},
        {176, u'\u2591'}, {179, u'\u2502'}, {196, u'\u2500'}, {201, u'\u2554'}, {219, u'\u2588'},
        {225, u'\u00DF'}, {227, u'\u03C0'}, {254, u'\u25A0'}, {255, u'\u00A0'},
    };
    for (const auto& [code, expected] : known) {
        EXPECT_EQ(unicode_of_cp437(code), expected) << static_cast<int>(code);
    }
    for (int code = 32; code <= 126; ++code) {
        EXPECT_EQ(unicode_of_cp437(static_cast<uint8_t>(code)), static_cast<char16_t>(code));
    }
    // Every glyph has a character of its own; only the two blank glyphs 0 and 32 read the same.
    std::set<char16_t> seen;
    for (int code = 1; code <= 255; ++code) {
        EXPECT_TRUE(seen.insert(unicode_of_cp437(static_cast<uint8_t>(code))).second) << code;
    }
}

TEST(PageText, CellsAsText) {
    const std::array<TextCell, 4> cells{{{'L', 0x08}, {1, 0x07}, {219, 0x1F}, {0, 0x07}}};
    std::u16string text(cells.size(), u'?');
    text_of_cells(cells.data(), cells.size(), text.data());
    EXPECT_EQ(text, u"L\u263A\u2588 ");
}

TEST(PageText, FramePixelsInTheCanvasByteOrder) {
    // 0xAARRGGBB in, R G B A bytes out: read as a little-endian word 0xAABBGGRR, always opaque.
    const std::array<uint32_t, 3> frame{0xFF112233u, 0x00AABBCCu, 0xFF555555u};
    std::array<uint32_t, 3> canvas{};
    canvas_pixels_from_frame(frame.data(), frame.size(), canvas.data());
    EXPECT_EQ(canvas[0], 0xFF332211u);
    EXPECT_EQ(canvas[1], 0xFFCCBBAAu);
    EXPECT_EQ(canvas[2], 0xFF555555u);
}
