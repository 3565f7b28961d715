// The platform seams of the tests that run the runtime on the test thread (or one thread of
// their own): a millisecond clock that only sleeps move, a scripted wall clock and key states,
// message boxes recorded and answered from a script, and an exit that throws instead of ending
// the test process. One record serves every area's tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

struct ShownBox {
    std::string caption;
    std::string text;
    platform::BoxKind kind;
};

// Thrown by the fake process exit.
struct ProcessExited {
    int status;
};
// Thrown by the fake sleep when a test has slept more fake time than its budget: a wait that
// should have ended did not, or a loop that sleeps for ever (the parked program thread) is
// brought back to the test.
struct SleptTooLong {
    int64_t at_ms;
};
// Thrown by the fake sleep once the program thread has parked (bit 0 of threads_stopped), when
// the test asked for it with stop_when_parked.
struct ProgramParked {
    int64_t at_ms;
};

struct FakePlatform {
    int64_t now_ms = 0;                // the monotonic clock; only sleeps move it
    int64_t slept_ms = 0;              // total fake sleep
    int64_t sleep_budget_ms = 10'000;  // SleptTooLong once slept_ms passes it
    std::vector<int32_t> sleeps_ms;
    bool stop_when_parked = false;
    // Runs after each sleep, on the sleeping thread, with the clock already advanced.
    std::function<void(FakePlatform&)> on_sleep;
    // The wall clock reads `wall_seconds` for the first `wall_reads_before_tick` reads, then one
    // second more; -1 stands for an unreadable clock. Its seconds count from local midnight.
    int64_t wall_seconds = 0;
    int wall_reads_before_tick = 3;
    int wall_reads = 0;
    platform::KeyStates key_states;
    std::vector<ShownBox> boxes;
    std::deque<platform::BoxAnswer> answers;  // empty: every box answers ok / yes
};

FakePlatform& fake_platform();

// Puts a fresh record in place and the fakes into every seam; platform::reset_seams() puts the
// real ones back.
void install_fake_platform();

// install_fake_platform with the runtime signals and the error state reset; the destructor puts
// the real seams back and resets both again.
struct FakePlatformScope {
    FakePlatformScope();
    ~FakePlatformScope();
    FakePlatformScope(const FakePlatformScope&) = delete;
    FakePlatformScope& operator=(const FakePlatformScope&) = delete;
};

// For tests with real threads and real time (the reliability suite): every message box is counted
// and answered Yes; an exit is recorded, and the thread that asked for it sleeps for good, since
// the process would have ended there. Clocks, sleeps and key states stay as they are.
struct LiveFakes {
    std::atomic<int> boxes{0};
    std::atomic<int> exits{0};
    std::atomic<int> exit_status{-1};  // of the last exit
};

LiveFakes& live_fakes();

// Puts the live fakes into the message-box and exit seams the first time, and zeroes the counts
// every time. The seams are written once for the whole program: threads parked by an earlier case
// still read them.
void install_live_fakes();
