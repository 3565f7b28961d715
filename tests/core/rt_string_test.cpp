/*
 * Checks the runtime's string heap: descriptors point into a bump heap where each new string gets
 * 32 spare bytes behind it, and temporaries are listed from a mark so release_temporaries can
 * sweep them. Operations change plain heap temporaries in place but copy variables and read-only
 * temporaries, assignment takes over a temporary's bytes, and a request that does not fit on top
 * first compacts the heap and then grows it. Every test starts from a freshly initialised string
 * state; heap positions are checked as offsets from the heap start.
 */
#include "runtime/core/rt_string.h"
#include "runtime/core/private/rt_string_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/errors.h"
#include "tests/support/fake_platform.h"

namespace {

class StringsTest : public ::testing::Test {
protected:
    // The fake scope member is constructed before this body, so string state is set up with the
    // fake platform in place.
    StringsTest() { init_string_state(); }

    FakePlatformScope fakes;

    // A string placed like any new one: at the top, with 32 spare bytes behind it.
    static RtString* placed(std::string_view text, bool temporary) {
        // string_new reserves length + 32 bytes, so consecutive new strings of length n lie n + 32
        // bytes apart.
        RtString* s = string_new(static_cast<int32_t>(text.size()), temporary);
        std::memcpy(s->data, text.data(), text.size());
        return s;
    }
    static RtString* variable(std::string_view text) { return placed(text, false); }
    static RtString* temporary(std::string_view text) { return placed(text, true); }
    static uint64_t offset(const RtString* s) {
        return static_cast<uint64_t>(s->data - string_heap_start());
    }
    static std::string text(const RtString* s) { return std::string(string_view_of(s)); }
};

TEST_F(StringsTest, NewStringsAreBumpAllocatedWithThirtyTwoSpareBytes) {
    RtString* a = string_new(10, false);
    RtString* b = string_new(20, true);
    EXPECT_EQ(offset(a), 0u);
    // a takes 10 + 32 bytes, so b starts at 42 and heap_used is 42 + 20 + 32 = 94.
    EXPECT_EQ(offset(b), 42u);
    const StringHeapStats stats = string_heap_stats();
    EXPECT_EQ(stats.heap_used, 94u);
    EXPECT_EQ(stats.heap_size, 1'048'576u);
    EXPECT_EQ(stats.string_list_count, 2u);
    // The temp list counts its unused slot 0, so one temporary gives a count of 2 and index 1; a
    // variable keeps index 0.
    EXPECT_EQ(stats.temp_count, 2u);  // slot 0 is never used
    EXPECT_EQ(b->temp_list_index, 1u);
    EXPECT_EQ(a->temp_list_index, 0u);
}

// t = UCASE(t + CHR(99)): the final assignment takes over the temporary's bytes.
TEST_F(StringsTest, AssignmentTakesOverATemporaryWithoutCopying) {
    RtString* t = variable("ab");
    const uint32_t mark = temp_mark();
    // The concatenation makes the temporary "abc", and the upper-case pass changes that temporary
    // in place rather than copying it.
    RtString* result = string_upper(string_concat(t, string_from_code('c')));
    char* result_bytes = result->data;
    const uint32_t free_before = string_heap_stats().free_descriptor_count;

    EXPECT_EQ(string_assign(t, result), t);
    EXPECT_EQ(t->data, result_bytes);
    EXPECT_EQ(text(t), "ABC");
    EXPECT_EQ(t->is_temporary, 0);
    // The temporary's descriptor goes to the free list while t keeps its bytes.
    EXPECT_EQ(string_heap_stats().free_descriptor_count, free_before + 1);
    release_temporaries(mark);
    EXPECT_EQ(temp_mark(), mark);
    EXPECT_EQ(text(t), "ABC");
    // The variable now owns the temporary's allocation slot: freeing it empties the heap.
    string_free(t);
    // The heap empties because t's old bytes were released at the assignment and its new bytes
    // were the only string left.
    EXPECT_EQ(string_heap_stats().heap_used, 0u);
    EXPECT_EQ(string_heap_stats().string_list_count, 0u);
}

TEST_F(StringsTest, PlainHeapTemporariesAreReusedInPlace) {
    RtString* t = temporary("  mixed Case  ");
    char* bytes = t->data;
    EXPECT_EQ(string_upper(t), t);
    EXPECT_EQ(text(t), "  MIXED CASE  ");
    EXPECT_EQ(string_trim_right(t), t);
    EXPECT_EQ(string_trim_left(t), t);
    EXPECT_EQ(text(t), "MIXED CASE");
    // Trimming the left moves the data pointer past the two spaces instead of moving bytes; LEFT
    // only shortens the length.
    EXPECT_EQ(t->data, bytes + 2);
    EXPECT_EQ(string_left(t, 5), t);
    EXPECT_EQ(text(t), "MIXED");
    // All four operations worked on the one allocation; none added a string.
    EXPECT_EQ(string_heap_stats().string_list_count, 1u);
}

TEST_F(StringsTest, ConstantsAndVariablesAreCopiedNotChanged) {
    RtString* v = variable("  keep me  ");
    const uint32_t mark = temp_mark();
    RtString* upper = string_upper(v);
    RtString* trimmed = string_trim_left(v);
    RtString* right = string_trim_right(v);
    RtString* left = string_left(v, 4);
    for (RtString* r : {upper, trimmed, right, left}) {
        EXPECT_NE(r, v);
        // Every result is a new temporary; the variable's own bytes are left as they were.
        EXPECT_EQ(r->is_temporary, 1);
    }
    EXPECT_EQ(text(upper), "  KEEP ME  ");
    EXPECT_EQ(text(trimmed), "keep me  ");
    EXPECT_EQ(text(right), "  keep me");
    EXPECT_EQ(text(left), "  ke");
    EXPECT_EQ(text(v), "  keep me  ");

    // A read-only temporary is released once copied; its bytes are never written.
    const char constant[] = "abc";
    const uint32_t free_before = string_heap_stats().free_descriptor_count;
    // The literal temporary points at the caller's array, so the result is a copy and the
    // read-only descriptor is freed at once.
    RtString* copied = string_upper(string_from_literal(constant, 3));
    EXPECT_EQ(text(copied), "ABC");
    EXPECT_STREQ(constant, "abc");
    EXPECT_EQ(string_heap_stats().free_descriptor_count, free_before + 1);
    release_temporaries(mark);
}

TEST_F(StringsTest, OperationsThatNeedNoChangeReturnTheirArgument) {
    RtString* v = variable("word");
    RtString* empty = string_new(0, false);
    // Concatenating with an empty string, or taking LEFT of at least the full length, gives back
    // the argument itself rather than a new temporary.
    EXPECT_EQ(string_concat(v, empty), v);  // the variable itself, not a temporary
    EXPECT_EQ(string_concat(empty, v), v);
    EXPECT_EQ(string_left(v, 4), v);
    EXPECT_EQ(string_left(v, 99), v);
    EXPECT_EQ(string_trim_left(v), v);
    EXPECT_EQ(string_trim_right(v), v);
    EXPECT_EQ(string_upper(empty), empty);
}

TEST_F(StringsTest, LeftAndSpacesClampNegativeCounts) {
    RtString* empty = string_new(0, true);
    // Negative counts act as zero and raise no error.
    EXPECT_EQ(string_left(empty, -1)->length, 0);
    EXPECT_EQ(string_left(temporary("abc"), -5)->length, 0);
    EXPECT_EQ(string_spaces(-3)->length, 0);
    EXPECT_EQ(text(string_spaces(3)), "   ");
    EXPECT_FALSE(error_pending());
}

TEST_F(StringsTest, ConcatCopiesBothAndReleasesTemporaries) {
    RtString* v = variable("left");
    RtString* t = temporary("right");
    const uint32_t list_before = string_heap_stats().string_list_count;
    RtString* joined = string_concat(v, t);
    EXPECT_EQ(text(joined), "leftright");
    EXPECT_EQ(text(v), "left");
    // The temporary's slot was freed, the new temporary took a new one.
    EXPECT_EQ(string_heap_stats().string_list_count, list_before + 1);
}

TEST_F(StringsTest, CodeOutsideAByteRaisesIllegalFunctionCallAndGivesEmpty) {
    EXPECT_EQ(text(string_from_code(65)), "A");
    EXPECT_EQ(static_cast<uint8_t>(string_from_code(255)->data[0]), 255);
    // Codes outside 0..255 give an empty temporary and raise error 5.
    RtString* bad = string_from_code(256);
    EXPECT_EQ(bad->length, 0);
    EXPECT_EQ(bad->is_temporary, 1);
    EXPECT_EQ(pending_error(), 5u);
    // Reset so the second bad code is recorded; otherwise the first pending error would win.
    reset_error_state();
    EXPECT_EQ(string_from_code(-1)->length, 0);
    EXPECT_EQ(pending_error(), 5u);
}

TEST_F(StringsTest, ReleaseTemporariesSweepsEverythingAboveTheMark) {
    RtString* v = variable("kept");
    const uint32_t mark = temp_mark();
    string_spaces(10);
    string_from_literal("literal");
    string_from_code(33);
    EXPECT_EQ(string_heap_stats().temp_count, mark + 3);
    // Returns its second argument unchanged, so a caller can release and pass a value through in
    // one expression.
    EXPECT_EQ(release_temporaries(mark, 77), 77);
    EXPECT_EQ(string_heap_stats().temp_count, mark);
    // Only v remains: 4 bytes at offset 0 plus its 32 spare bytes.
    EXPECT_EQ(string_heap_stats().heap_used, 4u + 32u);  // 32 past the only string left
    EXPECT_EQ(text(v), "kept");
}

TEST_F(StringsTest, FreeingTheTopStringLowersHeapUsedToThirtyTwoPastTheNewTop) {
    RtString* a = string_new(10, false);
    RtString* b = string_new(20, false);
    RtString* c = string_new(5, false);
    // Layout: a at 0, b at 42, c at 94, so heap_used is 94 + 5 + 32 = 131.
    EXPECT_EQ(string_heap_stats().heap_used, 131u);
    string_free(c);
    EXPECT_EQ(string_heap_stats().heap_used, 42u + 20u + 32u);
    string_free(a);  // a middle slot: the top is still b
    EXPECT_EQ(string_heap_stats().heap_used, 94u);
    // A freed middle slot stays in the list; the count drops only when the top is freed, and
    // freeing b then empties it to 0.
    EXPECT_EQ(string_heap_stats().string_list_count, 2u);
    string_free(b);
    EXPECT_EQ(string_heap_stats().heap_used, 0u);
    EXPECT_EQ(string_heap_stats().string_list_count, 0u);
}

TEST_F(StringsTest, FreedDescriptorsAreRecycledZeroFilled) {
    RtString* t = temporary("x");
    const uint64_t made = string_heap_stats().descriptors_made;
    string_free(t);
    RtString* again = string_new(3, false);
    // The freed descriptor is handed out again with its fields zeroed, and no new descriptor is
    // made.
    EXPECT_EQ(again, t);
    EXPECT_EQ(again->is_temporary, 0);
    EXPECT_EQ(again->temp_list_index, 0u);
    EXPECT_EQ(string_heap_stats().descriptors_made, made);
}

TEST_F(StringsTest, CompactionMovesOnlyStringsBehindGapsOverThirtyTwoBytes) {
    // Layout before the request: first ends at 10, second lies at 42 and ends at 51 once cut to 9,
    // third at 84, big at 126, fourth at 126 + 600,032.
    RtString* first = variable("0123456789");                  // at 0
    RtString* second = string_left(temporary("abcdefghij"), 9);  // at 42, gap 32 before it
    RtString* third = variable("ABCDEFGHIJ");                  // at 84, gap 33 after `second`
    RtString* big = string_new(600'000, false);                // at 126
    RtString* fourth = variable("tail");                       // far up
    string_free(big);
    ASSERT_EQ(offset(second), 42u);
    ASSERT_EQ(offset(third), 84u);

    // With big freed, heap_used is still 600,194, and 500,032 more bytes would pass 1,048,576, so
    // the heap is compacted first.
    RtString* request = string_new(500'000, true);  // does not fit on top: compaction, no growth
    EXPECT_EQ(string_heap_stats().heap_size, 1'048'576u);
    EXPECT_EQ(offset(first), 0u);
    // The 32-byte gap before second is not over 32, so second stays where it is.
    EXPECT_EQ(offset(second), 42u);
    // The 33-byte gap after second is over 32, so third moves right behind it with no spare bytes;
    // fourth follows at 61 and the request at 61 + 4 = 65.
    EXPECT_EQ(offset(third), 51u);
    EXPECT_EQ(offset(fourth), 61u);
    EXPECT_EQ(offset(request), 65u);
    EXPECT_EQ(string_heap_stats().heap_used, 65u + 500'000u + 32u);
    EXPECT_EQ(text(first), "0123456789");
    EXPECT_EQ(text(second), "abcdefghi");
    EXPECT_EQ(text(third), "ABCDEFGHIJ");
    EXPECT_EQ(text(fourth), "tail");
}

// An operation that copies a variable makes room for its result first; when that compacts the
// heap the variable itself moves, and the copy must come from where it now stands.
TEST_F(StringsTest, CopiesOfAVariableFollowItWhenMakingRoomMovesIt) {
    struct Case {
        const char* name;
        RtString* (*operation)(RtString*);
        const char* expected;
    };
    const Case cases[] = {
        {"upper", [](RtString* s) { return string_upper(s); }, "  MIXED CASE  "},
        {"left", [](RtString* s) { return string_left(s, 7); }, "  mixed"},
        {"trim_left", [](RtString* s) { return string_trim_left(s); }, "mixed Case  "},
        {"trim_right", [](RtString* s) { return string_trim_right(s); }, "  mixed Case"},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the heap from scratch so that it starts from the same layout.
        init_string_state();
        RtString* gap = variable(std::string(100, 'g'));
        RtString* source = variable("  mixed Case  ");
        const StringHeapStats stats = string_heap_stats();
        // Everything after the source fills the heap but for a few bytes, so the result does
        // not fit on top and the freed gap is compacted away, moving the source down.
        RtString* filler = string_new(static_cast<int32_t>(stats.heap_size - stats.heap_used - 42),
                                      false);
        std::memset(filler->data, 'f', static_cast<size_t>(filler->length));
        string_free(gap);
        const char* before = source->data;
        EXPECT_EQ(text(c.operation(source)), c.expected) << c.name;
        // The freed gap was squeezed out, so the source moved down from 132; the expected text
        // shows the copy was read from its new place.
        EXPECT_NE(source->data, before) << c.name << ": the heap was not compacted";
        EXPECT_EQ(text(source), "  mixed Case  ") << c.name;
    }
}

TEST_F(StringsTest, HeapGrowsWhenCompactionLeavesTooLittleRoom) {
    RtString* first = variable("survivor");
    RtString* second = variable("second");
    // heap_used is 40 + 6 + 32 = 78, and 2,000,032 bytes do not fit in 1,048,576, even after
    // compaction.
    RtString* huge = string_new(2'000'000, true);
    const StringHeapStats stats = string_heap_stats();
    // New size = request (length + 32) + twice the old size.
    EXPECT_EQ(stats.heap_size, 2'000'032u + 2u * 1'048'576u);
    EXPECT_EQ(offset(first), 0u);
    EXPECT_EQ(offset(second), 40u);
    // The compaction before growing set heap_used to the end of `second`, spare bytes dropped.
    EXPECT_EQ(offset(huge), 46u);
    EXPECT_EQ(text(first), "survivor");
    EXPECT_EQ(text(second), "second");
    std::memset(huge->data, 'x', 2'000'000);  // the whole string lies inside the heap
    EXPECT_EQ(stats.heap_used, 46u + 2'000'032u);
}

TEST_F(StringsTest, AssignmentGrowsInPlaceOrRelocates) {
    // Top string: grows in place up to its new end.
    RtString* top = string_new(0, false);
    string_assign(top, string_from_literal("a string longer than thirty-two bytes!"));
    EXPECT_EQ(offset(top), 0u);
    // The only string is the top one, so it grows to the 38 bytes of the value without adding
    // spare bytes.
    EXPECT_EQ(string_heap_stats().heap_used, 38u);
    EXPECT_EQ(text(top), "a string longer than thirty-two bytes!");
    string_free(top);

    // The next string starts far enough behind: in place.
    RtString* a = string_new(0, false);
    RtString* b = string_new(0, false);
    // a is at 0 and b at 32, so a 20-byte value fits in place.
    string_assign(a, string_from_literal("twenty bytes exactly"));
    EXPECT_EQ(offset(a), 0u);
    // Now it would run into b: relocated to the top, without spare bytes.
    const uint64_t used = string_heap_stats().heap_used;
    // 33 bytes would run past b at 32, so a moves to the top without spare bytes and takes list
    // slot 2 after slots 0 and 1.
    string_assign(a, string_from_literal("thirty-three bytes, which is more"));
    EXPECT_EQ(offset(a), used);
    EXPECT_EQ(string_heap_stats().heap_used, used + 33u);
    EXPECT_EQ(a->list_index, 2u);
    EXPECT_EQ(text(a), "thirty-three bytes, which is more");
    EXPECT_EQ(offset(b), 32u);

    // Shorter values are copied into the variable's place.
    string_assign(a, string_from_literal("short"));
    EXPECT_EQ(offset(a), used);
    EXPECT_EQ(text(a), "short");
}

TEST_F(StringsTest, AssignmentFromAVariableCopiesAndKeepsTheSource) {
    RtString* source = variable("shared value");
    RtString* dest = variable("x");
    string_assign(dest, source);
    EXPECT_NE(dest->data, source->data);
    EXPECT_EQ(text(dest), "shared value");
    EXPECT_EQ(text(source), "shared value");
    // Assigning a variable to itself leaves its text as it was.
    string_assign(dest, dest);
    EXPECT_EQ(text(dest), "shared value");
}

TEST_F(StringsTest, FixedLengthDestinationIsPaddedOrCut) {
    // The destination's bytes are a local array outside the string heap; only is_fixed makes
    // assignment keep its length.
    char bytes[5] = {};
    RtString fixed;
    fixed.data = bytes;
    fixed.length = 5;
    fixed.is_fixed = 1;
    // A shorter value is padded with spaces to the fixed length and a longer one is cut; the
    // temporary source is freed afterwards.
    string_assign(&fixed, string_from_literal("ab"));
    EXPECT_EQ(std::string(bytes, 5), "ab   ");
    string_assign(&fixed, temporary("abcdefgh"));
    EXPECT_EQ(std::string(bytes, 5), "abcde");
    EXPECT_EQ(fixed.length, 5);
    EXPECT_EQ(string_heap_stats().string_list_count, 0u);  // the temporary was freed
}

// Positions are 1-based and 0 means not found; each case releases its two literal temporaries back
// to the mark.
TEST_F(StringsTest, FindFollowsEveryStartRule) {
    struct Case {
        int32_t start;
        bool start_given;
        const char* haystack;
        const char* needle;
        int32_t expected;
    };
    const Case cases[] = {
        {0, false, "", "", 0},           // empty haystack
        {0, false, "", "a", 0},
        {0, false, "abc", "", 1},        // empty needle: the start, 1 by default
        {2, true, "abc", "", 2},
        {3, true, "abc", "", 3},
        {0, true, "abc", "", 0},         // start <= 0 with an empty needle
        {-3, true, "abcabc", "c", 3},    // start <= 0 otherwise counts as 1
        {4, true, "abc", "", 0},         // start past the end
        {4, true, "abc", "c", 0},
        {3, true, "abc", "c", 3},
        {3, true, "abc", "bc", 0},       // needle would run past the end
        {1, true, "abc", "abcd", 0},
        {99, false, "abcabc", "ca", 3},  // a start not given is ignored
        {2, true, "abcabc", "abc", 4},
        {1, true, "aab", "ab", 2},       // a failed candidate does not skip the next
        {1, true, "abc", "x", 0},
        {1, true, "abc", "abc", 1},
    };
    for (const Case& c : cases) {
        const uint32_t mark = temp_mark();
        const int32_t found = string_find(c.start, c.start_given, string_from_literal(c.haystack),
                                          string_from_literal(c.needle));
        EXPECT_EQ(found, c.expected) << "find \"" << c.needle << "\" in \"" << c.haystack
                                     << "\" from " << c.start << (c.start_given ? "" : " (not given)");
        release_temporaries(mark);
    }
}

// Comparisons give -1 for true and 0 for false; case and length both count, so "ABC" and "abc"
// differ.
TEST_F(StringsTest, EqualityIsMinusOneForTrue) {
    struct Case {
        const char* a;
        const char* b;
        int32_t equal;
    };
    const Case cases[] = {{"", "", -1}, {"abc", "abc", -1}, {"abc", "abd", 0}, {"abc", "ab", 0},
                          {"", "a", 0}, {"ABC", "abc", 0}};
    for (const Case& c : cases) {
        RtString* a = string_from_literal(c.a);
        RtString* b = string_from_literal(c.b);
        EXPECT_EQ(string_equal(a, b), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(string_not_equal(a, b), c.equal == -1 ? 0 : -1) << c.a << " <> " << c.b;
    }
}

TEST_F(StringsTest, ListsGrowPastTheirStartingCapacity) {
    const uint32_t mark = temp_mark();
    // 70,000 zero-length temporaries are enough to grow both lists past their starting capacity.
    for (int i = 0; i < 70'000; ++i) string_new(0, true);
    EXPECT_EQ(string_heap_stats().temp_count, mark + 70'000u);
    EXPECT_EQ(string_heap_stats().string_list_count, 70'000u);
    release_temporaries(mark);
    EXPECT_EQ(string_heap_stats().temp_count, mark);
    EXPECT_EQ(string_heap_stats().string_list_count, 0u);
    EXPECT_EQ(string_heap_stats().heap_used, 0u);
    // Releasing sends every descriptor to the free list and leaves the heap and string list empty.
    EXPECT_EQ(string_heap_stats().free_descriptor_count, 70'000u);
}

TEST_F(StringsTest, StartUpCreatesTheSharedConstants) {
    EXPECT_EQ(shared_empty_string()->length, 0);
    EXPECT_EQ(text(shared_space_string()), " ");
    EXPECT_EQ(shared_space_string()->is_readonly, 1);
    // The shared empty and space strings are not in the string list; the temp count of 1 is the
    // unused slot 0.
    EXPECT_EQ(string_heap_stats().string_list_count, 0u);
    EXPECT_EQ(string_heap_stats().temp_count, 1u);
}

}  // namespace
