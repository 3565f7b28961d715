// Reading back what the terminal presenter wrote: one UTF-8 character at a time.
#pragma once

#include <cstddef>
#include <string_view>

struct Utf8Character {
    char32_t code_point = 0;
    size_t length = 1;  // bytes it took; a sequence cut short by the end takes what is left
};

// The character that starts at `at` in `bytes` (which must be inside them).
Utf8Character decode_utf8(std::string_view bytes, size_t at);
