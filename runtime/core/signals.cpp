#include "runtime/core/private/signals_internal.h"
#include "runtime/core/signals.h"

#include "runtime/platform/platform.h"

RuntimeSignals& runtime_signals() {
    static RuntimeSignals signals;
    return signals;
}

void reset_runtime_signals() {
    RuntimeSignals& s = runtime_signals();
    s.event_pending = 0;
    s.pause_requested = 0;
    s.stop_requested = 0;
    s.exit_now = 0;
    s.close_requests = 0;
    s.threads_stopped = 0;
    s.threads_started = 0;
    s.window_created = 0;
    s.program_resting = 0;
}

void wake_waiting_threads() {
    RuntimeSignals& s = runtime_signals();
    s.wake_count.fetch_add(1);
    platform::wake_waiters(s.wake_count);
}

void rest_program_thread(uint32_t seen, int32_t timeout_ms) {
    RuntimeSignals& s = runtime_signals();
    s.program_resting.store(1);
    platform::wait_for_change(s.wake_count, seen, timeout_ms);
    s.program_resting.store(0);
    // Woken by something: a housekeeping thread that saw this thread rest may be resting still,
    // and the page is about to change. (After a plain timeout nothing changed for either.)
    if (s.wake_count.load() != seen) wake_waiting_threads();
}

void request_close() {
    runtime_signals().close_requests.fetch_or(1u);
    wake_waiting_threads();
}

void park_program_thread() {
    RuntimeSignals& s = runtime_signals();
    s.threads_stopped.fetch_or(program_thread_stopped);
    while (s.stop_requested == 0) platform::sleep_ms(16);
    // Stopped: the housekeeping thread is about to end the process.
    for (;;) platform::sleep_ms(16);
}
