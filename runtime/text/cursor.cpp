/*
 * Implements the cursor, colour, clear and view statements on the current write target, plus the
 * cursor and width queries. Each entry returns at once while an error is pending and raises
 * illegal function call on a bad argument, checking arguments before it changes the image. locate
 * can switch the screen once to 80x50 rows, using the permission that screen.cpp grants after the
 * first plain text setup and that any other screen change withdraws. Cursor visibility and shape
 * set on a screen page spread to every created page.
 */
#include "runtime/text/cursor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/text/private/print_internal.h"
#include "runtime/text/private/screen_internal.h"
#include "runtime/text/screen.h"

namespace {

// fifty_rows is the highest row locate accepts when it switches shape; cursor_line_max is the
// highest cursor start or stop line.
constexpr int32_t fifty_rows = 50;
constexpr int32_t cursor_line_max = 31;
// The 80x25 cells of page 0 at the start of the text video area.
constexpr size_t page_0_text_bytes = 80 * 25 * 2;

// Inclusive range test: outside(81, 1, 80) is true, outside(80, 1, 80) is false.
bool outside(int32_t value, int32_t low, int32_t high) {
    return value < low || value > high;
}

// The width statement's 80x50 switch, keeping page 0's first 25 rows and the colours.
void switch_to_fifty_rows() {
    // The recreation below blanks the whole text video area, so page 0's first 4000 bytes are
    // saved first.
    std::array<uint8_t, page_0_text_bytes> saved_text;
    uint8_t* video_area = low_memory() + text_video_offset;
    std::memcpy(saved_text.data(), video_area, saved_text.size());
    // The colours are copied out now because the recreation releases this record.
    const Image& before = *write_target_image();
    const uint32_t foreground = before.foreground;
    const uint32_t background = before.background;

    // The pending shape makes set_screen_mode recreate the screen even in the same mode, and
    // choose 80x50 with the 8x8 font.
    set_pending_text_shape(80, fifty_rows, font_8x8);
    set_screen_mode(text_mode, 0, 0, 0, 0, 1);
    // On failure neither the saved text nor the colours are put back.
    if (error_pending()) return;

    // The new page 0 also starts at the video area, so the 25 saved rows become its first 25 of
    // 50.
    std::memcpy(video_area, saved_text.data(), saved_text.size());
    // Fetched again: the recreation made a new page 0 the write target.
    Image& after = *write_target_image();
    after.foreground = foreground;
    after.background = background;
}

// Applies `apply` to every created page of the screen.
template <typename Apply>
void for_every_page(Apply apply) {
    const PageList& pages = screen_state().pages;
    for (int32_t page = 0; page < pages.count; ++page) {
        // A zero entry is a page not created yet and is skipped.
        if (pages.slots[page] != 0) apply(*image_record(pages.slots[page]));
    }
}

}  // namespace

// Only the arguments whose bits are set in given_mask are checked or applied.
void locate(int32_t row, int32_t column, int32_t cursor_shown, int32_t cursor_start,
            int32_t cursor_stop, uint32_t given_mask) {
    if (error_pending()) return;
    Image* image = write_target_image();
    if (image == nullptr) return;
    const bool row_given = (given_mask & locate_row_given) != 0;
    const bool column_given = (given_mask & locate_column_given) != 0;
    const bool shown_given = (given_mask & locate_cursor_shown_given) != 0;
    const bool start_given = (given_mask & locate_cursor_start_given) != 0;
    const bool stop_given = (given_mask & locate_cursor_stop_given) != 0;

    if (row_given) {
        if (row < image->view_top) {
            raise_error(error_illegal_function_call);
            return;
        }
        // A row past the view is allowed without switching only when it is the image's last row,
        // e.g. row 25 on a 25-row page whose view is rows 1-24.
        if (row > image->view_bottom && row != image->height) {
            if (!fifty_row_permission()) {
                raise_error(error_illegal_function_call);
                return;
            }
            // The permission is withdrawn before the remaining checks, so even a rejected attempt
            // uses it up.
            withdraw_fifty_row_permission();
            // After the switch rows up to 50 are accepted: row 40 passes, row 51 raises the error.
            if (row > fifty_rows || (column_given && outside(column, 1, image->width))) {
                raise_error(error_illegal_function_call);
                return;
            }
            switch_to_fifty_rows();
            if (error_pending()) return;
            // The switch replaced the write target record, so the old pointer must not be used.
            image = write_target_image();
        }
    }
    // Every remaining check comes before any change.
    if ((column_given && outside(column, 1, image->width)) ||
        (shown_given && cursor_shown != 0 && cursor_shown != 1) ||
        (start_given && outside(cursor_start, 0, cursor_line_max)) ||
        (stop_given && outside(cursor_stop, 0, cursor_line_max))) {
        raise_error(error_illegal_function_call);
        return;
    }

    // Setting the row or the column drops any held line break.
    if (row_given) {
        image->row = static_cast<int16_t>(row);
        image->wrap_state = WrapState::none;
    }
    if (column_given) {
        image->column = static_cast<int16_t>(column);
        image->wrap_state = WrapState::none;
    }
    // A locate that moves nothing turns a held break into pending_shown_below; print_string treats
    // every state but none alike and breaks the line before the next text.
    if (!row_given && !column_given && image->wrap_state != WrapState::none) {
        image->wrap_state = WrapState::pending_shown_below;
    }

    const bool on_page = (image->flags & image_is_page) != 0;
    if (shown_given) {
        image->cursor_visible = cursor_shown != 0 ? 1 : 0;
        // On a screen page the visibility is copied to every page, so it does not change when
        // another page is shown.
        if (on_page) {
            const uint8_t visible = image->cursor_visible;
            for_every_page([visible](Image& page) { page.cursor_visible = visible; });
        }
    }
    if (start_given) image->cursor_start = static_cast<uint8_t>(cursor_start);
    if (stop_given) image->cursor_stop = static_cast<uint8_t>(cursor_stop);
    // Start and stop are spread as a pair from this image, so giving only one still copies the
    // other's current value.
    if ((start_given || stop_given) && on_page) {
        const uint8_t start = image->cursor_start;
        const uint8_t stop = image->cursor_stop;
        for_every_page([start, stop](Image& page) {
            page.cursor_start = start;
            page.cursor_stop = stop;
        });
    }
}

