// The string heap: descriptors from a pool, bytes bump-allocated in one growable block.
//
// string_list holds every live heap string in the order its bytes were placed, so the heap can be
// compacted by one walk over it. Each new string gets 32 spare bytes behind it so that an
// assignment can often grow it in place. Temporaries are also listed in temp_list, from which
// release_temporaries sweeps whatever a statement left behind.
#include "runtime/core/rt_string.h"
#include "runtime/core/private/rt_string_internal.h"

#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"

namespace {

// The heap starts at 1 MiB. make_room grows it to the request plus twice the old size, so the next
// size is 2,097,152 plus the request.
constexpr uint64_t initial_heap_size = 1'048'576;
// The starting capacity of string_list, temp_list and the free-descriptor stack. Each of them
// doubles when it is full.
constexpr uint32_t initial_list_capacity = 65'536;
constexpr uint32_t descriptors_per_block = 65'536;
constexpr int64_t spare_bytes = 32;  // growth room behind each new string

// All the heap's bookkeeping in one record. release_state_memory frees what it points to and
// resets it to these defaults.
struct StringState {
    char* heap = nullptr;
    uint64_t heap_size = 0;
    // The offset of the next free byte. Each new string advances it by its length plus
    // spare_bytes.
    uint64_t heap_used = 0;

    // A heap string's list_index is its slot here. Freeing or relocating a string leaves nullptr
    // behind, so slot order keeps following byte order.
    RtString** string_list = nullptr;  // nullptr = an empty slot
    uint32_t string_list_count = 0;
    uint32_t string_list_capacity = 0;

    RtString** temp_list = nullptr;  // slot 0 is never used
    // Starting at 1 lets a temp_list_index of 0 mean "not in the temp list".
    uint32_t temp_count = 1;
    uint32_t temp_capacity = 0;

    std::vector<RtString*> descriptor_blocks;  // kept for the life of the state
    // The pool starts out as full, so a take before any block exists adds a block first, and
    // back() is never read on an empty vector.
    uint32_t block_used = descriptors_per_block;
    RtString** free_descriptors = nullptr;
    uint32_t free_count = 0;
    uint32_t free_capacity = 0;
    // Counts only fresh descriptors cut from a block, not recycled ones.
    uint64_t descriptors_made = 0;

