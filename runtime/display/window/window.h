// The window: one freeglut window with an OpenGL context, owned by the window thread. It shows
// the newest display frame scaled into the window, keeps a windowed frame at its own size,
// switches between the windowed and four full-screen presentations, and passes key events on to
// the key intake, each as the key the X event names (freeglut's character alone cannot tell
// Return from Ctrl+M, and it says nothing of Pause, Break or the Shift+Tab press). Everything
// here runs on the window thread inside freeglut callbacks.
#pragma once

// Start-up steps 17-20: window system, display-mode check (exit status 1 when impossible), the
// window "Untitled", the extension loader, the callbacks and the event loop. Never returns: if
// the event loop ever gives control back, the thread sleeps until the housekeeping thread's
// shutdown ends the process. A close request from the window manager only calls request_close;
// the window stays open.
[[noreturn]] void open_window_and_run(int argc, char** argv);

// Alt+Enter (from the key intake): the next full-screen variant, taken up by the next
// presentation, and a full redraw at the next builder pass.
void cycle_fullscreen();
