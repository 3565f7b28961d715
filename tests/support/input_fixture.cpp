/*
 * Sets up and tears down the keyboard-and-timing test fixture and reads queued keys back for
 * assertions. SetUp installs the fake platform before any reset, so the resets see the fake clock,
 * and hooks the intake's full-screen request to a file-local counter that fullscreen_cycles
 * reports. TearDown puts the platform seams back.
 */
#include "runtime/core/private/signals_internal.h"
#include "runtime/input/private/clock_internal.h"
#include "tests/support/input_fixture.h"

#include "runtime/core/errors.h"
#include "runtime/core/rt_string.h"
#include "runtime/core/signals.h"
#include "runtime/input/clock.h"
#include "runtime/input/key_intake.h"
#include "runtime/input/private/key_intake_internal.h"
#include "runtime/input/key_queue.h"
#include "runtime/core/low_memory.h"

namespace {

int the_fullscreen_cycles = 0;

void count_fullscreen_cycle() { ++the_fullscreen_cycles; }

}  // namespace

FakeInputPlatform& fake_input_platform() { return fake_platform(); }

void FreshInput::SetUp() {
    install_fake_platform();
    FakePlatform& fake = fake_platform();
    fake.now_ms = 5'000;
    fake.sleep_budget_ms = 60'000;
    fake.stop_when_parked = true;
    the_fullscreen_cycles = 0;

    reset_runtime_signals();
    reset_error_state();
    init_string_state();
    init_low_memory();
    reset_key_queues();
    reset_key_intake();
    set_key_intake_hooks(KeyIntakeHooks{count_fullscreen_cycle});
    reset_rate_mark();
}

void FreshInput::TearDown() { platform::reset_seams(); }

std::string next_keystroke() {
    // The returned string lives among the temporaries, so its bytes are copied out before
    // releasing back to the mark; key must not be used after that.
    const uint32_t mark = temp_mark();
    const RtString* key = read_key();
    std::string bytes(key->data, static_cast<size_t>(key->length));
    release_temporaries(mark);
    return bytes;
}

std::vector<int32_t> drain_key_hits() {
    std::vector<int32_t> hits;
    for (int32_t hit = read_key_hit(); hit != 0; hit = read_key_hit()) hits.push_back(hit);
    return hits;
}

std::vector<std::pair<int, int>> drain_keystrokes() {
    // Read the ring directly so (0, 0) and an empty ring are told apart.
    std::vector<std::pair<int, int>> keystrokes;
    const uint8_t* memory = low_memory();
    while (key_buffer_head() != key_buffer_tail()) {
        const uint8_t head = key_buffer_head();
        // Each ring entry is two bytes at 0x400 plus head, character then scan code;
        // next_keystroke consumes the entry and moves head on until it meets tail.
        keystrokes.emplace_back(memory[0x400 + head], memory[0x401 + head]);
        next_keystroke();
    }
    return keystrokes;
}

int fullscreen_cycles() { return the_fullscreen_cycles; }
