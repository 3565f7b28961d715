// Key reports delivered the way the window delivers them when it has no X event to go by: the
// window library's character or special-key number translated with the Shift and Ctrl keys the
// intake holds, then handed to the intake as a press or a release.
#pragma once

void deliver_character(unsigned char character, bool down);
void deliver_special(int special_key, bool down);
// Pause, or Break with Ctrl (Ctrl+Pause).
void deliver_pause(bool ctrl_held, bool down);
