/*
 * Compares decoded screens cell by cell and predicts what the command prompt echoes of typed keys,
 * for the shared player moves.
 */
#include "tests/acceptance/game_moves.h"

#include <cctype>

namespace acceptance {

// Characters and both colours only; the loop runs over the first screen's cells, so both screens
// must have the same shape.
bool same_cells(const Screen& first, const Screen& second) {
    for (size_t n = 0; n < first.cells.size(); ++n) {
        const DecodedCell& a = first.cells[n];
        const DecodedCell& b = second.cells[n];
        if (a.character != b.character || a.foreground != b.foreground ||
            a.background != b.background) {
            return false;
        }
    }
    return true;
}

std::string kept_by_entry(const std::string& typed) {
    std::string kept;
    for (const char c : typed) {
        // Example: "go north!" gives "GO NORTH". The unsigned char cast keeps bytes above 127
        // valid for isalpha and toupper.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == ' ') {
            kept += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return kept;
}

}  // namespace acceptance