// Foreground may be 0-31 and background 0-15; only given colours change.
void set_color(int32_t foreground, int32_t background, int32_t /*border*/,
               uint32_t given_mask) {
    if (error_pending()) return;
    Image* image = write_target_image();
    if (image == nullptr) return;
    const bool foreground_given = (given_mask & color_foreground_given) != 0;
    const bool background_given = (given_mask & color_background_given) != 0;
    // Compared unsigned, so negative values are rejected too.
    if ((foreground_given && static_cast<uint32_t>(foreground) > 31) ||
        (background_given && static_cast<uint32_t>(background) > 15)) {
        raise_error(error_illegal_function_call);
        return;
    }
    if (foreground_given) image->foreground = static_cast<uint32_t>(foreground);
    // Only the low three bits are kept: background 9 is stored as 1.
    if (background_given) image->background = static_cast<uint32_t>(background) & 7;
}

// Acts only on a text write target; without one it returns quietly. The fill colour is checked
// against the image's colour mask, 0xFFFF for 16-bit text cells.
void clear_screen(int32_t method, int32_t fill_colour, uint32_t given_mask) {
    if (error_pending()) return;
    Image* target = write_target_image();
    if (target == nullptr || !target->is_text) return;
    Image& image = *target;
    const bool method_given = (given_mask & clear_method_given) != 0;
    const bool fill_given = (given_mask & clear_fill_given) != 0;
    if (fill_given && static_cast<uint32_t>(fill_colour) > image.colour_mask) {
        raise_error(error_illegal_function_call);
        return;
    }
    if (method_given && outside(method, 0, 2)) {
        raise_error(error_illegal_function_call);
        return;
    }
    // Without a fill colour the rows take the image's background.
    const uint32_t fill = fill_given ? static_cast<uint32_t>(fill_colour) : image.background;

    // Every accepted method homes the cursor to the view's top row and resets the turtle, whether
    // or not rows are blanked.
    image.row = image.view_top;
    image.column = 1;
    image.graphics.turtle_angle = 0.0;
    image.graphics.turtle_scale = 1.0;

    const uint8_t attribute = text_attribute(image.foreground, fill);
    const int32_t width = image.width;
    // Rows are 1-based and inclusive: width 80, rows 2-24 start at cell 80 and cover 23 * 80 =
    // 1840 cells.
    auto blank_rows = [&](int32_t first_row, int32_t last_row) {
        fill_blank(image.cells + (first_row - 1) * width, (last_row - first_row + 1) * width,
                   attribute);
    };
    // With no method the view rows and the last row are blanked, e.g. rows 1-24 and 25; method 1
    // blanks no rows.
    if (!method_given) {
        blank_rows(image.view_top, image.view_bottom);
        blank_rows(image.height, image.height);
    } else if (method == 0) {
        blank_rows(1, image.height);
    } else if (method == 2) {
        blank_rows(image.view_top, image.view_bottom);
    }
}

// With rows_given 0 the view becomes the whole page (1 to height), including the last row that a
// fresh page leaves outside it.
void set_view_rows(int32_t top, int32_t bottom, int32_t rows_given) {
    if (error_pending()) return;
    Image* image = write_target_image();
    if (image == nullptr) return;
    const int32_t rows = image->height;
    if (rows_given != 0) {
        // On a 25-row page, 3 to 20 is accepted; 0 to 10, 10 to 5 or 1 to 26 raise the error.
        if (top <= 0 || top > rows || bottom < top || bottom > rows) {
            raise_error(error_illegal_function_call);
            return;
        }
        image->view_top = static_cast<int16_t>(top);
        image->view_bottom = static_cast<int16_t>(bottom);
    } else {
        image->view_top = 1;
        image->view_bottom = static_cast<int16_t>(rows);
    }
    // Any change of view homes the cursor to the view's top row, column 1, and drops a held break.
    image->row = image->view_top;
    image->column = 1;
    image->wrap_state = WrapState::none;
}

// Without a write target the answer is 1.
int32_t cursor_row() {
    const Image* image = write_target_image();
    if (image == nullptr) return 1;
    if (image->wrap_state == WrapState::none) return image->row;
    // With a break held the reported row is the one the next text goes to, kept inside the view:
    // row 10 reports 11, row 24 with view bottom 24 reports 24.
    return image->row < image->view_bottom ? image->row + 1 : image->view_bottom;
}

int32_t cursor_column() {
    const Image* image = write_target_image();
    if (image == nullptr) return 1;
    // A held break reports column 1, where the next text will start.
    return image->wrap_state != WrapState::none ? 1 : image->column;
}

// With given 0 the write target's width is returned; otherwise a handle must be valid and a page
// number is resolved, creating the page if missing. Failures return 0.
int32_t page_width(int32_t page, int32_t given) {
    if (error_pending()) return 0;
    if (given == 0) {
        const Image* image = write_target_image();
        return image != nullptr ? image->width : 0;
    }
    if (page < 0 && !valid_image_handle(page)) {
        raise_error(error_invalid_handle);
        return 0;
    }
    const Image* image = resolve_image(page);
    return image != nullptr ? image->width : 0;
}
