/*
 * Fakes for the platform seams, in two sets. The scripted set lives in one shared record: the fake
 * sleep is the only thing that moves its clock, and it keeps every box shown and the answers still
 * to give. install_fake_platform puts that record and every fake seam in place. The live set
 * replaces only the message-box and exit seams and keeps its counts in atomics, so threads that
 * really run can share them. Both sets hand their record out by reference, and tests read and
 * script it there.
 */
#include "runtime/core/private/signals_internal.h"
#include "tests/support/fake_platform.h"

#include <chrono>
#include <thread>

#include "runtime/core/errors.h"
#include "runtime/core/signals.h"
#include "tests/support/fake_seams.h"

namespace {

FakePlatform the_fake;

int64_t fake_monotonic_ms() { return the_fake.now_ms; }

int64_t fake_wall_seconds() {
    ++the_fake.wall_reads;
    if (the_fake.wall_seconds < 0) return -1;
    // The read is counted before the check, so with wall_reads_before_tick at 3, reads one to
    // three return wall_seconds and the fourth onward return one second more. A negative
    // wall_seconds still counts the read.
    return the_fake.wall_reads > the_fake.wall_reads_before_tick ? the_fake.wall_seconds + 1
                                                                 : the_fake.wall_seconds;
}

// The seconds wrap at each day and the date fields stay zero: 90061 leaves 3661, which gives
// 01:01:01.
std::tm fake_local_time(int64_t seconds) {
    std::tm local{};
    local.tm_hour = static_cast<int>(seconds % 86'400 / 3'600);
    local.tm_min = static_cast<int>(seconds % 3'600 / 60);
    local.tm_sec = static_cast<int>(seconds % 60);
    return local;
}

void fake_sleep_ms(int32_t ms) {
    the_fake.sleeps_ms.push_back(ms);
    the_fake.now_ms += ms;
    the_fake.slept_ms += ms;
    // The park check comes before the budget check, so a parked program thread ends with
    // ProgramParked even past its budget. on_sleep runs only when neither threw.
    if (the_fake.stop_when_parked && (runtime_signals().threads_stopped.load() & 1u) != 0) {
        throw ProgramParked{the_fake.now_ms};
    }
    if (the_fake.slept_ms > the_fake.sleep_budget_ms) throw SleptTooLong{the_fake.now_ms};
    if (the_fake.on_sleep) the_fake.on_sleep(the_fake);
}

// A wait with nothing changed is a sleep of the whole timeout on the fake clock: nothing else
// moves that clock, so a test sees each wait as the sleep it stands for.
void fake_wait_for_change(const std::atomic<uint32_t>& word, uint32_t seen, int32_t timeout_ms) {
    if (word.load() != seen) return;
    fake_sleep_ms(timeout_ms);
}

platform::BoxAnswer fake_message_box(const char* caption, const char* text,
                                     platform::BoxKind kind) {
    the_fake.boxes.push_back({caption, text, kind});
    // Each box uses up one scripted answer.
    if (the_fake.answers.empty()) {
        return kind == platform::BoxKind::ok ? platform::BoxAnswer::ok : platform::BoxAnswer::yes;
    }
    const platform::BoxAnswer answer = the_fake.answers.front();
    the_fake.answers.pop_front();
    return answer;
}

platform::KeyStates fake_key_states() { return the_fake.key_states; }

[[noreturn]] void fake_exit_process(int status) { throw ProcessExited{status}; }

LiveFakes the_live_fakes;

platform::BoxAnswer count_box(const char*, const char*, platform::BoxKind) {
    the_live_fakes.boxes.fetch_add(1);
    return platform::BoxAnswer::yes;
}

// The process would end here; the thread that asked stays asleep instead, for good (it must not
// return, and later tests must not see it run again).
[[noreturn]] void record_exit(int status) {
    the_live_fakes.exit_status.store(status);
    the_live_fakes.exits.fetch_add(1);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

FakePlatform& fake_platform() { return the_fake; }

void install_fake_platform() {
    // The fresh record also drops the boxes and answers left by an earlier test.
    the_fake = FakePlatform{};
    install_fake_seams({
        .monotonic_ms = fake_monotonic_ms,
        .wall_seconds = fake_wall_seconds,
        .local_time = fake_local_time,
        .sleep_ms = fake_sleep_ms,
        .wait_for_change = fake_wait_for_change,
        .message_box = fake_message_box,
        .key_states = fake_key_states,
        .exit_process = fake_exit_process,
    });
}

FakePlatformScope::FakePlatformScope() {
    install_fake_platform();
    reset_runtime_signals();
    reset_error_state();
}

FakePlatformScope::~FakePlatformScope() {
    platform::reset_seams();
    reset_runtime_signals();
    reset_error_state();
}

LiveFakes& live_fakes() { return the_live_fakes; }

void install_live_fakes() {
    static const bool installed = [] {
        platform::PlatformSeams& seams = platform::seams();
        seams.message_box = count_box;
        seams.exit_process = record_exit;
        return true;
    }();
    (void)installed;
    the_live_fakes.boxes = 0;
    the_live_fakes.exits = 0;
    the_live_fakes.exit_status = -1;
}
