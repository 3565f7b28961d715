// A preloaded library that steps the wall clock of the process it is loaded into, the way a
// network time client or a user correcting the clock steps it: time(), gettimeofday() and
// clock_gettime() of the real-time clocks gain an offset read from a file, while the monotonic
// clock and every sleep stay real. The file named by CLOCK_SHIFT_FILE holds the offset in
// milliseconds as a decimal number; a test rewrites it while the program runs. The file is read
// again at most every 20 ms of monotonic time, so a new offset takes effect almost at once.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<int64_t> offset_ms{0};
std::atomic<int64_t> next_read_ns{0};

// The system call itself: the C library's clock_gettime is the one this library replaces.
long raw_clock_gettime(clockid_t clock, timespec* when) {
    return syscall(SYS_clock_gettime, clock, when);
}

int64_t monotonic_ns() {
    timespec now{};
    raw_clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The offset in force, read again from the file once its 20 ms have passed. A missing or
// unreadable file keeps the last value.
int64_t current_offset_ms() {
    const int64_t now = monotonic_ns();
    if (now >= next_read_ns.load()) {
        next_read_ns.store(now + 20'000'000);
        const char* path = std::getenv("CLOCK_SHIFT_FILE");
        const int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
        if (fd >= 0) {
            char text[32] = {};
            const ssize_t got = read(fd, text, sizeof text - 1);
            close(fd);
            if (got > 0) offset_ms.store(std::strtoll(text, nullptr, 10));
        }
    }
    return offset_ms.load();
}

bool is_real_time_clock(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE ||
           clock == CLOCK_REALTIME_ALARM || clock == CLOCK_TAI;
}

void shift(timespec& when, int64_t by_ms) {
    const int64_t ns = static_cast<int64_t>(when.tv_sec) * 1'000'000'000 + when.tv_nsec +
                       by_ms * 1'000'000;
    int64_t seconds = ns / 1'000'000'000;
    int64_t rest = ns % 1'000'000'000;
    if (rest < 0) {
        rest += 1'000'000'000;
        seconds -= 1;
    }
    when.tv_sec = static_cast<time_t>(seconds);
    when.tv_nsec = static_cast<long>(rest);
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, timespec* when) noexcept {
    const long result = raw_clock_gettime(clock, when);
    if (result == 0 && is_real_time_clock(clock)) shift(*when, current_offset_ms());
    return static_cast<int>(result);
}

int gettimeofday(timeval* __restrict when, void* __restrict) noexcept {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    when->tv_sec = now.tv_sec;
    when->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
}

time_t time(time_t* out) noexcept {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return static_cast<time_t>(-1);
    if (out != nullptr) *out = now.tv_sec;
    return now.tv_sec;
}

}  // extern "C"
