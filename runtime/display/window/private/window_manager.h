// What the window asks of the window manager about its size, on the window library's own
// connection and window (the current GL context's), on the window thread. A windowed game keeps
// the frame's size: the window says so in its hints, which managers read before they offer a
// maximize or a resize; full screen lifts them while it lasts.
#pragma once

#include <cstdint>

// WM_NORMAL_HINTS with minimum = maximum = this size (the library's other hints kept), and
// Motif functions without resize and maximize: managers then offer neither.
void fix_window_size(int32_t width, int32_t height);
// Lifts both, so the window may cover the screen.
void free_window_size();
// Whether the manager keeps the window maximized (_NET_WM_STATE holds either maximized state).
bool window_is_maximized();
// Asks the manager to leave the maximized state, as a pager or task bar does.
void leave_maximized_state();
