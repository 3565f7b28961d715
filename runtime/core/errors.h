// Runtime errors: one pending error number (first one wins), reported at the next statement
// boundary by the error dialog; critical codes end the process after their message box.
#pragma once

#include <cstdint>

// Error numbers the runtime itself raises; the full message table lives in errors.cpp.
enum ErrorCode : int32_t {
    error_illegal_function_call = 5,
    error_out_of_memory = 7,
    error_type_mismatch = 13,
    error_internal = 51,
    error_invalid_handle = 258,
};

// The critical errors the runtime raises itself: a store that cannot grow, and the processor's
// division fault. Each has its row in the critical table of errors.cpp.
enum class CriticalCode : int32_t {
    division_by_zero = 11,        // the floating-point exception handler
    image_table_full = 502,       // text: the image records
    released_slots_full = 503,    // text: the stack of released image slots
    local_storage_full = 504,     // the local arena's blocks
    free_descriptors_full = 508,  // string descriptors and the stack that recycles them
    string_list_full = 510,       // the allocation list of the string heap
    temp_list_full = 511,         // the temp list
    string_heap_full = 512,       // the string heap itself
};

// The one way a critical error ends the process: its box ("Critical Error", "Critical Error #n"),
// then exit status 1, since a critical error is a crash. Pending errors make no difference.
[[noreturn]] void critical_error(CriticalCode code);

// Records `code` unless an error is already pending (codes <= 0 become 5) and sets
// event_pending. A code of the critical table goes to critical_error instead.
void raise_error(int32_t code);

// True while an error waits to be reported: every runtime statement then returns at once.
bool error_pending();
uint32_t pending_error();

// The message the dialog shows for `code` ("Unprintable error" when the table has none).
const char* error_message(uint32_t code);

// The statement boundary: clears event_pending, waits while paused, parks when stopping, then
// reports a pending error through the dialog. The game passes its step number, 0 and nullptr.
void statement_check(uint32_t line, uint32_t procedure_line = 0,
                     const char* procedure_name = nullptr);

// The statement bookkeeping the game reads after a check: never set in this program.
int32_t repeat_statement();

// Modal "Alert" boxes for internal faults the runtime survives.
void show_alert(const char* text);
void show_alert_number(int32_t number);

// Clears the error state; for tests that make a fresh runtime.
void reset_error_state();
