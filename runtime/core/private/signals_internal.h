// The signals' test access.
#pragma once

// Puts every flag back to zero; for tests that make a fresh runtime.
void reset_runtime_signals();
