/*
 * Keeps the image table, the page list and the screen state in one module object. Every image is a
 * slot from allocate_image_slot, filled by init_image (caller's storage) or create_image (owned
 * storage); a handle is the slot number negated and a page number maps to a slot through the page
 * list. set_screen_mode checks all its arguments first and, for a new mode or a pending shape,
 * pauses frame building, releases every page and rebuilds pages 0-7 of a text screen, the first
 * ones placed in the low-memory text video area, before setting the write, read and visible
 * targets. init_image_table must run before any other entry.
 */
#include "runtime/text/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/text/palette.h"
#include "runtime/core/low_memory.h"
#include "runtime/text/frame_hooks.h"
#include "runtime/text/private/screen_internal.h"

namespace {

// A text screen is always built with exactly this many pages.
constexpr int32_t text_video_pages_max = 8;
// Text pages copy only the first 16 default colours into their palette.
constexpr int32_t text_colours = 16;

// Text shapes a re-creation keeps from the previous screen (any other becomes 80x25).
struct TextShape {
    int32_t columns;
    int32_t rows;
    uint32_t font;
};
// A previous page 0 whose columns and rows match an entry keeps that shape, font included: 80x43
// stays 80x43 with font 8, while 80x25 is not listed and becomes the default 80x25 with font_8x16.
constexpr auto kept_text_shapes = std::to_array<TextShape>({
    {80, 50, 8},
    {40, 50, 9},
    {80, 43, 8},
    {40, 43, 9},
    {40, 25, 17},
});
constexpr TextShape default_text_shape{80, 25, font_8x16};

// Left by set_pending_text_shape and consumed by the next recreation, which uses it in preference
// to any kept shape.
struct PendingShape {
    bool pending = false;
    TextShape shape{};
};

struct ScreenModule {
    ImageTable table;
    ScreenState screen;
    PendingShape pending_shape;
    // Granted only when the very first screen comes from a plain text setup; any other
    // set_screen_mode call, set_pending_text_shape and locate's use withdraw it.
    bool fifty_row_permission = false;
};

ScreenModule module;

// The graphics mode numbers new_image accepts besides the text mode.
bool is_graphics_mode(int32_t mode) {
    return mode == 1 || mode == 2 || (mode >= 7 && mode <= 13) || mode == 256 || mode == 32;
}

// ---- growable arrays without exceptions ----------------------------------------------------

// Grows `array` from `count` used entries to `new_capacity`, the new entries zero. False when
// the storage could not be had (the array is then unchanged). calloc leaves the zero pages of a
// huge request untouched, so a far-off page number costs address space, not memory.
bool grow_int_array(int32_t*& array, int32_t count, int32_t& capacity, int32_t new_capacity) {
    // calloc zeroes the new entries; only the count used entries are copied across.
    auto* grown = static_cast<int32_t*>(std::calloc(static_cast<size_t>(new_capacity),
                                                    sizeof(int32_t)));
    if (grown == nullptr) return false;
    if (array != nullptr) std::copy(array, array + count, grown);
    std::free(array);
    array = grown;
    capacity = new_capacity;
    return true;
}

// Makes the page list at least `count` entries long. Entries at and beyond `count` are always
// 0 (see release_every_page), so the new entries need no fill.
bool grow_page_list(PageList& pages, int32_t count) {
    // The list never shrinks, and capacity grows to exactly count: page 100 makes a capacity of
    // 101.
    if (count <= pages.count) return true;
    if (count > pages.capacity &&
        !grow_int_array(pages.slots, pages.count, pages.capacity, count)) {
        return false;
    }
    pages.count = count;
    return true;
}

// ---- image storage -----------------------------------------------------------------------

void free_owned_storage(Image& image) {
    // Only storage the flags mark as owned is freed, so cells in the video area and palettes
    // borrowed from page 0 survive.
    if ((image.flags & image_owns_cells) != 0) delete[] image.cells;
    if ((image.flags & image_owns_palette) != 0) delete[] image.palette;
    image.cells = nullptr;
    image.palette = nullptr;
    image.flags &= ~(image_owns_cells | image_owns_palette);
}

void reset_page_settings(Image& image) {
    // Text pages get foreground 7, others 15; the view stops one row above the last, e.g. 24 on a
    // 25-row page, or 1 when the page has a single row.
    image.foreground = image.is_text ? 7 : 15;
    image.background = 0;
    image.draw_colour = image.foreground;
    image.view_top = 1;
    image.view_bottom = static_cast<int16_t>(std::max(1, image.height - 1));
}

// The write target and the read source always become the same slot here.
void set_write_and_read(int32_t slot) {
    ScreenState& screen = module.screen;
    screen.write_target = slot;
    screen.write_record = image_record(slot);
    screen.read_source = slot;
    screen.read_record = screen.write_record;
}

void set_visible(int32_t slot) {
    ScreenState& screen = module.screen;
    // The record is stored before the slot, the order the frame builder relies on.
    screen.visible_record.store(image_record(slot));
    screen.visible_page.store(slot);
}

// ---- screen re-creation --------------------------------------------------------------------

void release_every_page() {
    PageList& pages = module.screen.pages;
    for (int32_t page = 0; page < pages.count; ++page) {
        const int32_t slot = pages.slots[page];
        if (slot == 0) continue;
        // The pages made by a re-creation own their palettes too; freeing only the cells of
        // pages 1 and up would lose those palettes on every re-creation.
        free_owned_storage(*image_record(slot));
        release_image_slot(slot);
    }
    // Zeroing keeps the rule that entries beyond count are 0, which grow_page_list depends on.
    std::fill(pages.slots, pages.slots + pages.count, 0);
    pages.count = 0;
    // The list is left with a single zero entry.
    grow_page_list(pages, 1);
}

// The pending shape wins over the previous shape, which wins over the default.
TextShape choose_text_shape(const TextShape& previous) {
    if (module.pending_shape.pending) return module.pending_shape.shape;
    for (const TextShape& kept : kept_text_shapes) {
        if (kept.columns == previous.columns && kept.rows == previous.rows) return kept;
    }
    return default_text_shape;
}

int32_t text_page_stride(const TextShape& shape) {
    // 80x25 pages sit 4096 bytes apart (4000 used) and 40x25 pages 2048; other shapes are packed,
    // e.g. 80x50 at 8000.
    if (shape.columns == 80 && shape.rows == 25) return 4'096;
    if (shape.columns == 40 && shape.rows == 25) return 2'048;
    return shape.columns * shape.rows * 2;
}

// Builds pages 0-7 of a text screen; false after an out-of-memory error was raised.
bool recreate_text_screen() {
    ScreenState& screen = module.screen;
    TextShape previous{0, 0, 0};
    // A previous shape is taken only from a text page 0; otherwise the zero shape matches no kept
    // entry.
    const int32_t old_page_0 = screen.pages.count > 0 ? screen.pages.slots[0] : 0;
    if (old_page_0 != 0) {
        const Image& page_0 = *image_record(old_page_0);
        if (page_0.is_text) previous = {page_0.width, page_0.height, page_0.font};
    }

    // Nothing may point into the storage released below.
    screen.write_target = screen.read_source = 0;
    screen.write_record = screen.read_record = nullptr;
    screen.visible_record.store(nullptr);
    screen.visible_page.store(0);
    release_every_page();

    const TextShape shape = choose_text_shape(previous);
    // The pending shape is consumed even if the build then fails.
    module.pending_shape.pending = false;
    const int32_t stride = text_page_stride(shape);
    // As many pages as fit whole in the video area, at most eight, use it; the rest get their own
    // storage.
    const int32_t pages_in_video_area =
        std::min(text_video_pages_max, static_cast<int32_t>(text_video_size) / stride);

    if (!grow_page_list(screen.pages, text_video_pages_max)) {
        raise_error(error_out_of_memory);
        return false;
    }
    uint8_t* video_area = low_memory() + text_video_offset;
    for (int32_t page = 0; page < text_video_pages_max; ++page) {
        // Video-area pages borrow their cells, so release_every_page never frees that memory.
        const int32_t slot =
            page < pages_in_video_area
                ? init_image(reinterpret_cast<TextCell*>(video_area + page * stride),
                             shape.columns, shape.rows, text_mode)
                : create_image(shape.columns, shape.rows, text_mode);
        // On failure the pages already made stay in the list while the write, read and visible
        // targets stay cleared.
        if (slot == 0) {
            raise_error(error_out_of_memory);
            return false;
        }
        Image& image = *image_record(slot);
        // set_font also homes the cursor and resets the view.
        set_font(shape.font, &image);
        image.flags |= image_is_page;
        screen.pages.slots[page] = slot;
    }
    // The whole area is blanked after the pages are placed, including the unused bytes between
    // strides such as bytes 4000-4095 of an 80x25 page.
    for (size_t offset = 0; offset < text_video_size; offset += 2) {
        video_area[offset] = blank_cell.character;
        video_area[offset + 1] = blank_cell.attribute;
    }

    // Page 0 becomes the write target, the read source and the visible page.
    const int32_t page_0 = screen.pages.slots[0];
    set_write_and_read(page_0);
    set_visible(page_0);
    screen.write_record->graphics.turtle_angle = 0.0;
    screen.write_record->graphics.turtle_scale = 1.0;
    screen.active_page_number = 0;
    return true;
}

}  // namespace

