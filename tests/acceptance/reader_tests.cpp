// The screen reader and the window driver, tested against the stand-in window, whose page is
// known cell by cell.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/acceptance/stand_in/stand_in_page.h"
#include "tests/acceptance/window_driver.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace acceptance {
namespace {

LaunchOptions stand_in(std::vector<std::string> arguments = {}) {
    LaunchOptions options;
    options.program = STAND_IN_EXECUTABLE;
    options.arguments = std::move(arguments);
    return options;
}

// The codes the reader decodes as a blank cell with no foreground, as the checks below expect.
bool is_blank_glyph(int code) { return code == 0 || code == 32 || code == 255; }

TEST(StandInWindow, ReaderDecodesEveryCodeAndColourPair) {
    WindowSession session;
    ASSERT_TRUE(session.start(stand_in()));
    Screen screen;
    ASSERT_TRUE(session.wait_for_text("STAND-IN WINDOW", &screen));

    // Codes 0-255 in yellow (14) on blue (1): a foreground that cannot be a background, so each
    // cell has one reading, except the blank glyphs and the full block, which are one colour.
    for (int code = 0; code < 256; ++code) {
        // 32 codes to a row: code 65 sits on stand_in_code_row + 2, column 2.
        const DecodedCell& cell = screen.at(stand_in_code_row + code / 32, 1 + code % 32);
        SCOPED_TRACE("code " + std::to_string(code));
        if (is_blank_glyph(code)) {
            EXPECT_EQ(cell.character, 32);
            // A blank glyph has no lit pixel, so its foreground cannot be read.
            EXPECT_EQ(cell.foreground, unknown_colour);
            EXPECT_EQ(cell.background, 1);
        } else if (code == 219) {
            EXPECT_EQ(cell.character, 219);
            EXPECT_EQ(cell.foreground, 14);
            EXPECT_EQ(cell.background, unknown_colour);
        } else {
            EXPECT_EQ(cell.character, code);
            EXPECT_EQ(cell.foreground, 14);
            EXPECT_EQ(cell.background, 1);
        }
    }

    // "A" in every foreground on every background; equal colours leave a blank cell.
    for (int combination = 0; combination < 128; ++combination) {
        // Combination 70 is foreground 6 on background 4, at stand_in_colour_row + 1, column 7;
        // 128 combinations cover backgrounds 0-7 only.
        const int foreground = combination % 16;
        const int background = combination / 16;
        const DecodedCell& cell =
            screen.at(stand_in_colour_row + combination / 64, 1 + combination % 64);
        SCOPED_TRACE("foreground " + std::to_string(foreground) + " on background " +
                     std::to_string(background));
        EXPECT_EQ(cell.background, background);
        // With equal colours the glyph cannot be told from a blank, so only the background is
        // expected.
        if (foreground == background) {
            EXPECT_EQ(cell.character, 32);
        } else {
            EXPECT_EQ(cell.character, 'A');
            EXPECT_EQ(cell.foreground, foreground);
        }
    }

    // Glyphs that are each other's inverse: the lower code wins.
    struct Expected {
        int character, foreground, background;
    };
    // Columns 1-6 of the inverse row; the first two columns decode alike, since a glyph read
    // against its inverse with swapped colours is reported as the lower code.
    const Expected inverse[] = {{220, 2, 1}, {220, 2, 1}, {7, 4, 3},
                                {221, 6, 5}, {32, unknown_colour, 7}, {32, unknown_colour, 1}};
    for (size_t i = 0; i < std::size(inverse); ++i) {
        const DecodedCell& cell = screen.at(stand_in_inverse_row, 1 + static_cast<int>(i));
        SCOPED_TRACE("inverse row, column " + std::to_string(i + 1));
        EXPECT_EQ(cell.character, inverse[i].character);
        EXPECT_EQ(cell.foreground, inverse[i].foreground);
        EXPECT_EQ(cell.background, inverse[i].background);
    }
    EXPECT_EQ(screen.row_trimmed(1), "STAND-IN WINDOW");
    // The title row is drawn in colour 15, apart from the yellow-on-blue cells below.
    EXPECT_EQ(screen.at(1, 1).foreground, 15);
}

TEST(StandInWindow, ReaderRejectsAPixelOfNoTextColour) {
    WindowSession session;
    ASSERT_TRUE(session.start(stand_in({"--broken-cell"})));
    Screen screen;
    const ::testing::AssertionResult found =
        session.wait_for_text("STAND-IN WINDOW", &screen, std::chrono::milliseconds(3000));
    ASSERT_FALSE(found);
    EXPECT_NE(std::string(found.message()).find("row 5, column 40"), std::string::npos)
        << found.message();
}

TEST(StandInWindow, SessionFindsTheWindowByTitleAndClass) {
    WindowSession session;
    ASSERT_TRUE(session.start(stand_in()));
    Display* display = session.x_display();
    const Window window = session.window_id();
    // The third field of WindowMatch asks for a shown window, as the unmapped case below proves;
    // "Untitle" shows that a title is matched whole, not as a prefix.
    const struct {
        x_session::WindowMatch match;
        Window found;
    } cases[] = {
        {{"Untitled", "", false}, window},
        {{"", "StandIn", false}, window},
        {{"Untitled", "StandIn", true}, window},
        {{"Untitled", "Other", false}, 0},
        {{"Other", "StandIn", false}, 0},
        {{"Untitle", "", false}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x_session::find_window(display, c.match), c.found)
            << "title \"" << c.match.name << "\", class \"" << c.match.class_name << "\"";
    }
    // Taken off the screen, the window is still found by its title, but not as one shown.
    XUnmapWindow(display, window);
    // XSync makes the unmap reach the server before the search runs.
    XSync(display, False);
    EXPECT_EQ(x_session::find_window(display, {"Untitled", "", false}), window);
    EXPECT_EQ(x_session::find_window(display, {"Untitled", "", true}), 0u);
}

TEST(StandInWindow, DriverTypesKeysAndClosesLikeAWindowManager) {
    WindowSession session;
    ASSERT_TRUE(session.start(stand_in()));
    ASSERT_TRUE(session.wait_for_text("NO KEY YET"));

    session.type_text("Look, 42 ?x\b");
    ASSERT_TRUE(session.wait_for(
        "the typed text on row 24",
        [](const Screen& screen) { return screen.row_trimmed(stand_in_typed_row) == "Look, 42 ?"; }));

    const struct {
        unsigned long keysym;
        unsigned modifiers;
        const char* shown;
    } keys[] = {{XK_Pause, no_modifier, "Pause"},
                {XK_Pause, control, "Break"},
                {XK_Return, alt, "Alt+Return"},
                {XK_Left, no_modifier, "Left"},
                {XK_a, shift, "A"}};
    for (const auto& key : keys) {
        session.press_key(key.keysym, key.modifiers);
        ASSERT_TRUE(session.wait_for(std::string("key name ") + key.shown, [&](const Screen& screen) {
            return screen.row_trimmed(stand_in_key_row) == key.shown;
        }));
    }

    session.resize_window(800, 600);
    ASSERT_TRUE(session.wait_for_geometry(800, 600, std::chrono::seconds(5)));
    ASSERT_TRUE(session.wait_for_geometry(640, 400, std::chrono::seconds(5)));

    session.close_window();
    int status = -1;
    ASSERT_TRUE(session.wait_for_exit(status, std::chrono::seconds(5)));
    EXPECT_EQ(status, 3);
}

}  // namespace
}  // namespace acceptance
