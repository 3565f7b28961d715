// What a frame of a page must hold, pixel for pixel: the page drawn cell by cell with the
// runtime's own cell painter, the way a builder's first pass over it draws every cell. Tests
// compare the builder's frames with it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/text/screen.h"

// The page in blink phase `blink_phase` (0: blinking cells and the cursor in their first phase),
// the cursor where the page shows it.
std::vector<uint32_t> reference_frame(const Image& image, int32_t blink_phase);
