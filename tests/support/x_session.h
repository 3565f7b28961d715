// An X session of a test's own, shared by every suite that meets a real X server and by the
// bench's probe: a connection to a private server it starts, or to the server it is given; a
// window found by its name or class anywhere in the window tree; keys typed through the X test
// extension; the window's picture read back, and for the game's 640x400 window its text (the
// glyph reader). No window manager runs on a private server, so the session also does the little
// a manager would: it places a window on the screen, gives it the focus and asks it to close.
//
// Xlib's macros (None, Bool, Status) clash with other headers, so this header declares the two
// Xlib names it needs instead of including Xlib.h; a file that speaks X itself includes Xlib.h
// after the others.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/glyph_reader.h"
#include "tests/support/private_x_server.h"

typedef struct _XDisplay Display;  // as Xlib declares them
typedef unsigned long Window;

namespace x_session {

// A connection of its own to an X server, and the server when the session started it. Ending
// the session closes the connection and ends its server.
struct XSession {
    std::unique_ptr<PrivateXServer> server;  // null when the session joined a server
    Display* display = nullptr;

    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();
};

// Starts a private server with a screen of `width` x `height` and connects to it; joins the
// server `name` names (empty: $DISPLAY). Each gives what went wrong, or an empty string. Either
// checks that the server has the X test extension, and makes X errors answers of the calls that
// caused them (take_x_error) rather than the end of the process.
std::string start_session(XSession& session, int width, int height);
std::string join_session(XSession& session, const std::string& name);
// The display name (":N") of the session's server.
std::string display_name(const XSession& session);
// The code of the last X error a connection of this process met since the last call; 0 when none.
int take_x_error();

// ---- Windows ----

// What a window is found by: its title (WM_NAME, or _NET_WM_NAME), the class of its WM_CLASS;
// an empty field matches any. With `viewable`, only a window shown on the screen matches.
struct WindowMatch {
    std::string name;
    std::string class_name;
    bool viewable = false;
};

// The first window in a depth-first walk of the tree from `top` (0: the root window), `top`
// itself included, that matches; 0 when none does. Windows that go away during the walk are
// passed over.
Window find_window(Display* display, const WindowMatch& match, Window top = 0);
// Polls find_window every 10 ms until a window matches or `timeout` has passed (0 then).
Window wait_for_window(Display* display, const WindowMatch& match,
                       std::chrono::milliseconds timeout, Window top = 0);
// The window's title (WM_NAME, or _NET_WM_NAME); empty when it has none.
std::string window_name(Display* display, Window window);
// The window's ancestor that is a child of the root: a window manager's frame, or the window.
Window outer_window(Display* display, Window window);

// A window opened with no manager may stand partly off the screen (freeglut's opens at -1, -1),
// where it cannot be read back: moves it to (16, 16) when it fits on the screen.
void place_on_screen(Display* display, Window window);
// Gives the window the keyboard focus and the pointer, as a manager does for the window the user
// works in, so that keys typed through the X test extension reach it.
void focus_window(Display* display, Window window);
// Asks the window to close as a manager does (WM_DELETE_WINDOW in WM_PROTOCOLS).
void ask_to_close(Display* display, Window window);

// ---- Keys ----

// Modifier keys held around a key (their left-hand keys).
enum KeyModifier : unsigned { no_modifier = 0, shift = 1, control = 2, alt = 4 };

// One press or release of a key of the server's keyboard.
struct KeyStroke {
    unsigned keycode = 0;
    bool down = false;
};

// The strokes of the key of `keysym` pressed and released with `modifiers` held around it;
// empty when the keyboard has no key for it.
std::vector<KeyStroke> key_strokes(Display* display, unsigned long keysym,
                                   unsigned modifiers = no_modifier);
// The strokes that type `text`: printable ASCII (Shift held where the keyboard needs it), '\n'
// Return, '\b' BackSpace. Characters the keyboard has no key for are left out.
std::vector<KeyStroke> text_strokes(Display* display, const std::string& text);
// A press or release of the key of `keysym` with `modifiers` held, sent to `window` itself as an
// event. Typed through the X test extension, a key goes to whichever window has the focus, which
// on a display shared by several tests may be another test's window; an event sent to the window
// itself cannot go astray.
void send_key_event(Display* display, Window window, unsigned long keysym, bool down,
                    unsigned modifiers = no_modifier);
// Sends the strokes through the X test extension to whichever window has the focus, flushing
// each and waiting `gap` between two of them (not after the last); with no gap, back to back
// with one flush at the end, as fast as a client can send them.
void send_strokes(Display* display, const std::vector<KeyStroke>& strokes,
                  std::chrono::milliseconds gap);

// ---- Pictures and text ----

// The window's picture at its present size (0x00RRGGBB), for the glyph reader
// (glyph_reader::decode_picture) or a comparison of pixels. False, with why in `error`, when it
// cannot be read: gone, not shown, or partly off the screen.
bool capture_window(Display* display, Window window, glyph_reader::Picture& picture,
                    std::string& error);

}  // namespace x_session
