// The text of a frame: the cells, colours, blink phase and cursor a frame's picture was drawn
// from, and the one rule that says when a cell's picture differs between two frames. Pure: the
// builder redraws by the rule, and presenters learn from it what changed without comparing
// pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/display/render.h"
#include "runtime/text/screen.h"

// What a frame draws every cell with besides the cell's own character and attribute (the
// palette and the font aside, which decide whether two frames can be compared at all).
struct BlinkAndCursor {
    int32_t blink_phase = 0;
    int32_t cursor_column = -1;  // 0-based cell the cursor is drawn in; may lie off the page
    int32_t cursor_row = -1;
    bool cursor_visible = false;
    CursorLines cursor_lines{};
};

// The page as a frame shows it.
struct FrameText {
    std::unique_ptr<TextCell[]> cells;  // columns x rows, row by row
    int32_t columns = 0;                // 0: the frame has no text
    int32_t rows = 0;
    int32_t capacity = 0;                // cells allocated; only grows
    std::array<uint32_t, 16> palette{};  // the 16 text colours, 0xAARRGGBB
    BlinkAndCursor blink_and_cursor{};
    int32_t cell_height = 16;
};

// Copies `text` into `kept`, whose cell storage grows as needed: a presenter's record of a frame
// whose slot the builder will reuse.
void keep_frame_text(FrameText& kept, const FrameText& text);

// Whether the cell at (column, row) has other pixels drawn as `after` under `now` than drawn as
// `before` under `then`, with the same palette and font: its character or attribute differs,
// it blinks (attribute bit 7) and the phase differs, or the cursor is painted over it in one
// and not the other, or with other lines. The builder redraws by this rule and changed_cells
// measures by it.
bool cell_looks_different(TextCell before, const BlinkAndCursor& then, TextCell after,
                          const BlinkAndCursor& now, int32_t column, int32_t row);

enum class CellChange : int32_t {
    none = 0,   // every cell looks the same
    cells = 1,  // only cells inside the rectangle may look different
    whole = 2,  // the two cannot be compared (size, cell height, palette, a frame without text)
};
// A rectangle of cells, both ends included; for `whole` it spans the later frame's page, for
// `none` it is empty (last < first).
struct CellRectangle {
    CellChange change = CellChange::none;
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = -1;
    int32_t last_row = -1;
};

// The bounding rectangle of the cells whose pictures differ between two frames, from their
// texts alone.
CellRectangle changed_cells(const FrameText& before, const FrameText& after);
