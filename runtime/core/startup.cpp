// Start-up steps 1 to 16, in their fixed order, on the window thread.
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "runtime/core/key_codes.h"
#include "runtime/core/local_arena.h"
#include "runtime/core/private/runtime_internal.h"
#include "runtime/core/runtime.h"
#include "runtime/platform/platform.h"

namespace {

struct KeyTrap {
    int32_t trap;
    int32_t key_code;
};

// F1-F10, the four arrows, F11 and F12. This program arms no trap.
constexpr auto key_traps = std::to_array<KeyTrap>({
    {1, key_f1}, {2, key_f2}, {3, key_f3}, {4, key_f4}, {5, key_f5},
    {6, key_f6}, {7, key_f7}, {8, key_f8}, {9, key_f9}, {10, key_f10},
    {11, key_up},
    {12, key_left},
    {13, key_right},
    {14, key_down},
    {30, key_f11},
    {31, key_f12},
});

struct StartupResults {
    std::array<int32_t, 32> key_trap_codes{};
    int32_t environment_count = 0;
    RtString* command_line = nullptr;
    RtString* launch_directory = nullptr;
    RtString* program_directory = nullptr;
    int argument_count = 0;
    char** arguments = nullptr;
};

StartupResults& results() {
    static StartupResults the_results;
    return the_results;
}

RtString* variable_holding(const std::string& text) {
    RtString* s = string_new(static_cast<int32_t>(text.size()), false);
    if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
    return s;
}

// The program reads no files, so a current directory that cannot be read (the folder it was
// started from has been deleted) is recorded as empty and the start goes on without a word.
RtString* record_current_directory() {
    std::string directory;
    if (!platform::current_directory(directory)) directory.clear();
    return variable_holding(directory);
}

void fill_key_trap_table() {
    StartupResults& r = results();
    r.key_trap_codes.fill(0);
    for (const KeyTrap& row : key_traps) r.key_trap_codes[static_cast<size_t>(row.trap)] = row.key_code;
    timer_event_entry() = TimerEvent{};
}

int32_t count_environment() {
    int32_t count = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) ++count;
    return count;
}

}  // namespace

const RtString* command_line() { return results().command_line; }
const RtString* launch_directory() { return results().launch_directory; }
const RtString* program_directory() { return results().program_directory; }
int program_argument_count() { return results().argument_count; }
char** program_arguments() { return results().arguments; }

int32_t key_trap_code(int32_t trap) {
    if (trap < 0 || trap >= static_cast<int32_t>(results().key_trap_codes.size())) return 0;
    return results().key_trap_codes[static_cast<size_t>(trap)];
}

int32_t environment_count() { return results().environment_count; }

RtString* join_arguments(int argc, char** argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    return variable_holding(joined);
}

void run_startup(const StartupSteps& steps, const WorkerHooks& hooks, int argc, char** argv) {
    StartupResults& r = results();
    r.argument_count = argc;
    r.arguments = argv;
    // Step 1, the static initialisers, has run before the entry.
    steps.reset_frame_slots();  // 2
    // 3: the handle lists of files, connections, graphics and mouse queues: none are used here.
    fill_key_trap_table();  // 4
    r.environment_count = count_environment();  // 5
    steps.init_image_table();
    init_local_arena();       // 6
    steps.init_low_memory();  // 7
    init_string_state();      // 8

    r.launch_directory = record_current_directory();  // 9
    const std::string folder = platform::directory_of(platform::executable_path());
    if (!folder.empty()) platform::change_directory(folder);  // a failure reports nothing
    r.program_directory = record_current_directory();

    r.command_line = join_arguments(argc, argv);  // 10
    steps.init_clock_base();                      // 11: waits for the next wall-clock second
    steps.sample_keyboard();                      // 12
    steps.load_palettes_and_fonts();              // 13
    steps.create_first_screen();                  // 14
    // 15: the keyboard and mouse input devices are never read by this program.
    steps.start_threads(hooks);  // 16
}
