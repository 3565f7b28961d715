// Cross-thread flags of the runtime and the parking of the program thread.
//
// Every field is a single atomic word polled with short sleeps in between: no lock takes part in
// this protocol. Masks with two writers (threads_stopped) are set with fetch_or so that neither
// update is lost.
#pragma once

#include <atomic>
#include <cstdint>

struct RuntimeSignals {
    // THREADING: set by the timer-event thread, the Pause key (window thread), the shutdown
    // (housekeeping thread) and raise_error; cleared by statement_check on the program thread.
    std::atomic<int32_t> event_pending{0};
    // THREADING: bit 0 set by the Pause key and cleared by the next other key (window thread);
    // polled by statement_check on the program thread.
    std::atomic<uint8_t> pause_requested{0};
    // THREADING: set once by the shutdown on the housekeeping thread, which then notifies it;
    // polled by the program thread; waited on by the timer-event thread while its table is empty.
    std::atomic<uint8_t> stop_requested{0};
    // THREADING: set by end_program, the Break key and the error dialog's No; polled by the
    // housekeeping thread, which then runs the shutdown.
    std::atomic<uint8_t> exit_now{0};
    // THREADING: bit 0 set (fetch_or) by the window's close request; polled by housekeeping.
    std::atomic<uint32_t> close_requests{0};
    // THREADING: program_thread_stopped by park_program_thread, timer_thread_stopped by the
    // timer-event thread (fetch_or each); the shutdown waits until both are set.
    std::atomic<uint32_t> threads_stopped{0};
    // THREADING: set once by start-up before the housekeeping thread starts; read by screen-mode
    // changes to know whether the frame builder must be held off.
    std::atomic<int32_t> threads_started{0};
    // THREADING: set once by start-up on the window thread when the window exists.
    std::atomic<int32_t> window_created{0};
    // THREADING: advanced by wake_waiting_threads from any thread; waited on (never written) by
    // the program thread's wait for a key and the housekeeping thread's quiet wait.
    std::atomic<uint32_t> wake_count{0};
    // THREADING: 1 while the program thread rests in rest_program_thread, set and cleared by it;
    // read by the housekeeping thread: no page can change meanwhile.
    std::atomic<uint8_t> program_resting{0};
};

// The bits of threads_stopped.
inline constexpr uint32_t program_thread_stopped = 1u << 0;
inline constexpr uint32_t timer_thread_stopped = 1u << 1;
inline constexpr uint32_t all_threads_stopped = program_thread_stopped | timer_thread_stopped;

// The one instance of the process.
RuntimeSignals& runtime_signals();

// Sets program_thread_stopped, then sleeps in 16 ms steps for ever (until stop_requested, then
// still for ever): the process exit ends it. Only the program thread calls it.
[[noreturn]] void park_program_thread();

// The window layer's close request: sets bit 0 of close_requests and returns; the window stays
// open and the housekeeping thread runs the shutdown.
void request_close();

// Wakes the threads that sleep until something happens (wake_count): called after every change
// such a thread waits for, which is a key pressed into the intake, event_pending set, an exit or a
// close asked for. Any thread; no lock.
void wake_waiting_threads();

// The program thread's wait for a key or an event: sleeps while wake_count holds `seen` (read
// before the caller last looked for a key), at most `timeout_ms`. Meanwhile the housekeeping
// thread may rest too; on the way out it is woken, since the program is about to work again.
void rest_program_thread(uint32_t seen, int32_t timeout_ms);

// True once the runtime stops or has been asked to (stop, close, exit): a wait of the program
// thread on another thread gives up then, so that no such wait outlasts the request.
inline bool shutdown_requested() {
    const RuntimeSignals& s = runtime_signals();
    return s.stop_requested.load() != 0 || s.close_requests.load() != 0 || s.exit_now.load() != 0;
}
