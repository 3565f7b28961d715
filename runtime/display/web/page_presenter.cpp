// The web build's presenter and key source, in place of the freeglut window: the browser's own
// thread plays the window thread. Start-up's steps 17-20 become "tell the page the runtime is
// ready and give control back to the browser"; from then on the page (web/page.js) calls in:
//
//   a loop of the page, about 60 times a second:  page_take_frame
//       the newest frame, only when one newer than the picture shown is ready and the program
//       is not paused -> its pixels in canvas byte order and the visible page's rows as text,
//       then the page asks for one animation frame and draws; nothing otherwise
//   keyboard events on the canvas:  page_key_code, page_key_down, page_key_up,
//       page_browser_keeps_key -> the key intake, as the window delivers keys
//   Alt+Enter (from the key intake):  cycle_fullscreen -> the page's full-screen switch
//
// Everything here runs on the browser's thread.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "runtime/core/runtime.h"
#include "runtime/core/signals.h"
#include "runtime/display/frames.h"
#include "runtime/display/page_keys.h"
#include "runtime/display/page_text.h"
#include "runtime/display/window.h"
#include "runtime/input/key_intake.h"
#include "runtime/text/screen.h"

// The page's side (web/page_library.js).
extern "C" {
void page_open();
void page_toggle_fullscreen();
}

namespace {

// What the page reads after a frame was taken: the picture and the rows, kept here between the
// take and the page's drawing (both on the browser's thread).
struct PagePicture {
    std::vector<uint32_t> pixels;  // canvas RGBA bytes, width x height
    std::vector<uint32_t> next_pixels;  // the frame just taken, before it replaces `pixels`
    int32_t width = 0, height = 0;
    std::vector<char16_t> rows;  // the visible page's characters, rows x columns
    int32_t row_count = 0, column_count = 0;
};

PagePicture& page_picture() {
    static PagePicture picture;
    return picture;
}

// The rows are read from the visible page when its frame is taken, not when it was built: a page
// that changed meanwhile shows in both with the next frame.
void read_rows(PagePicture& picture) {
    const Image* page = visible_image();
    if (page == nullptr || !page->is_text || page->cells == nullptr) {
        picture.row_count = picture.column_count = 0;
        return;
    }
    picture.row_count = page->height;
    picture.column_count = page->width;
    picture.rows.resize(static_cast<size_t>(page->width) * page->height);
    text_of_cells(page->cells, picture.rows.size(), picture.rows.data());
}

PageModifiers modifiers_from_page(int flags) {
    return PageModifiers{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
}

}  // namespace

void open_window_and_run(int, char**) {
    runtime_signals().window_created.store(1);
    // Alt+Enter, recognised by the key intake, switches the page's full screen.
    set_key_intake_hooks(KeyIntakeHooks{cycle_fullscreen});
    page_open();
    // The browser's event loop is the window system's: control goes back to it for good, with the
    // runtime and its threads alive (without threads, by way of the program's waits).
    hand_over_window_thread();
}

void cycle_fullscreen() { page_toggle_fullscreen(); }

extern "C" {

// 1 when a new picture is ready to draw, 0 when the one shown stands.
EMSCRIPTEN_KEEPALIVE int page_take_frame() {
    // While paused the page keeps the last picture it drew, as the window does.
    if ((runtime_signals().pause_requested.load() & 1) != 0) return 0;
    const FrameChoice choice = take_frame_for_display();
    if (choice.slot < 0 || !choice.is_new) return 0;
    const FramePicture frame = frame_picture(choice.slot);
    PagePicture& picture = page_picture();
    mark_presented(latest_frame_serial());
    picture.next_pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    canvas_pixels_from_frame(frame.pixels, picture.next_pixels.size(), picture.next_pixels.data());
    // The builder makes a new frame at every turn of the blink phase, even when nothing on the
    // page blinks: a picture equal to the one shown is not drawn again.
    if (frame.width == picture.width && frame.height == picture.height &&
        picture.next_pixels == picture.pixels) {
        return 0;
    }
    picture.pixels.swap(picture.next_pixels);
    picture.width = frame.width;
    picture.height = frame.height;
    read_rows(picture);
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

EMSCRIPTEN_KEEPALIVE void page_key_down(int key_code) { handle_key_down(key_code); }
EMSCRIPTEN_KEEPALIVE void page_key_up(int key_code) { handle_key_up(key_code); }

}  // extern "C"
