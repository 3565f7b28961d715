// 30 times a second: a new counter value, and only its rectangle uploaded, drawn (scissored) and
// copied from the back buffer to the screen with GLX_MESA_copy_sub_buffer. Exposes and reshapes
// draw the whole window and swap; the back buffer's content is undefined after a swap, so the
// next tick draws it whole again before copying the rectangle. Without the extension every tick
// draws the whole window and swaps, and the ready line says "swap_fallback".
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstring>

#include "bench/presenters/presenter.h"

namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer copy_sub_buffer = nullptr;
bool back_buffer_whole = false;  // the back buffer holds the picture as last presented
uint32_t counter = 0;

CopySubBuffer find_copy_sub_buffer() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void display() {
    presenter::draw_picture();
    glutSwapBuffers();
    back_buffer_whole = false;
    presenter::note_presented();
}

void tick() {
    presenter::draw_counter(++counter);
    presenter::upload_rect(presenter::counter_rect);
    if (copy_sub_buffer == nullptr) {
        display();
        return;
    }
    const presenter::WindowRect rect = presenter::window_rect_of(presenter::counter_rect);
    if (back_buffer_whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.width, rect.height);
    }
    presenter::draw_picture();
    glDisable(GL_SCISSOR_TEST);
    copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), rect.x, rect.y, rect.width,
                    rect.height);
    back_buffer_whole = true;
    presenter::note_presented();
}

}  // namespace

int main(int argc, char** argv) {
    presenter::open_window(argc, argv, "presenter changed_rect_30", display);
    copy_sub_buffer = find_copy_sub_buffer();
    if (copy_sub_buffer != nullptr) {
        presenter::set_method("copy_sub_buffer");
    } else {
        presenter::set_method("swap_fallback");
        std::fputs("changed_rect_30: no GLX_MESA_copy_sub_buffer, falling back to a full swap\n",
                   stderr);
    }
    presenter::run_every(1000.0 / 30.0, tick);
    presenter::run();
}
