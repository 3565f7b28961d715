/*
 * Maps each move to the location it reaches and prints each location's description. destination
 * scans the movement table for the rule whose direction and starting location both match, and
 * move_player applies that result to the game, leaving the location unchanged when no rule
 * matches. Descriptions are indexed by location minus one. describe_location prints one as
 * consecutive numbered steps. Every location number passed to these functions must therefore be 1
 * to 8. The movement table is separate from the exits text that the compass and LOOK read, so the
 * two must be kept in agreement by hand.
 */
#include "game/locations.h"

#include <array>

#include "game/screens.h"
#include "game/state.h"

namespace {

using enum Direction;
using namespace place;

// Each direction's rules in the order they are tested: direction, from, to.
constexpr auto movement_table = std::to_array<MovementRule>({
    {north, waiting_room, crime_scene},
    {north, crime_scene, twisted_hallway},
    {north, dispatch_room, smoky_corridor},
    {north, smoky_corridor, box_lined_hallway},
    {east, garage_entrance, crime_scene},
    {east, twisted_hallway, box_lined_hallway},
    {east, dispatch_room, fish_office},
    {south, twisted_hallway, crime_scene},
    {south, crime_scene, waiting_room},
    {south, box_lined_hallway, smoky_corridor},
    {south, smoky_corridor, dispatch_room},
    {west, fish_office, dispatch_room},
    {west, box_lined_hallway, twisted_hallway},
    {west, crime_scene, garage_entrance},
});

// Each block is printed line by line from its location's first step number, and an empty entry
// would print as a blank line.
constexpr auto garage_entrance_lines = std::to_array<std::string_view>({
    "The garage door of the cab company stands wide open. I'm out on the sidewalk,",
    "and from here I can see the crime scene a few feet inside under the lights.",
});
constexpr auto crime_scene_lines = std::to_array<std::string_view>({
    "The CABBY is slumped over in his cab like a man catching forty winks between",
    "fares. He isn't. There's a pool of blood at his feet, going dark on the floor.",
});
constexpr auto waiting_room_lines = std::to_array<std::string_view>({
    "What passes for a waiting room: three chairs against the wall and a coffee",
    "maker wearing an out-of-order sign. BEN, the cabby's last fare, sits in one",
    "of the chairs looking like he'd give a year's pay to be somewhere else.",
});
constexpr auto twisted_hallway_lines = std::to_array<std::string_view>({
    "A small hallway twists its way back toward a huddle of small offices.",
    "The walls are panelled in thin pressed board, the kind you find in somebody's",
    "basement, and they make the place about as cheerful as one.",
});
constexpr auto box_lined_hallway_lines = std::to_array<std::string_view>({
    "Office boxes line the hallway, stacked shoulder high and going soft with damp.",
    "The rooms along it are empty. Nobody's worked back here in a long time.",
});
constexpr auto smoky_corridor_lines = std::to_array<std::string_view>({
    "The overhead lights flicker like they can't make up their minds. Cigar smoke",
    "lingers in the air, and somewhere up ahead a typewriter is clattering away.",
});
constexpr auto dispatch_room_lines = std::to_array<std::string_view>({
    "A small room, cut in two by a wooden divider about four feet high. On the",
    "other side of it sits the dispatcher, LISA, a phone jammed against her ear,",
    "typing furiously, like the machine owes her money.",
});
constexpr auto fish_office_lines = std::to_array<std::string_view>({
    "The office of MR. FISH, its walls stained yellow by years of smoke. The man",
    "himself sits behind his desk and sizes me up like a fighter before the bell.",
    "Papers and coffee cups weeks past washing litter the desk, and the ashtray is",
    "full to the brim.",
    "The walls are bare. Not a single photo: no wife, no kids, not even a dog.",
    "A man who hangs nothing on his walls has nobody to show, or something to hide.",
});

// One location's text, with the number of its first step; the lines follow as that number plus 0,
// 1, 2 and so on.
struct Description {
    // The numbers are ten apart and no block has more than six lines, so the steps of one block
    // never reach the next block's numbers. The fish office's six lines take steps 480 to 485.
    uint32_t first_statement = 0;
    std::span<const std::string_view> lines;
};

// Location n at n - 1. No block is longer than six lines, so the prompt stands no lower than
// row 23.
constexpr auto descriptions = std::to_array<Description>({
    {410, garage_entrance_lines},
    {420, crime_scene_lines},
    {430, waiting_room_lines},
    {440, twisted_hallway_lines},
    {450, box_lined_hallway_lines},
    {460, smoky_corridor_lines},
    {470, dispatch_room_lines},
    {480, fish_office_lines},
});
// One entry per location, so indexing by location minus one covers 1 to location_count.
static_assert(descriptions.size() == location_count);

// Fails compilation if any line is wider than 80 columns or any block is longer than six lines.
constexpr bool descriptions_fit() {
    for (const Description& description : descriptions) {
        if (!lines_fit(description.lines) || description.lines.size() > 6) return false;
    }
    return true;
}
static_assert(descriptions_fit());

}  // namespace

// Each pair of direction and starting location appears in at most one rule, so the result does not
// depend on table order. East from the dispatch room (7) finds the fish office (8). North from the
// garage entrance (1) has no rule and yields nullopt.
std::optional<int32_t> destination(Direction direction, int32_t from) {
    for (const MovementRule& rule : movement_table) {
        if (rule.direction == direction && rule.from == from) return rule.to;
    }
    return std::nullopt;
}

// Returns whether the player moved; with no matching rule the location stays as it was.
bool move_player(GameState& game, Direction direction) {
    const std::optional<int32_t> to = destination(direction, game.location);
    if (to) game.location = *to;
    return to.has_value();
}

// The location must be 1 to 8. Location 2, for example, gives the crime scene's two lines.
std::span<const std::string_view> location_description(int32_t location) {
    return descriptions[location - 1].lines;
}

// The crime scene, for example, prints as steps 420 and 421.
void describe_location(const GameState& game) {
    const Description& description = descriptions[game.location - 1];
    print_lines(description.lines, description.first_statement);
}
