/*
 * Writes strings into the text cells of the write target, acting on control codes, breaking lines
 * at the right edge and scrolling only the view's rows. print_string holds a break pending when a
 * row is filled by the last character and nothing follows, so the next print either breaks first
 * (if it has text) or folds the held break into its own line end. make_fit breaks the line ahead
 * of text that would not fit. cursor.cpp's locate and queries read and clear the same wrap state.
 */
#include "runtime/text/print.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/text/cursor.h"
#include "runtime/text/private/print_internal.h"
#include "runtime/text/screen.h"

namespace {

// Control codes print_string acts on instead of writing; every other byte, including unlisted
// codes below 32, is written as a character.
constexpr uint8_t code_bell = 7;
constexpr uint8_t code_tab = 9;
constexpr uint8_t code_line_feed = 10;
constexpr uint8_t code_home = 11;
constexpr uint8_t code_form_feed = 12;
constexpr uint8_t code_carriage_return = 13;
constexpr uint8_t code_cursor_right = 28;
constexpr uint8_t code_cursor_left = 29;
constexpr uint8_t code_cursor_up = 30;
constexpr uint8_t code_cursor_down = 31;

// The bell is a 250 ms pause of the program thread.
constexpr int32_t bell_ms = 250;
constexpr int32_t tab_width = 8;

// The text image output goes to, or nullptr when there is none to write on.
Image* output_image() {
    // A graphics write target gets no text output.
    Image* image = write_target_image();
    return image != nullptr && image->is_text ? image : nullptr;
}

// The ordinary character path: writes `code`, advances, and at the right edge either breaks the
// line (more output follows in this call) or holds the break pending.
void write_character(Image& image, uint8_t code, bool more_follows, bool& just_wrapped) {
    // The character goes at the current place before the column advances; on an 80-column row,
    // column 80 becomes 81, which triggers the edge handling.
    put_character(image, code);
    image.column = static_cast<int16_t>(image.column + 1);
    if (image.column <= image.width) return;
    // just_wrapped tells print_string that this character already broke the line, so a finishing
    // line break is not added twice.
    if (more_follows) {
        new_line(image);
        just_wrapped = true;
    } else {
        // The cursor stays on the last column with the break held for the next print.
        image.column = static_cast<int16_t>(image.width);
        image.wrap_state = WrapState::pending;
    }
}

void cursor_right(Image& image) {
    // At the last column of the view's last row nothing moves; elsewhere moving past the width
    // goes to column 1 of the next row.
    if (image.row < image.view_bottom || image.column < image.width) {
        image.column = static_cast<int16_t>(image.column + 1);
        if (image.column > image.width) {
            image.row = static_cast<int16_t>(image.row + 1);
            image.column = 1;
        }
    }
}

void cursor_left(Image& image) {
    // Stopping at or above view_top (not only on it) keeps the cursor on the page whatever the
    // view.
    if (image.column == 1 && (image.row <= image.view_top || image.row > image.view_bottom)) {
        return;
    }
    image.column = static_cast<int16_t>(image.column - 1);
    // Moving left from column 1 goes to the last column of the row above.
    if (image.column == 0) {
        image.row = static_cast<int16_t>(image.row - 1);
        image.column = static_cast<int16_t>(image.width);
    }
}

}  // namespace

// Writes count cells of a space in the given attribute, starting at first.
void fill_blank(TextCell* first, int32_t count, uint8_t attribute) {
    std::fill(first, first + count, TextCell{0x20, attribute});
}

void put_character(Image& image, uint8_t code) {
    // Cells are row-major and 1-based: row 3, column 5 on width 80 is cell 2 * 80 + 4 = 164.
    image.cells[(image.row - 1) * image.width + (image.column - 1)] =
        TextCell{code, text_attribute(image.foreground, image.background)};
}

