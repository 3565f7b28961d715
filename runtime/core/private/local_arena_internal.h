// What the tests of the local arena look at and replace: the arena's record and the allocation
// its blocks come from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/local_arena.h"

struct LocalArena {
    uint8_t* base = nullptr;    // start of the current block
    uint8_t* cursor = nullptr;  // next free byte
    uint8_t* end = nullptr;     // one past the current block
    size_t block_size = 0;
};

const LocalArena& local_arena();

// For tests of the failure path: nullptr puts the C library's malloc back.
using LocalBlockAllocator = void* (*)(size_t bytes);
void set_local_block_allocator(LocalBlockAllocator allocate);
