// The game's units include one another in one direction only: a unit (a header with its .cpp)
// includes only units in layers below its own, so no circle of includes can form. The layers are
// the ones game/README.md draws; a new file in game/ fails here until it is given one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct UnitLayer {
    std::string_view unit;
    int layer;
};

// Bottom to top.
constexpr auto game_layers = std::to_array<UnitLayer>({
    {"steps", 1},          // statement bookkeeping
    {"state", 2},          // GameState and the places
    {"screens", 2},        // the screen conventions
    {"locations", 3},      // the content
    {"characters", 3},
    {"evidence", 3},
    {"vocabulary", 4},     // carrying out a command
    {"command_entry", 4},  // reading one
    {"flow", 5},           // the start of the case and the turn loop
});

// One `#include "game/<included>.h"` line of a game file.
struct GameInclude {
    std::string file;  // as "flow.cpp"
    int line = 0;
    std::string included;  // the header's stem, as "state"
};

// game.h only declares run_game, which flow.cpp defines.
std::string unit_of_stem(std::string_view stem) {
    return stem == "game" ? "flow" : std::string(stem);
}

std::string unit_of_file(std::string_view file) {
    return unit_of_stem(file.substr(0, file.find('.')));
}

std::optional<int> layer_of(std::string_view unit, std::span<const UnitLayer> layers) {
    for (const UnitLayer& entry : layers) {
        if (entry.unit == unit) return entry.layer;
    }
    return std::nullopt;
}

// Every include that does not lead to a lower layer, and every unit without a layer.
std::vector<std::string> include_faults(std::span<const GameInclude> includes,
                                        std::span<const std::string> files,
                                        std::span<const UnitLayer> layers) {
    std::vector<std::string> faults;
    for (const std::string& file : files) {
        if (!layer_of(unit_of_file(file), layers)) faults.push_back(file + ": unit has no layer");
    }
    for (const GameInclude& include : includes) {
        const std::string from = unit_of_file(include.file);
        const std::string to = unit_of_stem(include.included);
        if (from == to) continue;
        const std::optional<int> from_layer = layer_of(from, layers);
        const std::optional<int> to_layer = layer_of(to, layers);
        if (!from_layer || !to_layer) {
            if (!to_layer) faults.push_back(include.file + ": includes unknown unit " + to);
            continue;
        }
        if (*to_layer >= *from_layer) {
            faults.push_back(include.file + ":" + std::to_string(include.line) + ": " + from +
                             " (layer " + std::to_string(*from_layer) + ") includes " + to +
                             " (layer " + std::to_string(*to_layer) + ")");
        }
    }
    return faults;
}

std::filesystem::path game_folder() {
    // This file is tests/game/include_order_test.cpp inside the checkout.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "game";
}

TEST(IncludeOrder, TheCheckCatchesUpwardSidewaysAndUnplacedIncludes) {
    // The circle this layering replaced: the turn loop included the vocabulary, and the
    // vocabulary included the turn loop for the state.
    const std::string files[] = {"flow.cpp", "flow.h", "vocabulary.h", "screens.cpp", "notes.h"};
    const GameInclude includes[] = {
        {"flow.cpp", 3, "flow"},               // its own header
        {"flow.cpp", 4, "vocabulary"},         // down: fine
        {"flow.cpp", 5, "game"},               // game.h belongs to flow
        {"vocabulary.h", 7, "flow"},           // up
        {"vocabulary.h", 8, "command_entry"},  // sideways, same layer
        {"screens.cpp", 2, "steps"},           // down: fine
        {"screens.cpp", 3, "extras"},          // a header with no layer
    };
    const std::vector<std::string> expected = {
        "notes.h: unit has no layer",
        "vocabulary.h:7: vocabulary (layer 4) includes flow (layer 5)",
        "vocabulary.h:8: vocabulary (layer 4) includes command_entry (layer 4)",
        "screens.cpp: includes unknown unit extras",
    };
    EXPECT_EQ(include_faults(includes, files, game_layers), expected);
}

TEST(IncludeOrder, EveryGameIncludeLeadsDown) {
    const std::filesystem::path folder = game_folder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;

    std::vector<std::string> files;
    std::vector<GameInclude> includes;
    const std::string_view prefix = "#include \"game/";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        const std::string file = entry.path().filename().string();
        files.push_back(file);
        std::ifstream source(entry.path());
        std::string text;
        for (int line = 1; std::getline(source, text); ++line) {
            if (!text.starts_with(prefix)) continue;
            const size_t stem_end = text.find('.', prefix.size());
            includes.push_back({file, line, text.substr(prefix.size(), stem_end - prefix.size())});
        }
    }

    // Every unit of the table is there, so the walk did read the game's sources.
    std::set<std::string> units_found;
    for (const std::string& file : files) units_found.insert(unit_of_file(file));
    for (const UnitLayer& entry : game_layers) {
        EXPECT_TRUE(units_found.contains(std::string(entry.unit))) << entry.unit;
    }
    EXPECT_GT(includes.size(), game_layers.size());

    std::sort(files.begin(), files.end());
    const std::vector<std::string> faults = include_faults(includes, files, game_layers);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
