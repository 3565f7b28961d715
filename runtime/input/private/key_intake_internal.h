// The key intake's test access: a fresh intake without restarting the process.
#pragma once

// Nothing held, no hooks. Leaves the queues to reset_key_queues().
void reset_key_intake();
