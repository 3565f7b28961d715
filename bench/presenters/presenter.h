// The minimal presenters: the least a program with a 640x400 freeglut window (RGBA,
// double-buffered, as the game's) does to keep a picture on the screen, one way each. The probe
// measures their CPU beside the game's; they are references, not part of the game.
//
// Each program takes --fullscreen to fill the screen instead, the picture stretched. On standard
// output it writes "ready WIDTHxHEIGHT METHOD" once its first picture is on the screen at its
// final size (METHOD: swap, copy_sub_buffer, or swap_fallback when the changed rectangle cannot
// be presented alone), and on SIGTERM the paced ones write "presented N frames in S s" (counted
// from the ready line) before they end.
#pragma once

#include <cstdint>

namespace presenter {

constexpr int frame_width = 640;
constexpr int frame_height = 400;

// A rectangle of frame pixels, top-left origin.
struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A rectangle of window pixels, bottom-left origin as GL counts them.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the counter is drawn: 11 cells of 8x16 on the second row from column 32, the place and
// size of the game's countdown.
constexpr FrameRect counter_rect{31 * 8, 16, 11 * 8, 16};

// Opens the window (and, with --fullscreen in argv, asks for full screen), makes the picture's
// texture from the starting picture and registers `display` as the display callback, which also
// answers exposes.
void open_window(int argc, char** argv, const char* title, void (*display)());

// The picture in memory, 0x00RRGGBB, row-major, frame_width x frame_height.
uint32_t* picture();

// Draws `value` into the picture's counter rectangle, one lit or dark cell per bit, lowest bit
// last, so the rectangle changes on every new value.
void draw_counter(uint32_t value);

void upload_whole_picture();
void upload_rect(FrameRect rect);

// Draws the whole picture over the window (the viewport stretches it in full screen); with a
// scissor rectangle set, only that part.
void draw_picture();

// The window pixels that show `rect`, rounded outwards.
WindowRect window_rect_of(FrameRect rect);
WindowRect whole_window();

// How the frames reach the screen, for the ready line ("swap" unless set).
void set_method(const char* method);

// Counts a presented frame; the first one at the window's final size writes the ready line.
void note_presented();

// Calls `tick` every `interval_ms` on a steady schedule (a late tick does not make the next one
// early) until SIGTERM, then writes the count of frames presented and ends the program.
void run_every(double interval_ms, void (*tick)());

void run();

}  // namespace presenter
