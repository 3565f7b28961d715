/*
 * Implements the desktop helpers on the X connection the WindowSession already holds: requests go
 * to the window manager as EWMH client messages to the root window, pointer input is faked through
 * XTest, and state is read back from window properties and geometry. WindowManager turns a game
 * launch into a shell script that starts the manager under setsid, writes its process id to a
 * file, waits for the manager to announce itself and then execs the game; the destructor reads
 * that file back to end the manager's process group. The frame helpers combine _NET_FRAME_EXTENTS
 * with the client's position on the root, so clicks and drags land on the frame as drawn.
 * capture_scaled samples a captured window of any size back to the game's frame size before
 * decoding it, and wait_for_scaled polls it.
 */
#include "tests/desktop/desktop_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace desktop {

namespace {

Display* display_of(WindowSession& session) { return static_cast<Display*>(session.x_display()); }

// False for only_if_exists: a name the server does not know yet is created, so these lookups do
// not come back as None.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A client message to the root window, as EWMH asks of pagers and applications.
void send_to_manager(WindowSession& session, const char* type, std::initializer_list<long> data) {
    Display* display = display_of(session);
    // Zeroed first, so the data slots a caller leaves out (three of five for _NET_ACTIVE_WINDOW)
    // go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = session.window_id();
    event.xclient.message_type = atom(display, type);
    // Format 32 makes the payload five longs; callers here pass at most five values, as data.l has
    // room for no more.
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) event.xclient.data.l[i++] = value;
    // The manager selects SubstructureRedirect on the root, so a message sent there with these
    // masks reaches it rather than the game's window.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Flushed at once because callers go straight on to sleeping or to faking pointer input that
    // the manager must see after this message.
    XFlush(display);
}

// Reads up to 1024 items; an absent property, another type or another format gives an empty
// vector. Xlib hands format-32 data to the client as an array of long, hence the cast below.
std::vector<long> long_property(Display* display, Window window, const char* name, Atom type) {
    std::vector<long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom(display, name), 0, 1024, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (actual == type && format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        // Freed whenever Xlib returned data, including when the type or format did not match.
        XFree(data);
    }
    return values;
}

// The frame as the manager draws it: the window's own rectangle on the root widened by
// _NET_FRAME_EXTENTS (left, right, top, bottom). The manager's outer window may be larger still,
// by invisible borders that take presses for resizing.
struct VisibleFrame {
    // Inclusive edges: right is left + width - 1.
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    int title_height = 0;
};

VisibleFrame visible_frame(WindowSession& session) {
    Display* x = display_of(session);
    std::vector<long> extents =
        long_property(x, session.window_id(), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Without extents (no manager, or the stubborn one) the frame is the client rectangle itself
    // and title_height is 0, which click_close_button takes as no title bar.
    if (extents.size() != 4) extents.assign(4, 0);
    int client_x = 0, client_y = 0;
    Window child = 0;
    // The origin is translated to the root, through any frame windows the manager has put around
    // the client.
    XTranslateCoordinates(x, session.window_id(), DefaultRootWindow(x), 0, 0, &client_x, &client_y,
                          &child);
    const acceptance::WindowGeometry size = session.window_geometry();
    VisibleFrame frame;
    // Example: client at (100, 50), 640x400, extents {1, 1, 24, 1}: left 99, right 100 + 639 + 1 =
    // 740, top 26, bottom 50 + 399 + 1 = 450, title_height 24.
    frame.left = client_x - static_cast<int>(extents[0]);
    frame.right = client_x + size.width - 1 + static_cast<int>(extents[1]);
    frame.top = client_y - static_cast<int>(extents[2]);
    frame.bottom = client_y + size.height - 1 + static_cast<int>(extents[3]);
    frame.title_height = static_cast<int>(extents[2]);
    return frame;
}

// Where a user takes the frame's bottom-right corner: just outside the visible corner, within the
// manager's invisible border where it has one, else on the visible border's corner.
std::pair<int, int> frame_corner(WindowSession& session) {
    const VisibleFrame visible = visible_frame(session);
    const Rect outer = frame_rect(session);
    // Example: visible right 740 and outer x 90, width 660 gives min(748, 743) = 743, inside the
    // invisible border; an outer window of x 99, width 642 gives min(739, 743) = 739, on the
    // visible edge. The -2 keeps the point one pixel inside the outer window.
    return {std::min(outer.x + outer.width - 2, visible.right + 3),
            std::min(outer.y + outer.height - 2, visible.bottom + 3)};
}

void fake_pointer(Display* display, int x, int y) {
    // Screen -1 means the pointer's current screen; the short sleep lets the server and manager
    // handle each step before the next.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    acceptance::sleep_for(milliseconds(15));
}

void fake_button(Display* display, bool down) {
    // Button 1, the left button; press or release by `down`.
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
    acceptance::sleep_for(milliseconds(30));
}

// The argv the launch script runs as "$@" after its three fixed arguments.
std::vector<std::string> manager_command(ManagerKind kind) {
    switch (kind) {
        case ManagerKind::metacity:
            return {"metacity", "--replace"};
        case ManagerKind::xfwm4:
            // Its settings come from a daemon on the session's message bus.
            return {"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"};
        case ManagerKind::stubborn_yielding:
            return {STUBBORN_MANAGER, "--yield"};
        case ManagerKind::stubborn_refusing:
            return {STUBBORN_MANAGER, "--refuse"};
    }
    return {};
}

// The stubborn managers frame nothing, so wait_until_managing does not wait for a frame with them.
bool is_stubborn(ManagerKind kind) {
    return kind == ManagerKind::stubborn_yielding || kind == ManagerKind::stubborn_refusing;
}

}  // namespace

