// The web build's presenter and key source, in place of the freeglut window: the browser's own
// thread plays the window thread. Start-up's steps 17-20 become "tell the page the runtime is
// ready and give control back to the browser"; from then on the page (web/page.js) calls in:
//
//   the page's wake, posted by the builder's thread once a frame is ready (at most one
//   outstanding), and after each key the page sends:  page_take_frame
//       take_presentation: a new picture that differs from the one shown, and no pause holding
//       it back -> the changed pixel rows in canvas byte order and the frame's rows as text,
//       then the page asks for one animation frame and draws; nothing otherwise
//   keyboard events on the canvas:  page_key_code, page_key_down, page_key_up,
//       page_browser_keeps_key -> the key intake, as the window delivers keys;
//       page_leaves_game_screen -> the page moves the focus to its buttons
//   Alt+Enter (from the key intake):  page_toggle_fullscreen, the page's full-screen switch
//
// Everything here runs on the browser's thread, except notice_frame_ready on the builder's.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/core/signals.h"
#include "runtime/display/page/page_keys.h"
#include "runtime/display/page/page_presenter.h"
#include "runtime/display/page/page_text.h"
#include "runtime/display/presenting.h"
#include "runtime/input/key_intake.h"

// The page's side (web/page_library.js).
extern "C" {
void page_open();
void page_toggle_fullscreen();
}

namespace {

// What the page reads after a frame was taken: the picture and the rows, kept here between the
// take and the page's drawing (both on the browser's thread).
struct PagePicture {
    ShownFrame shown;              // the frame the picture and the rows are of
    std::vector<uint32_t> pixels;  // canvas RGBA bytes, width x height
    int32_t width = 0, height = 0;
    std::vector<char16_t> rows;  // the frame's characters, rows x columns
    int32_t row_count = 0, column_count = 0;
};

PagePicture& page_picture() {
    static PagePicture picture;
    return picture;
}

// The canvas bytes of the frame's pixel rows that changed (all of them for a new size).
void take_in_pixels(PagePicture& picture, const Presentation& presentation) {
    const FramePicture& frame = presentation.picture;
    const auto width = static_cast<size_t>(frame.width);
    int32_t first_row = 0, last_row = frame.height - 1;
    if (frame.width == picture.width && frame.height == picture.height &&
        presentation.changed.change == CellChange::cells) {
        first_row = presentation.changed.first_row * presentation.text->cell_height;
        last_row = (presentation.changed.last_row + 1) * presentation.text->cell_height - 1;
        last_row = last_row < frame.height - 1 ? last_row : frame.height - 1;
    }
    picture.pixels.resize(width * static_cast<size_t>(frame.height));
    const size_t offset = width * static_cast<size_t>(first_row);
    const size_t count = width * static_cast<size_t>(last_row - first_row + 1);
    canvas_pixels_from_frame(frame.pixels + offset, count, picture.pixels.data() + offset);
    picture.width = frame.width;
    picture.height = frame.height;
}

// The rows for screen readers come from the frame's own text, so they always match the canvas.
void take_in_rows(PagePicture& picture, const FrameText& text) {
    picture.row_count = text.rows;
    picture.column_count = text.columns;
    picture.rows.resize(static_cast<size_t>(text.columns) * static_cast<size_t>(text.rows));
    text_of_cells(text.cells.get(), picture.rows.size(), picture.rows.data());
}

// THREADING: set by the builder's thread when it posts a wake, cleared on the browser's thread
// when the wake arrives, before the page takes the frame: a frame completed after the take posts
// again, so none is left waiting, and a run of frames posts once.
std::atomic<bool> wake_posted{false};

void wake_page() {
    wake_posted.store(false);
    EM_ASM({ Module['page'].wake(); });
}

// The builder's notice after each pass: only a pass that left a frame to show wakes the page.
void notice_frame_ready() {
    if (new_frame_ready() && !wake_posted.exchange(true)) {
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, wake_page);
    }
}

PageModifiers modifiers_from_page(int flags) {
    return PageModifiers{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
}

}  // namespace

void open_page_and_run() {
    runtime_signals().window_created.store(1);
    // Alt+Enter, recognised by the key intake, switches the page's full screen.
    set_key_intake_hooks(KeyIntakeHooks{page_toggle_fullscreen});
    // Frames built from here on wake the page; the page takes any built before when it opens.
    set_frame_notice(notice_frame_ready);
    page_open();
    // The browser's event loop is the window system's: control goes back to it for good, with the
    // runtime and its threads alive.
    emscripten_exit_with_live_runtime();
}

extern "C" {

// 1 when a new picture is ready to draw, 0 when the one shown stands (while the program is
// paused too: the page keeps the last picture it drew, as the window does).
EMSCRIPTEN_KEEPALIVE int page_take_frame() {
    PagePicture& picture = page_picture();
    const Presentation presentation = take_presentation(picture.shown);
    finish_presentation(presentation);
    if (!presentation.new_picture || presentation.changed.change == CellChange::none) return 0;
    take_in_pixels(picture, presentation);
    take_in_rows(picture, *presentation.text);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const uint32_t* page_picture_pixels() { return page_picture().pixels.data(); }
EMSCRIPTEN_KEEPALIVE int page_picture_width() { return page_picture().width; }
EMSCRIPTEN_KEEPALIVE int page_picture_height() { return page_picture().height; }
EMSCRIPTEN_KEEPALIVE const char16_t* page_rows() { return page_picture().rows.data(); }
EMSCRIPTEN_KEEPALIVE int page_row_count() { return page_picture().row_count; }
EMSCRIPTEN_KEEPALIVE int page_column_count() { return page_picture().column_count; }

// flags: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
EMSCRIPTEN_KEEPALIVE int page_key_code(const char* key, const char* code, int flags) {
    return key_code_from_page(key, code, modifiers_from_page(flags));
}

EMSCRIPTEN_KEEPALIVE int page_browser_keeps_key(const char* key, int flags) {
    return browser_keeps_key(key, modifiers_from_page(flags)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int page_leaves_game_screen(const char* key, int flags) {
    return leaves_game_screen(key, modifiers_from_page(flags)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void page_key_down(int key_code) { handle_key_down(key_code); }
EMSCRIPTEN_KEEPALIVE void page_key_up(int key_code) { handle_key_up(key_code); }

}  // extern "C"
