// How read_key gives the processor away. A caller that reads in a tight loop (a press-any-key
// wait) is waiting for a person: after enough empty reads in a row, each within a couple of
// milliseconds of the last, the zero-length yield before each read grows into a short sleep, so
// a waiting screen costs next to nothing while a key is still seen within that sleep. A caller
// that reads once per pass (the timed entry, 30 passes a second) never reads back to back, so its
// reads keep the zero-length yield. Program thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t idle_reads_before_sleeping = 16;
inline constexpr int32_t idle_read_sleep_ms = 10;
inline constexpr int64_t back_to_back_read_ms = 2;

struct KeyPolling {
    int32_t empty_reads = 0;  // in a row, each back to back with the one before
    int64_t last_empty_ms = 0;
};

// The sleep before the next read.
int32_t key_poll_sleep_ms(const KeyPolling& polling);
// After a read that found the ring empty at `now_ms`, having slept `slept_ms` before it: a read
// counts as back to back when no more than the couple of milliseconds passed besides its own sleep.
KeyPolling after_empty_read(KeyPolling polling, int64_t now_ms, int32_t slept_ms);

// The program thread's polling state; reset by reset_key_queues and by every read that finds a key.
KeyPolling& key_polling();
