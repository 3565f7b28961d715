// The game on a desktop: what the desktop suites add to the acceptance driver. A window manager
// (a real one from Debian, or the suite's own stubborn one) on the session's private X server,
// requests a pager or a task bar would send to it, the window's hints and state as the manager
// reads them, the picture read back at any window size, and the session's X server itself, which
// the lost-display cases end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/display/window/presentation.h"
#include "tests/acceptance/game_play.h"

namespace desktop {

using acceptance::GameSession;
using acceptance::Screen;
using acceptance::WindowSession;
using std::chrono::milliseconds;

// The session's X server: its display name (":N"), the path of its socket, and its process id as
// the kernel names the other end of that socket; -1 unless that process is a child of this test
// process, so a case ends only a server it started itself.
std::string display_name(WindowSession& session);
std::string x_socket_path(WindowSession& session);
pid_t own_x_server_pid(WindowSession& session);

enum class ManagerKind { metacity, xfwm4, stubborn_yielding, stubborn_refusing };
const char* manager_name(ManagerKind kind);

// A window manager on the session's X server. It must run before the game starts, as on a
// desktop: the window library asks at start-up which requests the manager understands. So the
// game's launch becomes a shell that starts the manager in a session of its own (xfwm4 brings a
// private message bus and its settings daemon), waits until it announces itself on the root
// window and then becomes the game. The manager's whole process group is ended when this goes.
class WindowManager {
public:
    explicit WindowManager(ManagerKind kind) : kind_(kind) {}
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    // `game` launched under the manager; its case name names the manager's log and id files.
    acceptance::LaunchOptions launch(const acceptance::LaunchOptions& game,
                                     const std::string& case_name);
    // Waits until the manager has taken the session's window (framed it, or for the stubborn
    // manager, which frames nothing, at once), then gives that window the focus.
    ::testing::AssertionResult wait_until_managing(WindowSession& session);

private:
    ManagerKind kind_;
    std::string group_file_;
};

// Requests as a pager, a task bar or the title bar's buttons make them of the manager.
void request_maximize(WindowSession& session, bool maximized);
// A click on the close button of the manager's title bar: its rightmost button, centred half the
// title bar's height in from the visible frame's top-right corner, as metacity's and xfwm4's
// default themes draw it (the frame and the title bar's height from _NET_FRAME_EXTENTS).
void click_close_button(WindowSession& session);
void request_size_by_manager(WindowSession& session, int width, int height);  // _NET_MOVERESIZE_WINDOW
// A drag of the window frame's bottom-right corner with the pointer (XTest), `by` pixels right
// and down, in steps: just outside the visible corner where the manager has invisible resize
// borders (metacity), on the visible border's corner otherwise (xfwm4).
void drag_frame_corner(WindowSession& session, int by);
// The manager's own interactive resize (_NET_WM_MOVERESIZE from the bottom-right corner), then
// the pointer moved `by` pixels and let go.
void manager_resize_by_pointer(WindowSession& session, int by);

// The window's WM_NORMAL_HINTS as the manager reads them.
struct SizeHints {
    bool found = false;
    bool has_min = false, has_max = false;
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
};
SizeHints size_hints(WindowSession& session);
// The names of the actions the manager offers for the window (_NET_WM_ALLOWED_ACTIONS).
std::vector<std::string> allowed_actions(WindowSession& session);
// Whether _NET_WM_STATE holds either maximized state.
bool window_maximized(WindowSession& session);
// The outer frame's geometry on the root window (the window itself without a manager).
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
Rect frame_rect(WindowSession& session);
// The stubborn manager's counts: configure requests, requests to leave the maximized state,
// requests to maximize.
std::vector<long> manager_counts(WindowSession& session);

// ConfigureNotify events of the window (real ones, and those a manager sends when it refuses a
// request or moves the window) on the session's connection: forget those seen so far, then count
// the new ones for `period`. A window and a manager fighting over its size show here as dozens a
// second.
struct ConfigureCount {
    int all = 0;
    int other_size = 0;  // those giving the window another size than `size_width` x `size_height`
    std::string sizes;   // the first few sizes given
};
void forget_configure_notifies(WindowSession& session);
ConfigureCount count_configure_notifies(WindowSession& session, milliseconds period,
                                        int size_width = 640, int size_height = 400);
// Waits until the window has this size and has kept it for `steady`.
::testing::AssertionResult wait_for_steady_size(WindowSession& session, int width, int height,
                                                milliseconds timeout, milliseconds steady);

// The picture at any window size: the window captured whole and each frame pixel sampled at
// the middle of the window pixels it covers (where the viewport of `mode` puts it), then
// decoded. Exact for unsmoothed presentations.
::testing::AssertionResult capture_scaled(WindowSession& session, FullscreenMode mode,
                                          Screen& screen);
// Polls capture_scaled until `condition` holds.
::testing::AssertionResult wait_for_scaled(WindowSession& session, FullscreenMode mode,
                                           const std::string& what,
                                           const acceptance::ScreenCondition& condition,
                                           Screen* screen = nullptr,
                                           milliseconds timeout = milliseconds(10000));

// The log file the game writes in `case_name`'s session, whole.
std::string read_log(const std::string& case_name);

}  // namespace desktop
