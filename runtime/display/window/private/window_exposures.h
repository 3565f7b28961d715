// The window's exposures: the Expose events the window library's connection reads, noted as
// Xlib converts them. freeglut answers an exposure only by calling the display callback, which
// cannot tell it from the redisplay tick; while the program is paused the presentation swaps
// nothing, so an exposed window must be painted again on purpose. Window thread only.
#pragma once

// Starts noting exposures on the current GL context's connection; once, after the window exists.
void watch_exposures();
// Whether an exposure came since the last call.
bool take_exposure();
// The same without clearing it.
bool exposure_pending();
