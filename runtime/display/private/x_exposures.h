// Exposures of the window, seen as Xlib reads them from freeglut's connection. freeglut answers
// an expose by calling the display callback, as it does for a redisplay the window asked for
// itself; the presentation needs to tell the two apart, since only an expose means the picture
// on the screen was damaged. Window thread only.
#pragma once

// Hooks the event conversion of the current GL context's X connection (after the window exists).
void watch_exposures();

// True when the window was exposed since the last take; clears it.
bool take_exposure();
// The same without clearing it.
bool exposure_pending();
