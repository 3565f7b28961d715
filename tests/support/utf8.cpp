/*
 * Decodes one UTF-8 character from its lead byte's length bits and the low six bits of each
 * following byte, without validating them.
 */
#include "tests/support/utf8.h"

Utf8Character decode_utf8(std::string_view bytes, size_t at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    Utf8Character character{byte, 1};
    if (byte >= 0xF0) {
        character = {byte & 0x07u, 4};
    } else if (byte >= 0xE0) {
        character = {byte & 0x0Fu, 3};
    } else if (byte >= 0xC0) {
        character = {byte & 0x1Fu, 2};
    }
    // Bytes C2 B7: the lead gives 0x02, then (0x02 << 6) | 0x37 = 0xB7.
    for (size_t k = 1; k < character.length && at + k < bytes.size(); ++k) {
        character.code_point = (character.code_point << 6) |
                               (static_cast<unsigned char>(bytes[at + k]) & 0x3Fu);
    }
    return character;
}
