// The window's key callbacks and the X key events behind them. freeglut reports a key only by its
// character or special-key number, and some keys not at all; the log records the key events of
// freeglut's own X connection as Xlib converts them, so each callback can deliver the key the
// event names. Window thread only.
#pragma once

// Hooks the event conversion of the current GL context's X connection (after the window exists).
void record_key_events();

// Between freeglut's event batches (the redisplay timer): delivers the recorded events freeglut
// dispatched without a callback (Pause, Break, the Shift+Tab press) and retires them.
void retire_dispatched_key_events();

// The freeglut keyboard callbacks.
void window_key_down(unsigned char character, int x, int y);
void window_key_up(unsigned char character, int x, int y);
void window_special_down(int key, int x, int y);
void window_special_up(int key, int x, int y);
