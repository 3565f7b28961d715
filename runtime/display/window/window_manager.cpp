/*
 * Tells the window manager whether the window may change size, and reads or leaves its maximized
 * state. Every call acts on the window of the current GL context and does nothing when there is no
 * display or drawable. fix_window_size pins the size through equal minimum and maximum size hints
 * and offers only a move, minimize and close through the Motif hints; free_window_size removes
 * both again. Each change is flushed at once, so it reaches the server without waiting for the
 * event loop.
 */
#include "runtime/display/window/private/window_manager.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>

namespace {

// The Motif window manager hints: a record of five words, of which only the functions count
// here. Without the "all" bit, the bits name the functions offered.
constexpr long motif_hints_functions = 1L << 0;
// Only these three functions are offered, so a window manager that honours the Motif hints offers
// no resizing or maximizing.
constexpr long motif_function_move = 1L << 2;
constexpr long motif_function_minimize = 1L << 3;
constexpr long motif_function_close = 1L << 5;
// The Motif record's words are flags, functions, decorations, input mode and status; the flags
// name only the functions, so the zeroed words after them are not taken up.
constexpr size_t motif_hint_words = 5;

// _NET_WM_STATE's client message: remove a state, asked by an ordinary application.
constexpr long state_remove = 0;
constexpr long source_application = 1;

struct Target {
    Display* display = nullptr;
    Window window = 0;
};

// freeglut's GLX windows draw into the X window itself, so the drawable is the window.
Target current_window() {
    return Target{glXGetCurrentDisplay(), static_cast<Window>(glXGetCurrentDrawable())};
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The hints already set are read first, so their other fields and flags survive; when reading
// fails, the flags start empty. Fixed at 640 by 480, minimum and maximum are both 640 by 480.
// Freeing clears only the two flags, and the window manager then ignores the old limits.
void set_size_limits(const Target& target, bool fixed, int32_t width, int32_t height) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    long supplied = 0;
    if (XGetWMNormalHints(target.display, target.window, hints, &supplied) == 0) hints->flags = 0;
    if (fixed) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    } else {
        hints->flags &= ~(PMinSize | PMaxSize);
    }
    XSetWMNormalHints(target.display, target.window, hints);
    XFree(hints);
}

}  // namespace

void fix_window_size(int32_t width, int32_t height) {
    const Target target = current_window();
    if (target.display == nullptr || target.window == 0) return;
    set_size_limits(target, true, width, height);
    const std::array<long, motif_hint_words> motif{
        motif_hints_functions, motif_function_move | motif_function_minimize | motif_function_close,
        0, 0, 0};
    const Atom motif_atom = atom(target.display, "_MOTIF_WM_HINTS");
    XChangeProperty(target.display, target.window, motif_atom, motif_atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif.data()),
                    static_cast<int>(motif.size()));
    XFlush(target.display);
}

void free_window_size() {
    const Target target = current_window();
    if (target.display == nullptr || target.window == 0) return;
    set_size_limits(target, false, 0, 0);
    XDeleteProperty(target.display, target.window, atom(target.display, "_MOTIF_WM_HINTS"));
    XFlush(target.display);
}

bool window_is_maximized() {
    const Target target = current_window();
    if (target.display == nullptr || target.window == 0) return false;
    const Atom vertical = atom(target.display, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horizontal = atom(target.display, "_NET_WM_STATE_MAXIMIZED_HORZ");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool maximized = false;
    // Asks for at most 64 atoms of the state list; either maximized axis alone counts as
    // maximized.
    if (XGetWindowProperty(target.display, target.window, atom(target.display, "_NET_WM_STATE"), 0,
                           64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            // Format-32 data comes as longs, whatever the size of a long.
            const auto* states = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                const auto state = static_cast<Atom>(states[i]);
                maximized = maximized || state == vertical || state == horizontal;
            }
        }
        XFree(data);
    }
    return maximized;
}

// A _NET_WM_STATE request goes to the root window with the substructure masks so the window
// manager receives it; it removes both maximized axes at once. The window's state property changes
// only when the window manager acts, so window_is_maximized may still answer true right after this
// call.
void leave_maximized_state() {
    const Target target = current_window();
    if (target.display == nullptr || target.window == 0) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target.window;
    event.xclient.message_type = atom(target.display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = state_remove;
    event.xclient.data.l[1] = static_cast<long>(atom(target.display, "_NET_WM_STATE_MAXIMIZED_VERT"));
    event.xclient.data.l[2] = static_cast<long>(atom(target.display, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    event.xclient.data.l[3] = source_application;
    XSendEvent(target.display, DefaultRootWindow(target.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(target.display);
}
