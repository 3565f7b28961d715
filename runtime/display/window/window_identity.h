// The window's identity on the desktop, which freeglut does not give it: the program it belongs
// to (WM_CLASS, instance "tarrowgate", class "Tarrowgate", which the desktop entry's
// StartupWMClass names), the process that owns it (_NET_WM_PID with WM_CLIENT_MACHINE, so a
// window manager can offer to end a game that stopped answering) and its icon (_NET_WM_ICON,
// drawn by draw_icon like the installed icon files).
#pragma once

#include <array>
#include <cstdint>

// The icon sizes the window offers, in pixels; the window manager and the task switcher pick
// the one that suits them.
constexpr auto window_icon_sizes = std::to_array<int32_t>({16, 24, 32, 48, 64, 128});

// Sets the identity on the window of the current GL context. The window thread calls it once,
// right after the window is created; without a current context it does nothing.
void set_window_identity();