    // Read-only constants made by init_string_state. They are in neither list, so no sweep frees
    // them.
    RtString* shared_empty = nullptr;
    RtString* shared_space = nullptr;
};

StringState& state() {
    static StringState the_state;
    return the_state;
}

// Growth failures are critical errors: the process ends there.
template <typename T>
T* grow_array(T* array, uint32_t new_capacity, CriticalCode failure_code) {
    // Called with nullptr, realloc acts as malloc, which is how init_string_state makes the first
    // arrays.
    void* grown = std::realloc(array, sizeof(T) * new_capacity);
    if (grown == nullptr) critical_error(failure_code);
    return static_cast<T*>(grown);
}

// Only such a string has heap bytes the runtime may change. string_left, string_upper and the
// trims shorten or rewrite it in place instead of copying.
bool is_plain_heap_temporary(const RtString* s) {
    return s->is_temporary && !s->is_fixed && !s->is_readonly && !s->in_low_memory;
}

// Exactly the strings that string_new and relocate put in string_list.
bool is_heap_string(const RtString* s) { return !s->is_fixed && !s->is_readonly && !s->in_low_memory; }

char* end_of(const RtString* s) { return s->data + s->length; }

uint64_t offset_in_heap(const char* p) { return static_cast<uint64_t>(p - state().heap); }

// Descriptor pool.

void add_descriptor_block() {
    StringState& st = state();
    // A descriptor block that cannot be had is as fatal as the stack that recycles them.
    void* block = std::calloc(descriptors_per_block, sizeof(RtString));
    if (block == nullptr) critical_error(CriticalCode::free_descriptors_full);
    st.descriptor_blocks.push_back(static_cast<RtString*>(block));
    st.block_used = 0;
}

// Recycled descriptors come first, last freed first out. Otherwise the next unused one of the
// newest block is taken. Either way it is reset, so its flags and both list indexes start at zero.
RtString* take_descriptor() {
    StringState& st = state();
    if (st.free_count > 0) {
        RtString* s = st.free_descriptors[--st.free_count];
        *s = RtString{};
        return s;
    }
    if (st.block_used == descriptors_per_block) add_descriptor_block();
    ++st.descriptors_made;
    RtString* s = st.descriptor_blocks.back() + st.block_used++;
    *s = RtString{};
    return s;
}

// The descriptor's memory is kept. Only its address goes on the stack, which doubles when full.
void give_back_descriptor(RtString* s) {
    StringState& st = state();
    if (st.free_count == st.free_capacity) {
        st.free_descriptors = grow_array(st.free_descriptors, st.free_capacity * 2,
                                         CriticalCode::free_descriptors_full);
        st.free_capacity *= 2;
    }
    st.free_descriptors[st.free_count++] = s;
}

// The heap.

// The old block is gone, so its addresses are only numbers now: each string keeps its offset.
void move_live_strings(uintptr_t old_base, char* new_base) {
    StringState& st = state();
    for (uint32_t i = 0; i < st.string_list_count; ++i) {
        if (RtString* s = st.string_list[i]) {
            // Example: a string that sat at old_base + 100 now sits at new_base + 100.
            s->data = new_base + (reinterpret_cast<uintptr_t>(s->data) - old_base);
        }
    }
}

// Walks string_list in placement order and slides each string down to just past the previous one.
// Example: destination at offset 0, a string at 40 of length 10: the gap of 40 exceeds 32, so it
// moves to 0 and destination becomes 10. heap_used ends at the last string's end, with no spare
// bytes.
void compact_heap() {
    StringState& st = state();
    char* destination = st.heap;
    for (uint32_t i = 0; i < st.string_list_count; ++i) {
        RtString* s = st.string_list[i];
        if (s == nullptr) continue;
        // Small gaps are left alone: moving a string costs more than the few bytes it frees.
        if (s->data - destination > spare_bytes) {
            std::memmove(destination, s->data, static_cast<size_t>(s->length));
            s->data = destination;
        }
        destination = end_of(s);
    }
    st.heap_used = offset_in_heap(destination);
}

// Compacts, then grows only when the request plus twice the used bytes plus 32 would reach the
// size, which keeps the heap no more than about half full. Example: size 1,048,576, 600,000 used
// after compaction, request 100: 1,200,132 is too big, so the new size is 2,097,252.
void make_room(uint64_t request) {
    StringState& st = state();
    compact_heap();
    if (request + 2 * st.heap_used + spare_bytes < st.heap_size) return;
    const uint64_t new_size = request + 2 * st.heap_size;
    const uintptr_t old_base = reinterpret_cast<uintptr_t>(st.heap);
    char* new_heap = static_cast<char*>(std::realloc(st.heap, new_size));
    if (new_heap == nullptr) critical_error(CriticalCode::string_heap_full);
    st.heap = new_heap;
    st.heap_size = new_size;
    // realloc may have moved the block, so every listed string's data is rebased.
    move_live_strings(old_base, new_heap);
}

// Drops trailing empty slots, then sets heap_used to the last live string's end plus 32 spare
// bytes, capped at heap_size. A freed string in the middle keeps its bytes until the next
// compaction.
void lower_heap_used_to_last_string() {
    StringState& st = state();
    while (st.string_list_count > 0 && st.string_list[st.string_list_count - 1] == nullptr) {
        --st.string_list_count;
    }
    if (st.string_list_count == 0) {
        st.heap_used = 0;
        return;
    }
    const uint64_t end = offset_in_heap(end_of(st.string_list[st.string_list_count - 1]));
    st.heap_used = end + spare_bytes < st.heap_size ? end + spare_bytes : st.heap_size;
}

// The allocation and temp lists.

void append_to_string_list(RtString* s) {
    StringState& st = state();
    // When full, the list first squeezes out empty slots, keeping order and renumbering
    // list_index. It doubles only if at least half the slots are still live. Example: 40,000 live
    // of 65,536 is at least 32,768, so the capacity becomes 131,072.
    if (st.string_list_count >= st.string_list_capacity) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < st.string_list_count; ++i) {
            if (RtString* live = st.string_list[i]) {
                live->list_index = kept;
                st.string_list[kept++] = live;
            }
        }
        st.string_list_count = kept;
        if (kept >= st.string_list_capacity / 2) {
            st.string_list = grow_array(st.string_list, st.string_list_capacity * 2,
                                        CriticalCode::string_list_full);
            st.string_list_capacity *= 2;
        }
    }
    s->list_index = st.string_list_count;
    st.string_list[st.string_list_count++] = s;
}

