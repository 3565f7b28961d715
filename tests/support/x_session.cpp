/*
 * Drives a real X server for end-to-end tests: it connects to a private Xvfb or an existing
 * display, finds and manages the program's window, types keys through XTEST or sent events, and
 * reads the window's pixels back as a glyph_reader::Picture. An XSession owns the connection and,
 * when it started one, the PrivateXServer; its destructor closes the connection before ending the
 * server. X errors do not end the process: a process-wide handler stores the last error code,
 * which take_x_error reads and clears. Keys are planned as KeyStroke lists by key_strokes and
 * text_strokes and sent later by send_strokes.
 */
#include "tests/support/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <bit>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

namespace x_session {

namespace {

// THREADING: written by Xlib's error handler on whichever thread made the failing call, read and
// cleared by take_x_error; an X error is only ever a note for a later failure message.
std::atomic<int> last_error{0};

// Replacing Xlib's default handler keeps an X error from ending the test process; only the latest
// code is kept.
int note_x_error(Display*, XErrorEvent* event) {
    last_error.store(event->error_code);
    return 0;
}

std::string connect(XSession& session, const std::string& name) {
    // An empty name passes null, so Xlib uses $DISPLAY.
    session.display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (session.display == nullptr) {
        const std::string which = name.empty() ? std::string("of $DISPLAY") : name;
        return "cannot connect to the X server " + which;
    }
    XSetErrorHandler(note_x_error);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // On this failure the display stays open; the session's destructor closes it.
    if (!XTestQueryExtension(session.display, &event_base, &error_base, &major, &minor)) {
        return "the X server has no XTEST extension";
    }
    return {};
}

std::string class_of(Display* display, Window window) {
    XClassHint hint{};
    // Both hint strings are Xlib allocations and are freed; only the class part is returned.
    if (XGetClassHint(display, window, &hint) == 0) return {};
    std::string result = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return result;
}

bool matches(Display* display, Window window, const WindowMatch& match) {
    if (!match.name.empty() && window_name(display, window) != match.name) return false;
    if (!match.class_name.empty() && class_of(display, window) != match.class_name) return false;
    // An empty name or class matches any window; viewable further requires the window and all its
    // ancestors to be mapped.
    if (!match.viewable) return true;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Depth-first from window, the window itself before its children; the first match is returned, or
// 0. A window that vanished makes XQueryTree fail, and its subtree counts as no match.
Window search(Display* display, Window window, const WindowMatch& match) {
    if (matches(display, window, match)) return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = search(display, children[i], match);
    if (children != nullptr) XFree(children);
    return found;
}

// Scales a masked field to 0-255: with mask 0xF800 the field has 31 steps, so 31 gives 255 and 16
// gives 131.
uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<uint32_t>(maximum == 255 ? value : value * 255 / maximum);
}

}  // namespace

XSession::~XSession() {
    // The connection is closed before the server it may be attached to is ended.
    if (display != nullptr) XCloseDisplay(display);
    display = nullptr;
    server.reset();
}

std::string start_session(XSession& session, int width, int height) {
    session.server = std::make_unique<PrivateXServer>(width, height);
    // When the server did not start, display stays null and the server's reason is returned.
    if (!session.server->ready()) return session.server->error();
    return connect(session, session.server->name());
}

std::string join_session(XSession& session, const std::string& name) {
    return connect(session, name);
}

std::string display_name(const XSession& session) {
    return session.display != nullptr ? DisplayString(session.display) : "";
}

// The last X error code since the previous call, reset to 0; 0 means none.
int take_x_error() { return last_error.exchange(0); }

Window find_window(Display* display, const WindowMatch& match, Window top) {
    // A top of 0 searches the whole tree from the root window.
    return search(display, top != 0 ? top : DefaultRootWindow(display), match);
}

Window wait_for_window(Display* display, const WindowMatch& match,
                       std::chrono::milliseconds timeout, Window top) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A search runs before each deadline check, so a window that appears during the last sleep
        // is still found.
        if (const Window found = find_window(display, match, top)) return found;
        if (std::chrono::steady_clock::now() > give_up) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string window_name(Display* display, Window window) {
    char* name = nullptr;
    std::string result;
    // WM_NAME first; without it, _NET_WM_NAME as UTF8_STRING, reading up to 256 32-bit units, that
    // is 1024 bytes.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        result = name;
        XFree(name);
        return result;
    }
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_name, 0, 256, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        result.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return result;
}

// Climbs parents until the next one is the root, giving the top-level ancestor (a window manager's
// frame when the window was reparented); a failing XQueryTree stops at the current window.
Window outer_window(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    for (;;) {
        Window root_of = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root_of, &parent, &children, &count) == 0) return window;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) return window;
        window = parent;
    }
}

void place_on_screen(Display* display, Window window) {
    int x = 0, y = 0;
    Window child = 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                               &child)) {
        return;
    }
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    const bool on_screen = x >= 0 && y >= 0 && x + attributes.width <= screen_width &&
                           y + attributes.height <= screen_height;
    // A window larger than the screen is left where it is; a smaller one partly off-screen moves
    // to (16, 16), and XSync waits until the server has done it.
    if (!on_screen && attributes.width <= screen_width && attributes.height <= screen_height) {
        XMoveWindow(display, window, 16, 16);
        XSync(display, False);
    }
}

