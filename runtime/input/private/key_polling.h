// How read_key gives the processor away. A caller that reads in a tight loop (a press-any-key
// wait) is waiting for a person: after enough empty reads in a row, each within a couple of
// milliseconds of the last, the zero-length yield before each read grows into a rest that the
// next key (or event, or request to stop) ends at once, so a waiting screen costs next to nothing
// and a key is still seen as soon as it comes. A caller that reads once per pass (the timed entry,
// 30 passes a second) never reads back to back, so its reads keep the zero-length yield. Program
// thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t idle_reads_before_resting = 16;
// Only bounds the rest: a key wakes it. A loop that also watches the clock sees it this often.
inline constexpr int32_t idle_read_rest_ms = 250;
inline constexpr int64_t back_to_back_read_ms = 2;

struct KeyPolling {
    int32_t empty_reads = 0;  // in a row, each back to back with the one before
    int64_t last_empty_ms = 0;
    uint32_t wake_seen = 0;  // the runtime's wake count as the last empty read began
};

// Whether the next read rests (for up to idle_read_rest_ms) instead of yielding.
bool key_poll_rests(const KeyPolling& polling);
// After a read that found the ring empty at `now_ms`, having waited `slept_ms` before it: a read
// counts as back to back when no more than the couple of milliseconds passed besides its own wait.
KeyPolling after_empty_read(KeyPolling polling, int64_t now_ms, int32_t slept_ms);

// The program thread's polling state; reset by reset_key_queues and by every read that finds a key.
KeyPolling& key_polling();
