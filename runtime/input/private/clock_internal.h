// The clock's test access.
#pragma once

// limit_rate's mark (0 until the first call), and its reset for tests.
double rate_mark_ms();
void reset_rate_mark();