// ---- the table -----------------------------------------------------------------------------

void init_image_table() {
    // Can run again: records still in use have their owned storage freed and every chunk is
    // deleted before the table is rebuilt empty.
    ImageTable& table = module.table;
    for (int32_t chunk = 0; chunk < image_table_max_chunks; ++chunk) {
        Image* records = table.chunks[chunk];
        if (records == nullptr) continue;
        for (int32_t index = 0; index < image_table_step; ++index) {
            if (records[index].in_use) free_owned_storage(records[index]);
        }
        delete[] records;
        table.chunks[chunk] = nullptr;
    }
    std::free(table.released);
    table = ImageTable{};

    // The first chunk and the released stack each start with 4096 entries; failure of either is a
    // critical error.
    table.chunks[0] = new (std::nothrow) Image[image_table_step]();
    if (table.chunks[0] == nullptr) critical_error(CriticalCode::image_table_full);
    table.capacity = image_table_step;
    if (!grow_int_array(table.released, 0, table.released_capacity, image_table_step)) {
        critical_error(CriticalCode::released_slots_full);
    }
    // Slots 0 and 1 are never handed out: 0 means "no image" in the page list, and the
    // handle -1 is new_image's "no storage" result.
    table.handed_out = 2;

    ScreenState& screen = module.screen;
    // The page list restarts with a single empty entry, meaning no screen exists yet.
    std::free(screen.pages.slots);
    screen.pages = PageList{};
    grow_page_list(screen.pages, 1);
    screen.write_target = screen.read_source = 0;
    screen.write_record = screen.read_record = nullptr;
    screen.visible_record.store(nullptr);
    screen.visible_page.store(0);
    screen.active_page_number = 0;
    module.pending_shape = PendingShape{};
    module.fifty_row_permission = false;
}

