#include "runtime/display/window/window_identity.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "runtime/display/icon.h"

namespace {

// _NET_WM_ICON: for each size its width, its height and its 0xAARRGGBB pixels, row-major. Xlib
// takes format-32 property data as an array of longs, whatever the size of a long.
std::vector<long> icon_property() {
    std::vector<long> words;
    for (const int32_t size : window_icon_sizes) {
        const IconPicture picture = draw_icon(size);
        words.push_back(size);
        words.push_back(size);
        for (const uint32_t pixel : picture.pixels) words.push_back(static_cast<long>(pixel));
    }
    return words;
}

void set_cardinals(Display* display, Window window, const char* name, const long* words,
                   size_t count) {
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(words),
                    static_cast<int>(count));
}

}  // namespace

void set_window_identity() {
    Display* display = glXGetCurrentDisplay();
    // freeglut's GLX windows draw into the X window itself, so the drawable is the window.
    const auto window = static_cast<Window>(glXGetCurrentDrawable());
    if (display == nullptr || window == 0) return;

    char instance[] = "tarrowgate";
    char program_class[] = "Tarrowgate";
    XClassHint class_hint{instance, program_class};
    XSetClassHint(display, window, &class_hint);

    // A process id means something only together with the machine it runs on.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        char* host_list[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(host_list, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
            const long pid = getpid();
            set_cardinals(display, window, "_NET_WM_PID", &pid, 1);
        }
    }

    const std::vector<long> icons = icon_property();
    set_cardinals(display, window, "_NET_WM_ICON", icons.data(), icons.size());
    XFlush(display);
}