void new_line(Image& image) {
    image.row = static_cast<int16_t>(image.row + 1);
    image.column = 1;
    // Inside the view the line break is only the cursor move.
    if (image.row <= image.view_bottom) return;

    // One block move of the view's rows and one row fill; rows outside the view stay.
    const int32_t width = image.width;
    // For view 1-24 on width 80, 23 * 80 cells move up one row and row 24 is blanked; a cursor on
    // the row below the view also ends on the view's bottom row this way.
    TextCell* view_first = image.cells + (image.view_top - 1) * width;
    const int32_t moved_cells = (image.view_bottom - image.view_top) * width;
    std::memmove(static_cast<void*>(view_first), view_first + width,
                 static_cast<size_t>(moved_cells) * sizeof(TextCell));
    fill_blank(image.cells + (image.view_bottom - 1) * width, width,
               text_attribute(image.foreground, image.background));
    image.row = image.view_bottom;
}

void print_string(const RtString* text, int32_t finish_line) {
    if (error_pending()) return;
    Image* target = output_image();
    if (target == nullptr) return;
    Image& image = *target;
    const int32_t length = text != nullptr ? text->length : 0;
    const bool finish = finish_line != 0;

    // A held break is carried out before new text; with no text but a line end it is dropped, and
    // the line end below supplies the single break.
    if (image.wrap_state != WrapState::none && length > 0) {
        image.wrap_state = WrapState::none;
        new_line(image);
    } else if (image.wrap_state != WrapState::none && finish) {
        image.wrap_state = WrapState::none;
    }

    bool just_wrapped = false;
    for (int32_t index = 0; index < length; ++index) {
        // Reset per character so that only the last character decides whether the line end is
        // still needed.
        just_wrapped = false;
        const auto code = static_cast<uint8_t>(text->data[index]);
        // When the call finishes the line, even the last character counts as followed, so a full
        // row breaks at once.
        const bool more_follows = finish || index + 1 < length;
        switch (code) {
            case code_bell:
                platform::sleep_ms(bell_ms);
                break;
            case code_tab:
                // Spaces until one has been written in a column that is a multiple of 8.
                for (;;) {
                    // The check comes before each space, so from column 5 spaces go to 5, 6, 7 and
                    // 8, and from column 8 a single space is written. A wrap inside a tab always
                    // breaks the line and the spaces continue on the next row.
                    const bool last_space = image.column % tab_width == 0;
                    just_wrapped = false;
                    write_character(image, 0x20, more_follows || !last_space, just_wrapped);
                    if (last_space) break;
                }
                break;
            case code_line_feed:
            case code_carriage_return:
                new_line(image);
                break;
            case code_home:
                image.column = 1;
                image.row = image.view_top;
                break;
            case code_form_feed:
                // Clears through the write target with nothing given: view rows and last row
                // blanked, cursor at the view's top.
                clear_screen(0, 0, 0);
                break;
            case code_cursor_right:
                cursor_right(image);
                break;
            case code_cursor_left:
                cursor_left(image);
                break;
            case code_cursor_up:
                // Up and down move only within the view; a cursor outside it stays put.
                if (image.view_top < image.row && image.row <= image.view_bottom) {
                    image.row = static_cast<int16_t>(image.row - 1);
                }
                break;
            case code_cursor_down:
                if (image.view_top <= image.row && image.row < image.view_bottom) {
                    image.row = static_cast<int16_t>(image.row + 1);
                }
                break;
            default:
                write_character(image, code, more_follows, just_wrapped);
                break;
        }
    }
    // A text that filled the row up to the last column has already broken the line.
    if (finish && !just_wrapped) new_line(image);
}

// Breaks the line when the text would run past the right edge from the current column: at column
// 75 on width 80, 8 characters need 75 + 8 - 1 = 82 > 80, so the line breaks. Nothing happens at
// column 1 or with a break held.
void make_fit(const RtString* text) {
    Image* target = output_image();
    if (target == nullptr || text == nullptr) return;
    const Image& image = *target;
    if (image.wrap_state != WrapState::none || image.column == 1) return;
    // The sum is taken in 64 bits so a very long length cannot overflow.
    if (static_cast<int64_t>(image.column) + text->length - 1 > image.width) {
        new_line(*target);
    }
}
