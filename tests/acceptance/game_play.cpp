#include "tests/acceptance/game_play.h"

#include <sys/stat.h>

#include <cstdlib>

namespace acceptance {

namespace {

std::string log_folder() {
    const std::string folder = artifact_folder() + "/acceptance_logs";
    mkdir(folder.c_str(), 0755);
    return folder;
}

}  // namespace

LaunchOptions game_launch(const std::string& case_name, std::vector<std::string> environment) {
    LaunchOptions options;
    // Another build of the game can be played by the same suite (a deliberately broken one, to
    // see the suite catch the fault).
    const char* other = std::getenv("TARROWGATE_UNDER_TEST");
    options.program = other != nullptr ? other : TARROWGATE_EXECUTABLE;
    options.environment = std::move(environment);
    options.log_path = log_folder() + "/" + case_name + ".log";
    return options;
}

LaunchOptions sped_up_game_launch(const std::string& case_name, int speed) {
    // A fixed start in the morning keeps the sped-up half hour clear of midnight.
    return game_launch(case_name, {std::string("LD_PRELOAD=") + LIBFAKETIME_PATH,
                                   "FAKETIME=@2026-06-01 10:00:00 x" + std::to_string(speed),
                                   "FAKETIME_NO_CACHE=1"});
}

}  // namespace acceptance