// Released slots are reused last-in first-out; otherwise the next never-used slot is handed out.
int32_t allocate_image_slot() {
    ImageTable& table = module.table;
    if (table.released_count > 0) {
        const int32_t slot = table.released[--table.released_count];
        image_record(slot)->in_use = 1;
        return slot;
    }
    // A full table gains one chunk: with 4096 slots handed out, chunk 1 is allocated and slot 4096
    // becomes chunks[1][0]. Past 1024 chunks the result is a critical error.
    if (table.handed_out == table.capacity) {
        const int32_t chunk = table.capacity / image_table_step;
        Image* records = chunk < image_table_max_chunks
                             ? new (std::nothrow) Image[image_table_step]()
                             : nullptr;
        if (records == nullptr) critical_error(CriticalCode::image_table_full);
        table.chunks[chunk] = records;
        table.capacity += image_table_step;
    }
    const int32_t slot = table.handed_out++;
    image_record(slot)->in_use = 1;
    return slot;
}

int32_t release_image_slot(int32_t slot) {
    ImageTable& table = module.table;
    // A slot out of range or not in use returns 0, so releasing twice pushes the slot only once.
    if (slot < 0 || slot >= table.capacity) return 0;
    Image& image = *image_record(slot);
    if (!image.in_use) return 0;
    // The stack grows by 4096 when it would become full, keeping at least one spare entry.
    if (table.released_count + 1 >= table.released_capacity &&
        !grow_int_array(table.released, table.released_count, table.released_capacity,
                        table.released_capacity + image_table_step)) {
        critical_error(CriticalCode::released_slots_full);
    }
    // Memory-lock records belong to the memory-block statements, which this program lacks;
    // a non-zero lock_id cannot occur, so there is nothing to release with it.
    image = Image{};
    table.released[table.released_count++] = slot;
    return 1;
}

