#include "runtime/display/window/private/window_exposures.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

// Last: the header for hooking the connection's event conversion defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);

struct ExposureWatch {
    EventConverter convert = nullptr;  // the conversion in place before ours
    // Set by the conversion, taken by the presentation; both on the window thread, the only
    // reader of the library's connection.
    bool exposed = false;
};

ExposureWatch& watch() {
    static ExposureWatch the_watch;
    return the_watch;
}

// Called by Xlib, with the connection locked, for every Expose event it reads: no Xlib calls here.
Bool note_exposure(Display* display, XEvent* event, xEvent* wire) {
    ExposureWatch& w = watch();
    if (w.convert(display, event, wire) == False) return False;
    w.exposed = true;
    return True;
}

}  // namespace

void watch_exposures() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || watch().convert != nullptr) return;
    watch().convert = XESetWireToEvent(display, Expose, note_exposure);
}

bool take_exposure() {
    const bool exposed = watch().exposed;
    watch().exposed = false;
    return exposed;
}

bool exposure_pending() { return watch().exposed; }