void focus_window(Display* display, Window window) {
    // The pointer is also moved into the window at (100, 100); RevertToPointerRoot decides where
    // focus goes if the window disappears.
    XWarpPointer(display, 0, window, 0, 0, 0, 0, 100, 100);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

// The close request a window manager sends, sent straight to the window with an empty event mask,
// so only the window's owning client receives it.
void ask_to_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

namespace {

struct HeldKey {
    KeyModifier flag;
    KeySym keysym;
};
// Modifiers are pressed in this order and released in reverse.
constexpr std::array<HeldKey, 3> held_keys = {{
    {shift, XK_Shift_L},
    {control, XK_Control_L},
    {alt, XK_Alt_L},
}};

}  // namespace

// Ctrl+Shift on XK_a gives Shift down, Ctrl down, a down, a up, Ctrl up, Shift up; a keysym with
// no keycode on the server gives no strokes at all.
std::vector<KeyStroke> key_strokes(Display* display, unsigned long keysym, unsigned modifiers) {
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) return {};
    std::vector<KeyStroke> strokes;
    for (const HeldKey& held : held_keys) {
        if (modifiers & held.flag) {
            strokes.push_back({XKeysymToKeycode(display, held.keysym), true});
        }
    }
    strokes.push_back({keycode, true});
    strokes.push_back({keycode, false});
    for (auto held = held_keys.rbegin(); held != held_keys.rend(); ++held) {
        if (modifiers & held->flag) {
            strokes.push_back({XKeysymToKeycode(display, held->keysym), false});
        }
    }
    return strokes;
}

std::vector<KeyStroke> text_strokes(Display* display, const std::string& text) {
    std::vector<KeyStroke> strokes;
    for (const char c : text) {
        std::vector<KeyStroke> typed;
        if (c == '\n') {
            typed = key_strokes(display, XK_Return);
        } else if (c == '\b') {
            typed = key_strokes(display, XK_BackSpace);
        } else {
            // Latin-1 keysyms are the character codes themselves.
            const KeySym keysym = static_cast<unsigned char>(c);
            const KeyCode keycode = XKeysymToKeycode(display, keysym);
            // A character with no key in the current keymap is skipped silently.
            if (keycode == 0) continue;
            // If the key's unshifted keysym differs from the character, Shift is needed, as for
            // '!' on the '1' key of a US layout.
            const bool needs_shift = XkbKeycodeToKeysym(display, keycode, 0, 0) != keysym;
            typed = key_strokes(display, keysym, needs_shift ? shift : no_modifier);
        }
        strokes.insert(strokes.end(), typed.begin(), typed.end());
    }
    return strokes;
}

void send_key_event(Display* display, Window window, unsigned long keysym, bool down,
                    unsigned modifiers) {
    // A synthetic event sent straight to window, with modifiers carried only in its state field
    // and no keys held; clients can tell it from real input by its send_event flag.
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.state = ((modifiers & shift) ? ShiftMask : 0u) |
                       ((modifiers & control) ? ControlMask : 0u) |
                       ((modifiers & alt) ? Mod1Mask : 0u);
    event.xkey.keycode = XKeysymToKeycode(display, keysym);
    XSendEvent(display, window, True, down ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

void send_strokes(Display* display, const std::vector<KeyStroke>& strokes,
                  std::chrono::milliseconds gap) {
    for (size_t i = 0; i < strokes.size(); ++i) {
        XTestFakeKeyEvent(display, strokes[i].keycode, strokes[i].down ? True : False, CurrentTime);
        // With no gap, events are flushed only once at the end, so the server receives them in one
        // batch.
        if (gap.count() == 0) continue;
        XFlush(display);
        if (i + 1 < strokes.size()) std::this_thread::sleep_for(gap);
    }
    XFlush(display);
}

bool capture_window(Display* display, Window window, glyph_reader::Picture& picture,
                    std::string& error) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        error = "the window is gone";
        return false;
    }
    if (attributes.map_state != IsViewable) {
        error = "the window is not shown";
        return false;
    }
    // Clears any earlier error so that a failure below reports only its own code.
    take_x_error();
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        // XGetImage waits for the server's reply, so an error it caused has already reached the
        // handler.
        error = "the window could not be captured (X error " + std::to_string(take_x_error()) + ")";
        return false;
    }
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // A 24-bit server keeps 0x00RRGGBB words: rows are copied whole, which keeps a read-back of
    // the window at a few milliseconds. Any other layout goes pixel by pixel.
    const bool host_order =
        (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    const bool plain_words = host_order && image->bits_per_pixel == 32 &&
                             image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                             image->blue_mask == 0xFF;
    for (int y = 0; y < picture.height; ++y) {
        uint32_t* row =
            &picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)];
        if (plain_words) {
            // bytes_per_line may include padding beyond width * 4, so each row starts at its own
            // offset.
            std::memcpy(row, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<size_t>(picture.width) * 4);
            // Only the 0x00RRGGBB bits are kept, so the top byte never spoils comparison with the
            // reference colours.
            for (int x = 0; x < picture.width; ++x) row[x] &= 0xFFFFFFu;
            continue;
        }
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x] = (channel(pixel, image->red_mask) << 16) |
                     (channel(pixel, image->green_mask) << 8) | channel(pixel, image->blue_mask);
        }
    }
    // Every path that reaches here has an image, and it is freed before returning.
    XDestroyImage(image);
    return true;
}

}  // namespace x_session
