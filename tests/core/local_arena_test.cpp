/*
 * Checks the bump arena used for procedure locals: requests are rounded up to eight bytes and
 * taken at a cursor, a request that reaches the end of the block starts a new block, and
 * enter/leave marks give space back. A block that cannot be allocated ends the run with critical
 * error #4. Low memory is initialised before the arena in each test.
 */
#include "runtime/core/local_arena.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/low_memory.h"
#include "runtime/core/private/local_arena_internal.h"
#include "tests/support/fake_platform.h"

namespace {

class LocalArenaTest : public ::testing::Test {
protected:
    // Members, the fake scope among them, are constructed before this body runs, so both init
    // calls already see the fake platform.
    LocalArenaTest() {
        init_low_memory();
        init_local_arena();
    }
    FakePlatformScope fakes;
    const LocalArena& arena = local_arena();
};

TEST_F(LocalArenaTest, RequestsAreRoundedToEightBytesAtTheCursor) {
    uint8_t* start = arena.base;
    // Sizes round up to multiples of eight: 1 takes 8, 8 takes 8, 9 takes 16, leaving the cursor
    // at 8 + 8 + 16 = 32; a size of 0 takes nothing.
    EXPECT_EQ(local_alloc(1), start);
    EXPECT_EQ(local_alloc(8), start + 8);
    EXPECT_EQ(local_alloc(9), start + 16);
    EXPECT_EQ(arena.cursor, start + 32);
    EXPECT_EQ(local_alloc(0), start + 32);
    EXPECT_EQ(arena.cursor, start + 32);
}

TEST_F(LocalArenaTest, ARequestReachingTheEndStartsABlockOfTwiceTheSizePlusTheRequest) {
    uint8_t* first = arena.base;
    local_alloc(local_arena_initial_size - 16);
    EXPECT_EQ(arena.base, first);
    // 16 bytes are left; a request of 16 would reach the end exactly.
    void* taken = local_alloc(16);
    EXPECT_NE(arena.base, first);
    EXPECT_EQ(taken, arena.base);
    // A request that ends exactly at the block end counts as reaching it: the new block holds 2 ×
    // initial size + 16, and the request takes its first 16 bytes.
    EXPECT_EQ(arena.block_size, 2 * local_arena_initial_size + 16);
    EXPECT_EQ(arena.cursor, arena.base + 16);
}

TEST_F(LocalArenaTest, LeavingPutsTheCursorAndStackOffsetBack) {
    local_alloc(64);
    const LocalMark mark = local_enter();
    local_alloc(128);
    data_segment_stack_offset() = 100;
    local_leave(mark);
    EXPECT_EQ(arena.cursor, mark.cursor);
    // Leaving resets the stack offset to its start value, whatever it was set to inside.
    EXPECT_EQ(data_segment_stack_offset(), data_segment_stack_start);

    // A mark from an older block cannot be used: the cursor goes to the new block's start.
    const LocalMark old_mark = local_enter();
    // A request of a whole initial block cannot fit next to the 64 bytes already taken, so a new
    // block starts.
    local_alloc(local_arena_initial_size);
    local_alloc(64);
    local_leave(old_mark);
    EXPECT_EQ(arena.cursor, arena.base);
}

TEST_F(LocalArenaTest, ABlockThatCannotBeHadIsCriticalErrorFiveHundredFour) {
    // A block allocator that fails makes the next new block impossible; the caption #4 is the one
    // the local_storage_full critical code uses.
    set_local_block_allocator([](size_t) -> void* { return nullptr; });
    int status = -1;
    try {
        local_alloc(local_arena_initial_size);
    } catch (const ProcessExited& exited) {
        status = exited.status;
    }
    set_local_block_allocator(nullptr);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(fake_platform().boxes.size(), 1u);
    EXPECT_EQ(fake_platform().boxes[0].caption, "Critical Error #4");
    EXPECT_EQ(fake_platform().boxes[0].text, "Out of memory");
}

}  // namespace