void append_to_temp_list(RtString* s) {
    StringState& st = state();
    if (st.temp_count >= st.temp_capacity) {
        st.temp_list = grow_array(st.temp_list, st.temp_capacity * 2, CriticalCode::temp_list_full);
        st.temp_capacity *= 2;
    }
    s->temp_list_index = st.temp_count;
    s->is_temporary = 1;
    st.temp_list[st.temp_count++] = s;
}

// The source's bytes are found only after the new string exists: making room for it may compact
// or move the heap, and with it the source.
RtString* new_temporary_copy(const RtString* source, int32_t offset, int32_t length) {
    // The result's length is `length` clamped at 0. offset plus length must lie within the source.
    RtString* r = string_new(length, true);
    if (length > 0) std::memcpy(r->data, source->data + offset, static_cast<size_t>(length));
    return r;
}

void free_if_temporary(RtString* s) {
    if (s->is_temporary) string_free(s);
}

// Such a constant is in neither list, so no sweep or takeover touches it. Its bytes must outlive
// it.
RtString* make_shared_constant(const char* bytes, int32_t length) {
    RtString* s = take_descriptor();
    s->data = const_cast<char*>(bytes);
    s->length = length;
    s->is_readonly = 1;
    return s;
}

void release_state_memory() {
    StringState& st = state();
    std::free(st.heap);
    std::free(st.string_list);
    std::free(st.temp_list);
    std::free(st.free_descriptors);
    for (RtString* block : st.descriptor_blocks) std::free(block);
    // Any RtString made before this call now points into freed memory.
    st = StringState{};
}

}  // namespace

void init_string_state() {
    // Each call starts from nothing, so tests get a fresh heap.
    release_state_memory();
    StringState& st = state();
    st.heap = static_cast<char*>(std::malloc(initial_heap_size));
    if (st.heap == nullptr) critical_error(CriticalCode::string_heap_full);
    st.heap_size = initial_heap_size;
    st.string_list = grow_array<RtString*>(nullptr, initial_list_capacity, CriticalCode::string_list_full);
    st.string_list_capacity = initial_list_capacity;
    st.temp_list = grow_array<RtString*>(nullptr, initial_list_capacity, CriticalCode::temp_list_full);
    st.temp_capacity = initial_list_capacity;
    st.temp_list[0] = nullptr;
    st.free_descriptors =
        grow_array<RtString*>(nullptr, initial_list_capacity, CriticalCode::free_descriptors_full);
    st.free_capacity = initial_list_capacity;
    add_descriptor_block();
    st.shared_empty = make_shared_constant("", 0);
    st.shared_space = make_shared_constant(" ", 1);
}

RtString* shared_empty_string() { return state().shared_empty; }
RtString* shared_space_string() { return state().shared_space; }

