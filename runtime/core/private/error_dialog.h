// The error dialog behind statement_check, and test access to its one allocation, so that its
// failure path can be exercised.
#pragma once

#include <cstddef>

// Reports the pending error (run by statement_check): Yes (or no box) clears it and returns; No
// sets exit_now and parks the program thread; codes 300-313 show an OK box and end the process
// with status 1.
void show_error_dialog();

using DialogBufferAllocator = void* (*)(size_t bytes);

// nullptr puts the C library's malloc back.
void set_dialog_buffer_allocator(DialogBufferAllocator allocate);
