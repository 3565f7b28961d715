// What the browser suite holds the page to, taken from the desktop game: the runtime's 8x16
// glyphs and 16 text colours (to read the canvas back into cells), and the desktop window's own
// pictures of the briefing, the first turn and the help screen, played in a private Xvfb by the
// acceptance suite's driver. Written into WEB_REFERENCE_FOLDER as glyphs.json and PPM files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/acceptance/game_play.h"

namespace acceptance {
namespace {

std::string reference_path(const std::string& name) {
    return std::string(WEB_REFERENCE_FOLDER) + "/" + name;
}

::testing::AssertionResult write_ppm(const Picture& picture, const std::string& name) {
    std::ofstream out(reference_path(name), std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const uint32_t pixel : picture.pixels) {
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF),
                             static_cast<char>((pixel >> 8) & 0xFF), static_cast<char>(pixel & 0xFF)};
        out.write(rgb, 3);
    }
    if (!out) return ::testing::AssertionFailure() << "cannot write " << reference_path(name);
    return ::testing::AssertionSuccess();
}

// The window's picture once two captures in a row agree, so no frame caught mid-change is kept.
// The countdown of a turn screen changes between any two captures; `steady_rows` leaves it out.
::testing::AssertionResult steady_picture(GameSession& game, Picture& picture, int skipped_row) {
    Picture previous;
    if (auto r = game.capture_picture(previous); !r) return r;
    for (int attempt = 0; attempt < 20; ++attempt) {
        sleep_for(std::chrono::milliseconds(100));
        if (auto r = game.capture_picture(picture); !r) return r;
        bool same = true;
        for (size_t i = 0; i < picture.pixels.size() && same; ++i) {
            const int row = static_cast<int>(i / static_cast<size_t>(picture.width)) / cell_height + 1;
            same = row == skipped_row || picture.pixels[i] == previous.pixels[i];
        }
        if (same) return ::testing::AssertionSuccess();
        previous = picture;
    }
    return ::testing::AssertionFailure() << "the window's picture did not stand still";
}

TEST(WebReference, GlyphsAndColours) {
    std::ostringstream json;
    json << "{\"glyphs\": [";
    const GlyphTable& glyphs = reference_glyphs();
    for (size_t code = 0; code < glyphs.size(); ++code) {
        json << (code == 0 ? "" : ",") << "[";
        for (size_t row = 0; row < glyphs[code].size(); ++row) {
            json << (row == 0 ? "" : ",") << static_cast<int>(glyphs[code][row]);
        }
        json << "]";
    }
    json << "], \"colours\": [";
    const auto& colours = reference_colours();
    for (size_t i = 0; i < colours.size(); ++i) json << (i == 0 ? "" : ",") << colours[i];
    json << "]}\n";
    std::ofstream out(reference_path("glyphs.json"));
    out << json.str();
    ASSERT_TRUE(out.good());
}

TEST(WebReference, DesktopWindowPictures) {
    GameSession game;
    ASSERT_TRUE(game.start_game(game_launch("web_reference")));
    Picture picture;
    ASSERT_TRUE(steady_picture(game, picture, 0));
    ASSERT_TRUE(write_ppm(picture, "briefing.ppm"));

    ASSERT_TRUE(game.reach_first_turn());
    ASSERT_TRUE(steady_picture(game, picture, 2));
    ASSERT_TRUE(write_ppm(picture, "first_turn.ppm"));

    ASSERT_TRUE(game.enter_command(1, "HELP"));
    ASSERT_TRUE(game.wait_for_text("HERE ARE SOME BASIC COMMANDS"));
    ASSERT_TRUE(steady_picture(game, picture, 0));
    ASSERT_TRUE(write_ppm(picture, "help.ppm"));
}

}  // namespace
}  // namespace acceptance