// Negative lengths become 0, and the bytes are left uninitialised. Example: with heap_used 0, a
// length of 5 gets offset 0, and heap_used becomes 37.
RtString* string_new(int32_t length, bool temporary) {
    StringState& st = state();
    const uint64_t bytes = static_cast<uint64_t>(length > 0 ? length : 0);
    if (st.heap_used + bytes + spare_bytes > st.heap_size) make_room(bytes + spare_bytes);
    RtString* s = take_descriptor();
    s->data = st.heap + st.heap_used;
    s->length = static_cast<int32_t>(bytes);
    st.heap_used += bytes + spare_bytes;
    append_to_string_list(s);
    if (temporary) append_to_temp_list(s);
    return s;
}

// Listed as a temporary but not in string_list. Freeing it recycles only the descriptor, never the
// bytes.
RtString* string_from_literal(const char* bytes, int32_t length) {
    RtString* s = take_descriptor();
    s->data = const_cast<char*>(bytes);  // never written: is_readonly
    s->length = length;
    s->is_readonly = 1;
    append_to_temp_list(s);
    return s;
}

RtString* string_make_temporary(RtString* s) {
    if (s->is_temporary && s->temp_list_index != 0) return s;  // already listed once
    append_to_temp_list(s);
    return s;
}

// The temp slot is cleared, and trailing empty temp slots are dropped. A heap string's list slot
// is cleared too. Fixed, read-only and low-memory strings keep their bytes.
void string_free(RtString* s) {
    StringState& st = state();
    s->record_binding = nullptr;  // no file records exist in this program
    if (s->temp_list_index != 0) {
        st.temp_list[s->temp_list_index] = nullptr;
        while (st.temp_count > 1 && st.temp_list[st.temp_count - 1] == nullptr) --st.temp_count;
    }
    if (is_heap_string(s)) {
        st.string_list[s->list_index] = nullptr;
        lower_heap_used_to_last_string();
    }
    give_back_descriptor(s);
}

namespace {

// Copies `source` (n bytes) to a fresh place at the top of the heap for `dest`.
void relocate(RtString* dest, const RtString* source, int32_t n) {
    StringState& st = state();
    // The old slot is cleared first, and the string is appended again as the last placed. It gets
    // exactly n bytes, with no spare behind them.
    st.string_list[dest->list_index] = nullptr;
    if (st.heap_used + static_cast<uint64_t>(n) > st.heap_size) make_room(static_cast<uint64_t>(n));
    append_to_string_list(dest);
    dest->data = st.heap + st.heap_used;
    st.heap_used += static_cast<uint64_t>(n);
    std::memcpy(dest->data, source->data, static_cast<size_t>(n));  // compaction moved source
    dest->length = n;
}

// Whether n bytes starting at s's place still end inside the heap.
bool fits_in_heap(const RtString* s, int32_t n) {
    const StringState& st = state();
    return offset_in_heap(s->data) + static_cast<uint64_t>(n) <= st.heap_size;
}

void copy_in_place(RtString* dest, const RtString* source, int32_t n) {
    // memmove, since source and destination may overlap in the heap.
    std::memmove(dest->data, source->data, static_cast<size_t>(n));
    dest->length = n;
}

// Grows dest in place when nothing placed after it is in the way, otherwise moves it to the top. A
// temporary src is skipped as an obstacle, because it is freed once the assignment ends. Example:
// dest at 100, next string at 137, src of 30 bytes: 130 is at most 137, so the copy is in place.
void grow_assign(RtString* dest, RtString* src) {
    StringState& st = state();
    const int32_t n = src->length;
    if (dest->list_index + 1 == st.string_list_count) {
        if (fits_in_heap(dest, n)) {
            copy_in_place(dest, src, n);
            st.heap_used = offset_in_heap(end_of(dest));
        } else {
            relocate(dest, src, n);
        }
        return;
    }
    const RtString* next = nullptr;
    for (uint32_t i = dest->list_index + 1; i < st.string_list_count; ++i) {
        const RtString* candidate = st.string_list[i];
        if (candidate == nullptr || (src->is_temporary && candidate == src)) continue;
        next = candidate;
        break;
    }
    if (next != nullptr) {
        if (next->data >= dest->data + n) {
            copy_in_place(dest, src, n);
        } else {
            relocate(dest, src, n);
        }
        return;
    }
    // Every slot after dest is empty, so dest becomes the last string and can grow to the heap's
    // end.
    st.string_list_count = dest->list_index + 1;
    if (fits_in_heap(dest, n)) {
        copy_in_place(dest, src, n);
        st.heap_used = offset_in_heap(end_of(dest));
    } else {
        relocate(dest, src, n);
    }
}

}  // namespace

