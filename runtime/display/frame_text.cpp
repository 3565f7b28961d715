/*
 * Keeps a presenter's copy of a frame's text and compares two frames' texts cell by cell.
 * keep_frame_text copies into storage that only grows. changed_cells runs cell_looks_different
 * over every cell and returns the bounding rectangle of the cells that differ, or `whole` when the
 * two frames cannot be compared.
 */
#include "runtime/display/frame_text.h"

#include <algorithm>

void keep_frame_text(FrameText& kept, const FrameText& text) {
    const int32_t count = text.columns * text.rows;
    // A smaller page reuses the larger array, so capacity may exceed columns x rows.
    if (kept.capacity < count) {
        kept.cells = std::make_unique<TextCell[]>(static_cast<size_t>(count));
        kept.capacity = count;
    }
    // A frame without text copies no cells but still takes its size, palette, cursor and cell
    // height.
    if (count > 0) std::copy_n(text.cells.get(), count, kept.cells.get());
    kept.columns = text.columns;
    kept.rows = text.rows;
    kept.palette = text.palette;
    kept.blink_and_cursor = text.blink_and_cursor;
    kept.cell_height = text.cell_height;
}

bool cell_looks_different(TextCell before, const BlinkAndCursor& then, TextCell after,
                          const BlinkAndCursor& now, int32_t column, int32_t row) {
    if (before.character != after.character || before.attribute != after.attribute) return true;
    // Bit 7 marks a blinking cell, which differs only when the phase turned.
    if ((after.attribute & 0x80u) != 0 && then.blink_phase != now.blink_phase) return true;
    // The cursor counts only in a frame where it sits on this cell and cursor_painted says it is
    // drawn under that frame's state.
    const bool cursor_then = column == then.cursor_column && row == then.cursor_row &&
                             cursor_painted(then.cursor_visible, then.cursor_lines,
                                            then.blink_phase);
    const bool cursor_now = column == now.cursor_column && row == now.cursor_row &&
                            cursor_painted(now.cursor_visible, now.cursor_lines, now.blink_phase);
    if (cursor_then != cursor_now) return true;
    // A cursor painted in both frames still differs when its first or last line moved.
    return cursor_now && (then.cursor_lines.first_row != now.cursor_lines.first_row ||
                          then.cursor_lines.last_row != now.cursor_lines.last_row);
}

CellRectangle changed_cells(const FrameText& before, const FrameText& after) {
    CellRectangle changed;
    // A different size, cell height or palette, or a frame without text, means the whole page is
    // redrawn.
    const bool comparable = before.columns > 0 && after.columns > 0 &&
                            before.columns == after.columns && before.rows == after.rows &&
                            before.cell_height == after.cell_height &&
                            before.palette == after.palette;
    if (!comparable) {
        changed.change = CellChange::whole;
        changed.last_column = after.columns - 1;
        // When the later frame has no text, columns 0 gives last_column -1 and last_row is -1, so
        // the rectangle is empty.
        changed.last_row = after.columns > 0 ? after.rows - 1 : -1;
        return changed;
    }
    const BlinkAndCursor& then = before.blink_and_cursor;
    const BlinkAndCursor& now = after.blink_and_cursor;
    // The first corner starts past the page so that min finds the smallest changed cell. On an
    // 80x25 page, one change at (3,7) gives columns 3..3 and rows 7..7.
    changed.first_column = after.columns;
    changed.first_row = after.rows;
    for (int32_t row = 0; row < after.rows; ++row) {
        for (int32_t column = 0; column < after.columns; ++column) {
            const size_t index = static_cast<size_t>(row) * after.columns + column;
            if (!cell_looks_different(before.cells[index], then, after.cells[index], now, column,
                                      row)) {
                continue;
            }
            changed.first_column = std::min(changed.first_column, column);
            changed.last_column = std::max(changed.last_column, column);
            changed.first_row = std::min(changed.first_row, row);
            changed.last_row = std::max(changed.last_row, row);
        }
    }
    // last_row still -1 means no cell differed: the default `none` rectangle.
    if (changed.last_row < 0) return CellRectangle{};
    changed.change = CellChange::cells;
    return changed;
}