int32_t free_image(int32_t slot) {
    Image* image = image_record(slot);
    if (image == nullptr || !image->in_use) return 0;
    free_owned_storage(*image);
    return release_image_slot(slot);
}

Image* image_record(int32_t slot) {
    const ImageTable& table = module.table;
    // Slot 5000 lives in chunk 1 at index 904; slots at or past capacity give nullptr.
    if (slot < 0 || slot >= table.capacity) return nullptr;
    return &table.chunks[slot / image_table_step][slot % image_table_step];
}

bool valid_image_handle(int32_t handle) {
    // The lowest int32 is rejected because negating it overflows. Handle -1 names slot 1, which is
    // below handed_out but never in use, so it is invalid.
    if (handle >= 0 || handle == std::numeric_limits<int32_t>::min()) return false;
    const int32_t slot = -handle;
    return slot < module.table.handed_out && image_record(slot)->in_use == 1;
}

const ImageTable& image_table() { return module.table; }
const ScreenState& screen_state() { return module.screen; }
ScreenState& mutable_screen_state() { return module.screen; }

// ---- images --------------------------------------------------------------------------------

int32_t init_image(TextCell* storage, int32_t width, int32_t height, int32_t mode) {
    // Sides are limited to 65535 because width and height are stored as 16-bit values.
    constexpr int32_t max_side = std::numeric_limits<uint16_t>::max();
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return 0;
    const int32_t slot = allocate_image_slot();
    if (slot == 0) return 0;
    Image& image = *image_record(slot);
    image.cells = storage;
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.mode = static_cast<uint16_t>(mode);
    // Text cells are two bytes, a character and its attribute.
    if (mode == text_mode) {
        image.is_text = 1;
        image.bytes_per_cell = 2;
        image.bits_per_cell = 16;
        image.foreground = 7;
        image.font = font_8x16;
    } else {
        // Graphics surfaces are only given their storage shape here; this program draws on
        // none of them.
        const bool full_colour = mode == 32;
        image.bytes_per_cell = full_colour ? 4 : 1;
        image.bits_per_cell = full_colour ? 32 : 8;
        image.foreground = full_colour ? 0xFFFFFFFFu : 15;
    }
    image.print_mode = 3;
    image.cursor_visible = 0;
    image.cursor_start = 4;
    image.cursor_stop = 4;
    image.graphics.turtle_angle = 0.0;
    image.graphics.turtle_scale = 1.0;
    image.draw_colour = image.foreground;

    // The palette is zero-filled and then given the 16 text colours for text or every default
    // entry otherwise. If it cannot be had, the slot is released and 0 returned, leaving the
    // caller's storage untouched.
    image.palette = new (std::nothrow) uint32_t[palette_entries]();
    if (image.palette == nullptr) {
        image.cells = nullptr;
        release_image_slot(slot);
        return 0;
    }
    image.flags |= image_owns_palette;
    const std::array<uint32_t, 256>& defaults = default_palette();
    const int32_t copied = mode == text_mode ? text_colours : palette_entries;
    std::copy(defaults.begin(), defaults.begin() + copied, image.palette);
    image.transparent_colour = -1;

    // 16-bit text cells give 0xFFFF and 8-bit cells 0xFF; 32-bit cells are handled apart because
    // shifting a 32-bit value by 32 is undefined.
    image.colour_mask =
        image.bits_per_cell >= 32 ? 0xFFFFFFFFu : (1u << image.bits_per_cell) - 1;
    image.column = 1;
    image.row = 1;
    image.view_top = 1;
    image.view_bottom = static_cast<int16_t>(std::max(1, height - 1));
    return slot;
}

