// Random bytes from a terminal, split into random reads, through the terminal key decoder as the
// terminal loop feeds it (undecoded bytes carried over to the next read, the escape wait passing
// only at the end, the state of a terminal's string carried from read to read), against these
// rules:
//   - every read consumes no more than it holds, and once the wait has passed everything is
//     consumed unless Ctrl+Z stopped the decoding;
//   - every key press is followed by its release, with the modifiers around it pressed before it
//     and released after it: nothing is left held;
//   - how the bytes were split into reads changes nothing: the keys are those of all the bytes
//     decoded at once after the wait.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "runtime/display/terminal/terminal_keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Decoded {
    std::vector<TerminalKeyEvent> events;
    int suspends = 0;
    bool inside_string = false;
};

// Decodes `pending` as the terminal loop does, until nothing more comes of it.
void drain(std::string& pending, bool waited, Decoded& decoded) {
    for (;;) {
        const TerminalKeys keys = decode_terminal_keys(pending, waited, decoded.inside_string);
        decoded.inside_string = keys.inside_string;
        FUZZ_CHECK(keys.consumed <= pending.size(), "consumed %zu of %zu", keys.consumed,
                   pending.size());
        decoded.events.insert(decoded.events.end(), keys.events.begin(), keys.events.end());
        pending.erase(0, keys.consumed);
        if (keys.suspend) {
            ++decoded.suspends;
            continue;
        }
        FUZZ_CHECK(!waited || pending.empty(), "%zu bytes left after the wait", pending.size());
        return;
    }
}

void check_balanced(const std::vector<TerminalKeyEvent>& events) {
    std::vector<int32_t> held;
    for (const TerminalKeyEvent& event : events) {
        if (event.down) {
            held.push_back(event.code);
        } else {
            FUZZ_CHECK(!held.empty() && held.back() == event.code,
                       "release of %d without its press just before", event.code);
            held.pop_back();
        }
    }
    FUZZ_CHECK(held.empty(), "%zu keys left held", held.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string bytes = input.ConsumeRandomLengthString(512);

    Decoded whole;
    std::string all = bytes;
    drain(all, true, whole);
    check_balanced(whole.events);

    Decoded split;
    std::string pending;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(1, bytes.size() - at);
        pending += bytes.substr(at, length);
        at += length;
        drain(pending, false, split);
    }
    drain(pending, true, split);
    FUZZ_CHECK(split.events == whole.events && split.suspends == whole.suspends &&
                   split.inside_string == whole.inside_string,
               "split reads gave %zu events and %d suspends, all at once %zu and %d",
               split.events.size(), split.suspends, whole.events.size(), whole.suspends);
    return 0;
}