// A fixed dest keeps its length. Example: fixed length 5 and src "ab" give "ab   ". A temporary
// heap src is taken over: dest takes its bytes and list slot, and its old bytes wait for
// compaction. Otherwise src is copied, and freed if it is temporary.
RtString* string_assign(RtString* dest, RtString* src) {
    StringState& st = state();
    if (dest == src) return dest;  // a takeover of itself would free the descriptor in use
    if (dest->is_fixed) {
        const int32_t n = src->length < dest->length ? src->length : dest->length;
        std::memmove(dest->data, src->data, static_cast<size_t>(n));
        std::memset(dest->data + n, ' ', static_cast<size_t>(dest->length - n));
        free_if_temporary(src);
        return dest;
    }
    assert(!dest->is_readonly && "constants are never assigned to");
    if (src->is_temporary && !src->is_fixed && !src->is_readonly &&
        src->in_low_memory == dest->in_low_memory) {
        st.string_list[dest->list_index] = nullptr;
        dest->list_index = src->list_index;
        st.string_list[dest->list_index] = dest;
        st.temp_list[src->temp_list_index] = nullptr;
        // temp_count only drops when src held the top slot. An inner empty slot waits for
        // release_temporaries.
        if (src->temp_list_index + 1 == st.temp_count) --st.temp_count;
        dest->data = src->data;
        dest->length = src->length;
        give_back_descriptor(src);
        return dest;
    }
    if (src->length <= dest->length) {
        copy_in_place(dest, src, src->length);
    } else {
        grow_assign(dest, src);
    }
    free_if_temporary(src);
    return dest;
}

// Frees every temporary listed at or above mark, a value from temp_mark. The value is returned
// unchanged so the call can wrap an expression's result.
int64_t release_temporaries(uint32_t mark, int64_t value) {
    StringState& st = state();
    if (mark < 1) mark = 1;  // slot 0 is never used
    while (st.temp_count > mark) {
        --st.temp_count;
        if (RtString* s = st.temp_list[st.temp_count]) string_free(s);
    }
    return value;
}

uint32_t temp_mark() { return state().temp_count; }

// An empty operand returns the other one as it is, temporary or not. Concatenating a string with
// itself frees it only once.
RtString* string_concat(RtString* a, RtString* b) {
    if (b->length == 0) return a;
    if (a->length == 0) return b;
    // A result past the largest length a string can have would wrap the length round; the heap
    // cannot hold it, so it fails as heap growth does.
    if (a->length > INT32_MAX - b->length) critical_error(CriticalCode::string_heap_full);
    RtString* r = string_new(a->length + b->length, true);
    std::memcpy(r->data, a->data, static_cast<size_t>(a->length));
    std::memcpy(r->data + a->length, b->data, static_cast<size_t>(b->length));
    free_if_temporary(a);
    if (b != a) free_if_temporary(b);
    return r;
}

RtString* string_left(RtString* s, int32_t n) {
    // n is clamped to the range 0 to length. Example: n = 10 on a length of 4 returns s itself.
    if (n > s->length) n = s->length;
    if (n < 0) n = 0;
    if (n == s->length) return s;
    if (is_plain_heap_temporary(s)) {
        s->length = n;
        return s;
    }
    RtString* r = new_temporary_copy(s, 0, n);
    free_if_temporary(s);
    return r;
}