int32_t create_image(int32_t width, int32_t height, int32_t mode) {
    const int32_t slot = init_image(nullptr, width, height, mode);
    if (slot == 0) return 0;
    Image& image = *image_record(slot);
    // The cell array is sized in two-byte cells, rounded up: 80x25 text needs 4000 bytes, 2000
    // cells; a 3x3 8-bit image needs 9 bytes, 5 cells.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                         image.bytes_per_cell;
    image.cells = new (std::nothrow) TextCell[(bytes + 1) / 2];
    if (image.cells == nullptr) {
        // Frees the palette init_image gave before the slot is released.
        free_owned_storage(image);
        release_image_slot(slot);
        return 0;
    }
    if (image.is_text) {
        // Text cells start blank; other images start with all bytes zero.
        std::fill(image.cells, image.cells + bytes / 2, blank_cell);
    } else {
        std::memset(static_cast<void*>(image.cells), 0, bytes);
    }
    image.flags |= image_owns_cells;
    return slot;
}

void set_font(uint32_t font, Image* image) {
    // Any font change also homes the cursor and resets the view to all rows but the last.
    image->font = font;
    image->row = 1;
    image->column = 1;
    // A break held pending for the old cursor place would push the next output to row 2.
    image->wrap_state = WrapState::none;
    image->view_top = 1;
    image->view_bottom = static_cast<int16_t>(std::max(1, image->height - 1));
}

// Returns a negative handle on success, 0 after raising an error, and -1 when storage could not be
// had (no error raised). Without a given mode the new image takes the write target's mode,
// palette, font, colours, transparency, alpha and print mode.
int32_t new_image(int32_t width, int32_t height, int32_t mode, bool mode_given) {
    if (error_pending()) return 0;
    if (width <= 0 || height <= 0) {
        raise_error(error_illegal_function_call);
        return 0;
    }
    const Image* target = module.screen.write_record;
    if (mode_given && mode != text_mode && !is_graphics_mode(mode)) {
        raise_error(error_illegal_function_call);
        return 0;
    }
    // With no write target and no mode the image is a text image.
    if (!mode_given) mode = target != nullptr ? target->mode : text_mode;

    const int32_t slot = create_image(width, height, mode);
    if (slot == 0) return -1;
    Image& image = *image_record(slot);
    if (!mode_given && target != nullptr) {
        if (target->palette != nullptr) {
            std::copy(target->palette, target->palette + palette_entries, image.palette);
        }
        set_font(target->font, &image);
        image.foreground = target->foreground;
        image.background = target->background;
        image.draw_colour = image.foreground;
        image.transparent_colour = target->transparent_colour;
        image.alpha_off = target->alpha_off;
        image.print_mode = target->print_mode;
    }
    return -slot;
}

// ---- pages ---------------------------------------------------------------------------------

