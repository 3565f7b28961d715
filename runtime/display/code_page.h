// Code page 437, the character set of the text pages, as Unicode: what a presenter that writes
// text (a terminal, a web page's text rows) shows for each glyph the window draws.
#pragma once

#include <cstdint>

// The Unicode character showing the glyph of `code` (code 0, a blank glyph, shows as a space).
char16_t unicode_of_cp437(uint8_t code);
// The code page 437 character that shows `code_point`, or -1 when there is none.
int32_t cp437_of_unicode(char32_t code_point);
