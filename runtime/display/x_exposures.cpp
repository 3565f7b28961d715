#include "runtime/display/private/x_exposures.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

// Last: the header for hooking the connection's event conversion defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);

struct Exposures {
    EventConverter convert = nullptr;
    bool pending = false;
};

Exposures& exposures() {
    static Exposures state;
    return state;
}

// Called by Xlib, with the connection locked, for every Expose it reads: no Xlib calls here.
Bool note_exposure(Display* display, XEvent* event, xEvent* wire) {
    Exposures& state = exposures();
    if (state.convert(display, event, wire) == False) return False;
    state.pending = true;
    return True;
}

}  // namespace

void watch_exposures() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    exposures().convert = XESetWireToEvent(display, Expose, note_exposure);
}

bool take_exposure() {
    const bool pending = exposures().pending;
    exposures().pending = false;
    return pending;
}

bool exposure_pending() { return exposures().pending; }