int32_t page_image(int32_t page) {
    ScreenState& screen = module.screen;
    // Negative page numbers return 0 without an error.
    if (page < 0) return 0;
    // Growing the list to page + 1 would overflow for the largest int32, so that page is refused
    // outright.
    if (page >= screen.pages.count &&
        (page == std::numeric_limits<int32_t>::max() ||
         !grow_page_list(screen.pages, page + 1))) {
        // A page number far beyond any real screen: the list cannot hold it.
        raise_error(error_out_of_memory);
        return 0;
    }
    if (screen.pages.slots[page] != 0) return screen.pages.slots[page];
    const int32_t page_0_slot = screen.pages.slots[0];
    // Before any screen exists no page can be made, and no error is raised.
    if (page_0_slot == 0) return 0;  // no screen yet

    const Image& page_0 = *image_record(page_0_slot);
    // A missing page is made with page 0's size and mode on demand.
    const int32_t slot = create_image(page_0.width, page_0.height, page_0.mode);
    if (slot == 0) {
        raise_error(error_out_of_memory);
        return 0;
    }
    Image& image = *image_record(slot);
    // The new page shares page 0's palette instead of owning one; a 32-bit page keeps its own.
    if (image.bits_per_cell != 32) {
        delete[] image.palette;
        image.flags &= ~image_owns_palette;
        image.palette = page_0.palette;
    }
    image.flags |= image_is_page;
    set_font(page_0.font, &image);
    screen.pages.slots[page] = slot;
    return slot;
}

Image* resolve_image(int32_t page_or_handle) {
    // An invalid handle gives nullptr without an error; a page number may raise out of memory
    // while the page is made.
    if (page_or_handle < 0) {
        return valid_image_handle(page_or_handle) ? image_record(-page_or_handle) : nullptr;
    }
    const int32_t slot = page_image(page_or_handle);
    return slot == 0 ? nullptr : image_record(slot);
}

// Copies all cells between images of the same size and cell width; with 1-byte cells the
// destination's colour mask must be at least the source's. An 80x25 text page moves 4000 bytes.
void copy_page(int32_t source, int32_t destination) {
    if (error_pending()) return;
    Image* from = resolve_image(source);
    if (from == nullptr) {
        // An error raised while resolving, such as out of memory, is kept rather than replaced.
        if (!error_pending()) raise_error(error_illegal_function_call);
        return;
    }
    Image* to = resolve_image(destination);
    if (to == nullptr) {
        if (!error_pending()) raise_error(error_illegal_function_call);
        return;
    }
    if (from == to) return;
    if (from->bytes_per_cell != to->bytes_per_cell || from->width != to->width ||
        from->height != to->height ||
        (from->bytes_per_cell == 1 && to->colour_mask < from->colour_mask)) {
        raise_error(error_illegal_function_call);
        return;
    }
    const size_t bytes =
        static_cast<size_t>(from->width) * from->height * from->bytes_per_cell;
    std::memmove(static_cast<void*>(to->cells), from->cells, bytes);
}

// Changes only the write target; the read source and visible page stay as they were.
void set_write_target(int32_t target) {
    if (error_pending()) return;
    if (target < 0 && !valid_image_handle(target)) {
        raise_error(error_invalid_handle);
        return;
    }
    const int32_t slot = target < 0 ? -target : page_image(target);
    if (slot == 0) return;  // the page could not be made; its error is pending
    module.screen.write_target = slot;
    module.screen.write_record = image_record(slot);
}

// Handles are negated slots: write target slot 7 gives -7.
int32_t write_target_handle() { return -module.screen.write_target; }
int32_t visible_page_handle() { return -module.screen.visible_page.load(); }
Image* visible_image() { return module.screen.visible_record.load(); }
Image* write_target_image() { return module.screen.write_record; }

// ---- screen mode ---------------------------------------------------------------------------

bool fifty_row_permission() { return module.fifty_row_permission; }
void withdraw_fifty_row_permission() { module.fifty_row_permission = false; }

void set_pending_text_shape(int32_t columns, int32_t rows, uint32_t font) {
    module.pending_shape = PendingShape{true, {columns, rows, font}};
    module.fifty_row_permission = false;
}

