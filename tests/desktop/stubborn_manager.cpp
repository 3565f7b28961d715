// A window manager for tests that ignores size hints, as some managers do: it maximizes a window
// on request whatever its hints say, and while a window is maximized it refuses the window's own
// configure requests (answering with the geometry it keeps, as a manager must). It takes
// "--yield" to honour a request to leave the maximized state, or "--refuse" to ignore that too.
//
// With "--vanish" it only announces itself on the root window and ends at once, leaving the
// announcement pointing at a window that no longer exists, as a manager that crashed does.
//
// It counts what the windows asked of it and publishes the counts on the root window as the
// CARDINAL[3] property _TEST_MANAGER_COUNTS: configure requests, requests to leave the maximized
// state, requests to maximize. It frames nothing and draws nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct Geometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};

struct Managed {
    bool maximized = false;
    Geometry before;  // the geometry to go back to when the maximized state ends
};

struct Manager {
    Display* display = nullptr;
    Window root = 0;
    bool yield = false;
    std::map<Window, Managed> windows;
    std::array<long, 3> counts{};  // configure requests, leave-maximized requests, maximize requests
    Atom net_wm_state = 0, maximized_vert = 0, maximized_horz = 0, counts_atom = 0;
};

void publish_counts(Manager& m) {
    XChangeProperty(m.display, m.root, m.counts_atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(m.counts.data()), 3);
    XFlush(m.display);
}

Geometry geometry_of(Display* display, Window window) {
    Geometry g;
    Window root = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(display, window, &root, &g.x, &g.y, &g.width, &g.height, &border, &depth);
    return g;
}

// A refused configure request is answered with the geometry the window keeps.
void confirm_geometry(Manager& m, Window window) {
    const Geometry g = geometry_of(m.display, window);
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = g.x;
    event.xconfigure.y = g.y;
    event.xconfigure.width = static_cast<int>(g.width);
    event.xconfigure.height = static_cast<int>(g.height);
    XSendEvent(m.display, window, False, StructureNotifyMask, &event);
}

void set_state(Manager& m, Window window, bool maximized) {
    if (maximized) {
        const std::array<Atom, 2> atoms{m.maximized_vert, m.maximized_horz};
        XChangeProperty(m.display, window, m.net_wm_state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), 2);
    } else {
        XChangeProperty(m.display, window, m.net_wm_state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
}

void maximize(Manager& m, Window window) {
    Managed& managed = m.windows[window];
    if (managed.maximized) return;
    managed.before = geometry_of(m.display, window);
    managed.maximized = true;
    set_state(m, window, true);
    const int screen = DefaultScreen(m.display);
    XMoveResizeWindow(m.display, window, 0, 0,
                      static_cast<unsigned>(DisplayWidth(m.display, screen)),
                      static_cast<unsigned>(DisplayHeight(m.display, screen)));
}

void leave_maximized(Manager& m, Window window) {
    Managed& managed = m.windows[window];
    if (!managed.maximized || !m.yield) return;
    managed.maximized = false;
    set_state(m, window, false);
    XMoveResizeWindow(m.display, window, managed.before.x, managed.before.y, managed.before.width,
                      managed.before.height);
}

// _NET_WM_STATE: data.l[0] 0 remove, 1 add, 2 toggle; l[1], l[2] the states.
void change_state(Manager& m, const XClientMessageEvent& message) {
    const long action = message.data.l[0];
    const bool names_maximize = static_cast<Atom>(message.data.l[1]) == m.maximized_vert ||
                                static_cast<Atom>(message.data.l[1]) == m.maximized_horz ||
                                static_cast<Atom>(message.data.l[2]) == m.maximized_vert ||
                                static_cast<Atom>(message.data.l[2]) == m.maximized_horz;
    if (!names_maximize) return;
    const bool maximized = m.windows[message.window].maximized;
    const bool add = action == 1 || (action == 2 && !maximized);
    if (add) {
        ++m.counts[2];
        maximize(m, message.window);
    } else {
        ++m.counts[1];
        leave_maximized(m, message.window);
    }
    publish_counts(m);
}

void configure(Manager& m, const XConfigureRequestEvent& request) {
    ++m.counts[0];
    publish_counts(m);
    if (m.windows[request.window].maximized) {
        confirm_geometry(m, request.window);
        return;
    }
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    XConfigureWindow(m.display, request.window, static_cast<unsigned>(request.value_mask), &changes);
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    Manager m;
    m.yield = argc > 1 && std::strcmp(argv[1], "--yield") == 0;
    const bool vanish = argc > 1 && std::strcmp(argv[1], "--vanish") == 0;
    m.display = XOpenDisplay(nullptr);
    if (m.display == nullptr) {
        std::fprintf(stderr, "stubborn_manager: no display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    m.root = DefaultRootWindow(m.display);
    m.net_wm_state = XInternAtom(m.display, "_NET_WM_STATE", False);
    m.maximized_vert = XInternAtom(m.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    m.maximized_horz = XInternAtom(m.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    m.counts_atom = XInternAtom(m.display, "_TEST_MANAGER_COUNTS", False);

    XSelectInput(m.display, m.root, SubstructureRedirectMask | SubstructureNotifyMask);
    // What it supports, and a check window that names it, so clients see a managed desktop.
    const std::array<Atom, 3> supported{m.net_wm_state, m.maximized_vert, m.maximized_horz};
    XChangeProperty(m.display, m.root, XInternAtom(m.display, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported.data()), 3);
    const Window check = XCreateSimpleWindow(m.display, m.root, -10, -10, 1, 1, 0, 0, 0);
    const Atom check_atom = XInternAtom(m.display, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(m.display, m.root, check_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(m.display, check, check_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    publish_counts(m);
    if (vanish) {
        XCloseDisplay(m.display);  // the check window goes with the connection
        return 0;
    }

    for (;;) {
        XEvent event{};
        XNextEvent(m.display, &event);
        switch (event.type) {
            case MapRequest:
                XMapWindow(m.display, event.xmaprequest.window);
                break;
            case ConfigureRequest:
                configure(m, event.xconfigurerequest);
                break;
            case ClientMessage:
                if (event.xclient.message_type == m.net_wm_state) change_state(m, event.xclient);
                break;
            case DestroyNotify:
                m.windows.erase(event.xdestroywindow.window);
                break;
            default:
                break;
        }
        XFlush(m.display);
    }
}