RtString* string_from_code(int32_t code) {
    // A code outside 0 to 255 raises error 5 and yields an empty temporary.
    if (code < 0 || code > 255) {
        raise_error(error_illegal_function_call);
        return string_new(0, true);
    }
    RtString* r = string_new(1, true);
    r->data[0] = static_cast<char>(code);
    return r;
}

RtString* string_spaces(int32_t n) {
    if (n < 0) n = 0;
    RtString* r = string_new(n, true);
    std::memset(r->data, ' ', static_cast<size_t>(n));
    return r;
}

// Only ASCII a-z change case.
RtString* string_upper(RtString* s) {
    if (s->length == 0) return s;
    RtString* r = s;
    if (!is_plain_heap_temporary(s)) {
        r = new_temporary_copy(s, 0, s->length);
        free_if_temporary(s);
    }
    for (int32_t i = 0; i < r->length; ++i) {
        if (r->data[i] >= 'a' && r->data[i] <= 'z') r->data[i] = static_cast<char>(r->data[i] - 32);
    }
    return r;
}

RtString* string_trim_left(RtString* s) {
    if (s->length == 0 || s->data[0] != ' ') return s;
    if (is_plain_heap_temporary(s)) {
        // Advances data past the blanks. The skipped bytes stay behind in the heap until
        // compaction.
        while (s->length > 0 && s->data[0] == ' ') {
            ++s->data;
            --s->length;
        }
        return s;
    }
    int32_t blanks = 0;
    while (blanks < s->length && s->data[blanks] == ' ') ++blanks;
    RtString* r = new_temporary_copy(s, blanks, s->length - blanks);
    free_if_temporary(s);
    return r;
}

RtString* string_trim_right(RtString* s) {
    if (s->length == 0 || s->data[s->length - 1] != ' ') return s;
    if (is_plain_heap_temporary(s)) {
        while (s->length > 0 && s->data[s->length - 1] == ' ') --s->length;
        return s;
    }
    int32_t kept = s->length;
    while (kept > 0 && s->data[kept - 1] == ' ') --kept;
    RtString* r = new_temporary_copy(s, 0, kept);
    free_if_temporary(s);
    return r;
}

// Returns a 1-based position, or 0 when not found. With an empty needle it returns the start,
// except that a start of 0 or less then gives 0. Example: "abcabc" searched for "ca" from 2 gives
// 3. The 64-bit sum keeps start plus the needle length from wrapping.
int32_t string_find(int32_t start, bool start_given, const RtString* h, const RtString* n) {
    if (!start_given) start = 1;
    if (h->length == 0) return 0;
    if (start <= 0) {
        if (n->length == 0) return 0;
        start = 1;
    }
    if (start > h->length) return 0;
    if (n->length == 0) return start;
    if (static_cast<int64_t>(start) + n->length - 1 > h->length) return 0;
    const char first = n->data[0];
    for (int32_t i = start - 1; i + n->length <= h->length; ++i) {
        if (h->data[i] == first &&
            std::memcmp(h->data + i, n->data, static_cast<size_t>(n->length)) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// Returns -1 for equal and 0 for different.
int32_t string_equal(const RtString* a, const RtString* b) {
    if (a->length != b->length) return 0;
    if (a->length == 0) return -1;
    return std::memcmp(a->data, b->data, static_cast<size_t>(a->length)) == 0 ? -1 : 0;
}

int32_t string_not_equal(const RtString* a, const RtString* b) {
    return string_equal(a, b) == 0 ? -1 : 0;
}

StringHeapStats string_heap_stats() {
    const StringState& st = state();
    return {st.heap_size, st.heap_used, st.string_list_count, st.temp_count, st.free_count,
            st.descriptors_made};
}

// The address moves whenever make_room has to reallocate the heap.
const char* string_heap_start() { return state().heap; }