// Only bits 1 (mode), 4 (active page) and 8 (visible page) of given_mask are read; no change is
// made until every check has passed.
void set_screen_mode(int32_t mode, int32_t /*colour_switch*/, int32_t active_page,
                     int32_t visible_page, int32_t /*fifth*/, uint32_t given_mask) {
    if (error_pending()) return;
    ScreenState& screen = module.screen;
    // A plain text setup is exactly the mode bit set with the text mode; any other call withdraws
    // locate's 50-row permission.
    const bool plain_text_setup = given_mask == 1 && mode == text_mode;
    if (!plain_text_setup) module.fifty_row_permission = false;

    const bool mode_given = (given_mask & 1u) != 0;
    const bool active_given = (given_mask & 4u) != 0;
    bool visible_given = (given_mask & 8u) != 0;

    // Every check comes before any change.
    bool recreate = false;
    if (mode_given) {
        // Modes 3-6 and above 13 are refused.
        if ((mode >= 3 && mode <= 6) || mode > 13) {
            raise_error(error_illegal_function_call);
            return;
        }
        if (mode < 0) {
            if (!valid_image_handle(mode)) {
                raise_error(error_invalid_handle);
                return;
            }
            // A handle is accepted only when it names page 0 itself, which leaves recreate false.
            if (-mode != screen.pages.slots[0]) {
                // A program image as the screen is a graphics screen, which is not supported.
                raise_error(error_illegal_function_call);
                return;
            }
        } else {
            const int32_t page_0_slot = screen.pages.slots[0];
            // The screen is rebuilt when none exists, the mode differs, or a text shape is
            // pending; the same mode with nothing pending rebuilds nothing.
            recreate = page_0_slot == 0 || image_record(page_0_slot)->mode != mode ||
                       module.pending_shape.pending;
            if (recreate && mode != text_mode) {
                // Graphics screens are not supported: only text screens are built.
                raise_error(error_illegal_function_call);
                return;
            }
        }
    }
    if (active_given && active_page < 0) {
        raise_error(error_illegal_function_call);
        return;
    }
    // Giving only an active page shows that page too.
    if (active_given && !visible_given) {
        visible_page = active_page;
        visible_given = true;
    }
    if (visible_given && visible_page < 0) {
        raise_error(error_illegal_function_call);
        return;
    }

    bool change_active = false;
    bool change_visible = false;
    // Without a rebuild the pages are looked up (and made if missing) now, so a failure returns
    // before any change; with a rebuild they are resolved after it.
    if (!recreate) {
        if (active_given) {
            const int32_t slot = page_image(active_page);
            if (slot == 0) return;
            // A change is needed when either the write target or the read source differs from the
            // page.
            change_active = slot != screen.write_target || slot != screen.read_source;
        }
        if (visible_given) {
            const int32_t slot = page_image(visible_page);
            if (slot == 0) return;
            change_visible = slot != screen.visible_page.load();
        }
    }
    if (!recreate && !change_active && !change_visible) return;

    FrameBuilderHooks& hooks = frame_builder_hooks();
    // Frame building is paused only for a rebuild, because that frees the records the builder may
    // be reading.
    if (recreate) hooks.pause_frame_building();
    hooks.invalidate_comparison();
    const bool first_screen = screen.pages.slots[0] == 0;
    bool built = true;
    if (recreate) {
        built = recreate_text_screen();
        // The 50-row permission is granted only when the first screen is built by a plain text
        // setup.
        if (built && first_screen && plain_text_setup) module.fifty_row_permission = true;
    }
    if (built && active_given) {
        const int32_t slot = page_image(active_page);
        if (slot != 0 && (slot != screen.write_target || slot != screen.read_source)) {
            set_write_and_read(slot);
            // Newly active pages get their colours and view reset.
            reset_page_settings(*screen.write_record);
        }
        if (slot != 0 && active_page != screen.active_page_number) {
            screen.active_page_number = active_page;
        }
    }
    if (built && visible_given) {
        const int32_t slot = page_image(visible_page);
        if (slot != 0 && slot != screen.visible_page.load()) {
            set_visible(slot);
            reset_page_settings(*screen.write_record);
        }
    }
    // Resumed whenever it was paused, even after a failed build.
    if (recreate) hooks.resume_frame_building();
}
