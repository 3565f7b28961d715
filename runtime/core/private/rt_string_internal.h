// The string heap's inspection, for tests and benchmarks.
#pragma once

#include <cstdint>

struct StringHeapStats {
    uint64_t heap_size = 0;
    uint64_t heap_used = 0;
    uint32_t string_list_count = 0;
    uint32_t temp_count = 0;
    uint32_t free_descriptor_count = 0;
    uint64_t descriptors_made = 0;
};
StringHeapStats string_heap_stats();
const char* string_heap_start();