std::string display_name(WindowSession& session) { return DisplayString(display_of(session)); }

// Example: ":1.0" has its colon at 0 and dot at 2, so substr(1, 1) is "1" and the path is
// /tmp/.X11-unix/X1; ":7" has no dot, the length is npos and the rest, "7", is taken. A name
// without a colon gives an empty path.
std::string x_socket_path(WindowSession& session) {
    const std::string name = display_name(session);
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return {};
    const size_t dot = name.find('.', colon);
    return "/tmp/.X11-unix/X" + name.substr(colon + 1, dot == std::string::npos ? dot : dot - colon - 1);
}

pid_t own_x_server_pid(WindowSession& session) {
    // The process at the other end of the server's socket, as the kernel reports it.
    const std::string path = x_socket_path(session);
    // SOCK_CLOEXEC keeps this descriptor out of any child started while it is open.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path too long for sun_path and always leaves it terminated.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool known = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    close(fd);
    // A failed connect or getsockopt, or no pid from the kernel, reads as no server of ours.
    if (!known || peer.pid <= 0) return -1;
    std::ifstream stat("/proc/" + std::to_string(peer.pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis: state, then the parent's id.
    const size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream fields(line.substr(close_paren + 1));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    // Only a server whose parent is this very process counts.
    return parent == getpid() ? peer.pid : -1;
}

const char* manager_name(ManagerKind kind) {
    switch (kind) {
        case ManagerKind::metacity:
            return "metacity";
        case ManagerKind::xfwm4:
            return "xfwm4";
        case ManagerKind::stubborn_yielding:
            return "stubborn_yielding";
        case ManagerKind::stubborn_refusing:
            return "stubborn_refusing";
    }
    return "?";
}

// The file holds the pid the launch script wrote for the setsid-started manager; as leader of its
// own process group, -pid addresses the whole group.
WindowManager::~WindowManager() {
    std::ifstream file(group_file_);
    long group = -1;
    // Returns when launch was never called, the file is unreadable, or the value is 0 or 1: kill
    // with 0 or -1 would reach this process's own group or every process it may signal.
    if (group_file_.empty() || !(file >> group) || group <= 1) return;
    const auto group_id = static_cast<pid_t>(group);
    kill(-group_id, SIGTERM);
    const auto give_up = acceptance::now() + std::chrono::seconds(3);
    // kill with signal 0 succeeds while any member of the group lives; the wait lasts at most 3 s.
    while (kill(-group_id, 0) == 0 && acceptance::now() < give_up) {
        acceptance::sleep_for(milliseconds(10));
    }
    // Whatever of the group is left (the message bus, the settings daemon) goes too.
    kill(-group_id, SIGKILL);
}

acceptance::LaunchOptions WindowManager::launch(const acceptance::LaunchOptions& game,
                                                const std::string& case_name) {
    const std::string folder = acceptance::artifact_folder() + "/acceptance_logs/";
    group_file_ = folder + case_name + ".manager_group";
    // A group file left from an earlier run is removed, so the destructor never reads a stale id.
    std::remove(group_file_.c_str());
    // $1 the group file, $2 the manager's log, $3 the game; the manager's command follows.
    const std::string script =
        "group_file=$1; log=$2; game=$3; shift 3\n"
        "NO_AT_BRIDGE=1 setsid \"$@\" </dev/null >\"$log\" 2>&1 &\n"
        "echo $! >\"$group_file\"\n"
        "tries=0\n"
        "until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '#'; do\n"
        "  tries=$((tries + 1)); [ $tries -gt 400 ] && break; sleep 0.05\n"
        "done\n"
        "exec \"$game\"\n";
    acceptance::LaunchOptions launch = game;
    launch.program = "/bin/sh";
    // "launch_under_manager" becomes the script's $0; xprop's answer holds a '#' only once the
    // property names a window, and after 400 tries of 0.05 s (about 20 s) the game starts
    // regardless.
    launch.arguments = {"-c", script, "launch_under_manager", group_file_,
                        folder + case_name + ".manager.log", game.program};
    // Appended after the game's path, so after `shift 3` they are exactly "$@".
    for (const std::string& word : manager_command(kind_)) launch.arguments.push_back(word);
    return launch;
}

::testing::AssertionResult WindowManager::wait_until_managing(WindowSession& session) {
    Display* x = display_of(session);
    const auto give_up = acceptance::now() + std::chrono::seconds(20);
    // With a stubborn manager the loop body never runs and the focus is given at once.
    while (!is_stubborn(kind_)) {
        // Framed: the window has an ancestor below the root.
        if (x_session::outer_window(x, session.window_id()) != session.window_id() &&
            !long_property(x, session.window_id(), "_NET_FRAME_EXTENTS", XA_CARDINAL).empty()) {
            break;
        }
        if (acceptance::now() > give_up) {
            return ::testing::AssertionFailure() << manager_name(kind_)
                                                 << " did not frame the window in 20 s";
        }
        acceptance::sleep_for(milliseconds(50));
    }
    // The window the user works in has the focus, whichever way the manager hands it out.
    send_to_manager(session, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    acceptance::sleep_for(milliseconds(200));
    // Set directly as well, in case the manager ignored the request; XSync waits until the server
    // has handled it.
    XSetInputFocus(x, session.window_id(), RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    return ::testing::AssertionSuccess();
}

void request_maximize(WindowSession& session, bool maximized) {
    Display* x = display_of(session);
    // EWMH data: action 1 adds and 0 removes, both maximized states at once, source 2.
    send_to_manager(session, "_NET_WM_STATE",
                    {maximized ? 1 : 0, static_cast<long>(atom(x, "_NET_WM_STATE_MAXIMIZED_VERT")),
                     static_cast<long>(atom(x, "_NET_WM_STATE_MAXIMIZED_HORZ")), 2});
}

void click_close_button(WindowSession& session) {
    Display* x = display_of(session);
    const VisibleFrame frame = visible_frame(session);
    if (frame.title_height <= 0) {
        ADD_FAILURE() << "the window has no title bar: no manager framed it";
        return;
    }
    // Example: right 740, top 26, title_height 24 puts the click at (728, 38).
    fake_pointer(x, frame.right - frame.title_height / 2, frame.top + frame.title_height / 2);
    fake_button(x, true);
    fake_button(x, false);
}

void request_size_by_manager(WindowSession& session, int width, int height) {
    // Width and height given, the request from a pager, the window's own gravity.
    const long flags = (1L << 10) | (1L << 11) | (2L << 12);
    send_to_manager(session, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
}

void drag_frame_corner(WindowSession& session, int by) {
    Display* x = display_of(session);
    const auto [corner_x, corner_y] = frame_corner(session);
    fake_pointer(x, corner_x, corner_y);
    fake_button(x, true);
    // Moves in 10-pixel steps: `by` 35 stops at 30, and `by` under 10 moves nothing before the
    // release.
    for (int moved = 10; moved <= by; moved += 10) fake_pointer(x, corner_x + moved, corner_y + moved);
    fake_button(x, false);
}

void manager_resize_by_pointer(WindowSession& session, int by) {
    Display* x = display_of(session);
    const auto [corner_x, corner_y] = frame_corner(session);
    fake_pointer(x, corner_x, corner_y);
    fake_button(x, true);
    // _NET_WM_MOVERESIZE data: root x and y, direction 4 (size from bottom-right), button 1,
    // source 2.
    constexpr long bottom_right = 4;
    // Sent with the button already down, so the manager finds it pressed when it starts its
    // resize; the 100 ms sleep lets it begin before the pointer moves.
    send_to_manager(session, "_NET_WM_MOVERESIZE", {corner_x, corner_y, bottom_right, 1, 2});
    acceptance::sleep_for(milliseconds(100));
    for (int moved = 10; moved <= by; moved += 10) fake_pointer(x, corner_x + moved, corner_y + moved);
    fake_button(x, false);
}

SizeHints size_hints(WindowSession& session) {
    SizeHints result;
    XSizeHints hints{};
    long supplied = 0;
    // No WM_NORMAL_HINTS on the window leaves found false and every other field at its default.
    if (XGetWMNormalHints(display_of(session), session.window_id(), &hints, &supplied) == 0) {
        return result;
    }
    result.found = true;
    result.has_min = (hints.flags & PMinSize) != 0;
    result.has_max = (hints.flags & PMaxSize) != 0;
    result.min_width = hints.min_width;
    result.min_height = hints.min_height;
    result.max_width = hints.max_width;
    result.max_height = hints.max_height;
    return result;
}

std::vector<std::string> allowed_actions(WindowSession& session) {
    Display* x = display_of(session);
    std::vector<std::string> names;
    for (const long action :
         long_property(x, session.window_id(), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
        // An atom the server cannot name comes back null and is skipped.
        char* name = XGetAtomName(x, static_cast<Atom>(action));
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

bool window_maximized(WindowSession& session) {
    Display* x = display_of(session);
    const Atom vertical = atom(x, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horizontal = atom(x, "_NET_WM_STATE_MAXIMIZED_HORZ");
    // Either state is enough: a window maximized in one direction only also reads as maximized.
    for (const long state : long_property(x, session.window_id(), "_NET_WM_STATE", XA_ATOM)) {
        if (static_cast<Atom>(state) == vertical || static_cast<Atom>(state) == horizontal) {
            return true;
        }
    }
    return false;
}

Rect frame_rect(WindowSession& session) {
    Display* x = display_of(session);
    const Window outer = x_session::outer_window(x, session.window_id());
    Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The position is relative to the outer window's parent, the root for a top-level frame; the
    // border width is left out.
    XGetGeometry(x, outer, &root, &left, &top, &width, &height, &border, &depth);
    return {left, top, static_cast<int>(width), static_cast<int>(height)};
}

std::vector<long> manager_counts(WindowSession& session) {
    Display* x = display_of(session);
    // Only the stubborn manager sets this root property; with other managers the vector is empty.
    return long_property(x, DefaultRootWindow(x), "_TEST_MANAGER_COUNTS", XA_CARDINAL);
}

void forget_configure_notifies(WindowSession& session) {
    Display* x = display_of(session);
    // Synced first so every event the server has sent so far is in the queue; only this window's
    // ConfigureNotify events are dropped, others stay.
    XSync(x, False);
    XEvent event{};
    while (XCheckTypedWindowEvent(x, session.window_id(), ConfigureNotify, &event)) {
    }
}

ConfigureCount count_configure_notifies(WindowSession& session, milliseconds period,
                                        int size_width, int size_height) {
    Display* x = display_of(session);
    ConfigureCount count;
    const auto until = acceptance::now() + period;
    for (;;) {
        // Each pass syncs before draining, so events caused by requests up to now are counted in
        // this pass rather than after the period ends.
        XSync(x, False);
        XEvent event{};
        while (XCheckTypedWindowEvent(x, session.window_id(), ConfigureNotify, &event)) {
            ++count.all;
            if (event.xconfigure.width != size_width || event.xconfigure.height != size_height) {
                ++count.other_size;
            }
            // Only the first 12 sizes are written out, which keeps the failure text short when
            // dozens arrive.
            if (count.all <= 12) {
                count.sizes.append(" ")
                    .append(std::to_string(event.xconfigure.width))
                    .append("x")
                    .append(std::to_string(event.xconfigure.height));
            }
        }
        if (acceptance::now() >= until) return count;
        acceptance::sleep_for(milliseconds(10));
    }
}

::testing::AssertionResult wait_for_steady_size(WindowSession& session, int width, int height,
                                                milliseconds timeout, milliseconds steady) {
    const auto give_up = acceptance::now() + timeout;
    auto held_since = acceptance::now();
    acceptance::WindowGeometry last{};
    while (acceptance::now() < give_up) {
        const acceptance::WindowGeometry now_size = session.window_geometry();
        if (now_size.width != width || now_size.height != height) {
            // Any other size restarts the steady period; a `steady` of zero succeeds on the first
            // matching reading.
            held_since = acceptance::now();
        } else if (acceptance::now() - held_since >= steady) {
            return ::testing::AssertionSuccess();
        }
        // Kept for the failure text; it stays 0x0 if the loop never ran.
        last = now_size;
        acceptance::sleep_for(milliseconds(20));
    }
    return ::testing::AssertionFailure() << "the window did not settle at " << width << "x"
                                         << height << " within " << timeout.count()
                                         << " ms; it is " << last.width << "x" << last.height;
}

::testing::AssertionResult capture_scaled(WindowSession& session, FullscreenMode mode,
                                          Screen& screen) {
    acceptance::Picture window;
    std::string problem;
    if (!x_session::capture_window(display_of(session), session.window_id(), window, problem)) {
        return ::testing::AssertionFailure() << problem;
    }
    const acceptance::WindowGeometry size{window.width, window.height};
    if (size.width <= 0 || size.height <= 0) {
        return ::testing::AssertionFailure() << "the window has no size";
    }
    using acceptance::frame_height;
    using acceptance::frame_width;
    const Viewport viewport =
        compute_viewport(frame_width, frame_height, size.width, size.height, mode, false);
    acceptance::Picture picture;
    picture.width = frame_width;
    picture.height = frame_height;
    picture.pixels.resize(static_cast<size_t>(frame_width * frame_height));
    for (int fy = 0; fy < frame_height; ++fy) {
        for (int fx = 0; fx < frame_width; ++fx) {
            const PixelRect covered = frame_rect_to_window(viewport, fx, fy, fx, fy);
            // The middle of the window pixels a frame pixel covers: covered columns 10 to 12 give
            // wx 11. A frame pixel whose middle falls outside the window stays 0.
            const int wx = (covered.left + covered.right) / 2;
            const int wy = (covered.top + covered.bottom) / 2;
            uint32_t value = 0;
            if (wx >= 0 && wy >= 0 && wx < size.width && wy < size.height) {
                value = window.pixels[static_cast<size_t>(wy) * static_cast<size_t>(size.width) +
                                      static_cast<size_t>(wx)];
            }
            picture.pixels[static_cast<size_t>(fy * frame_width + fx)] = value;
        }
    }
    std::string error;
    // A sample that lands on a blended or wrong pixel makes the frame undecodable, and the failure
    // names the window size.
    if (!acceptance::decode_picture(picture, screen, error)) {
        return ::testing::AssertionFailure()
               << "the " << size.width << "x" << size.height << " window shows no exact text frame: "
               << error;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult wait_for_scaled(WindowSession& session, FullscreenMode mode,
                                           const std::string& what,
                                           const acceptance::ScreenCondition& condition,
                                           Screen* screen, milliseconds timeout) {
    const auto give_up = acceptance::now() + timeout;
    std::string last_problem = "no capture";
    Screen last{};
    bool have_last = false;
    while (acceptance::now() < give_up) {
        // Checked before each capture, so a game that has ended fails at once with its log tail
        // instead of running to the timeout.
        if (!session.program_running()) {
            return ::testing::AssertionFailure() << "the program ended while waiting for " << what
                                                 << "\n" << session.log_tail();
        }
        Screen current{};
        const ::testing::AssertionResult captured = capture_scaled(session, mode, current);
        if (captured) {
            // The last decoded screen is kept so a timeout can show what the window last showed.
            last = current;
            have_last = true;
            if (condition(current)) {
                if (screen != nullptr) *screen = current;
                return ::testing::AssertionSuccess();
            }
            last_problem = "the condition did not hold";
        } else {
            last_problem = captured.message();
        }
        acceptance::sleep_for(milliseconds(50));
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "timed out waiting for " << what << ": " << last_problem << "\n";
    if (have_last) failure << acceptance::screen_text(last);
    return failure;
}

std::string read_log(const std::string& case_name) {
    std::ifstream log(acceptance::artifact_folder() + "/acceptance_logs/" + case_name + ".log");
    std::stringstream content;
    // A missing log file yields an empty string, the same as an empty log.
    content << log.rdbuf();
    return content.str();
}

}  // namespace desktop
