// What the text area's own modules (and the tests) need of the screen beyond the public
// operations: the image table and the screen bookkeeping, the slot and image primitives and the
// 50-row permission of locate.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "runtime/text/screen.h"

// The table of every Image. Records live in fixed chunks of image_table_step records that never
// move, so a record's address stays valid for the life of the process (the frame builder holds
// the visible page's record across table growth).
inline constexpr int32_t image_table_step = 4'096;
inline constexpr int32_t image_table_max_chunks = 1'024;

// Growth failures are critical errors (image_table_full for the records, released_slots_full
// for the released stack), so the arrays are grown by hand with allocations that report failure
// instead of throwing.
struct ImageTable {
    std::array<Image*, image_table_max_chunks> chunks{};  // chunk k holds slots k * step ...
    int32_t capacity = 0;                                 // slots in the allocated chunks
    int32_t handed_out = 0;                               // slots ever handed out
    int32_t* released = nullptr;                          // stack of released slot indices
    int32_t released_count = 0;
    int32_t released_capacity = 0;                        // grown in image_table_step steps
};

// The page list: slot index by page number, 0 = page not created yet.
struct PageList {
    int32_t* slots = nullptr;
    int32_t count = 0;  // entries in the list; page numbers below it have an entry
    int32_t capacity = 0;
};

// The screen bookkeeping.
struct ScreenState {
    PageList pages;  // one entry (0) after init_image_table
    int32_t write_target = 0;
    Image* write_record = nullptr;
    int32_t read_source = 0;
    Image* read_record = nullptr;
    // THREADING: written by the program thread (set_screen_mode); read by the frame builder on
    // the housekeeping or program thread. The record is written before the slot, and neither
    // changes while a re-creation could free the record's storage (the builder is paused then).
    std::atomic<int32_t> visible_page{0};
    std::atomic<Image*> visible_record{nullptr};
    int32_t active_page_number = 0;
};

const ScreenState& screen_state();
ScreenState& mutable_screen_state();
const ImageTable& image_table();

int32_t allocate_image_slot();
int32_t release_image_slot(int32_t slot);
int32_t init_image(TextCell* storage, int32_t width, int32_t height, int32_t mode);
int32_t create_image(int32_t width, int32_t height, int32_t mode);
// Frees the storage an image owns and releases its slot; 1 on success, 0 when not in use.
int32_t free_image(int32_t slot);

// The record a handle (< 0) or page number (>= 0) names; nullptr for an invalid handle (the
// caller raises its own error code). Pages are created when missing.
Image* resolve_image(int32_t page_or_handle);

// locate's one-time permission to switch to 50 rows.
bool fifty_row_permission();
void withdraw_fifty_row_permission();

// The width statement's part used here: leaves a text shape pending for the next re-creation
// and withdraws the 50-row permission.
void set_pending_text_shape(int32_t columns, int32_t rows, uint32_t font);
