// The key intake's test access: a fresh intake and fresh queues without restarting the process.
#pragma once

// Nothing held, no hooks. Leaves the queues to reset_key_queues().
void reset_key_intake();

// A fresh pair of queues for tests: both empty, the hit queue's indices back at 0. Needs
// init_low_memory() first.
void reset_key_queues();
