// The services plain POSIX gives the desktop and the page alike: the wall clock and local time,
// sleeps, and the current directory. platform.cpp and web/platform.cpp keep only what differs.
#include "runtime/platform/private/posix.h"

#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "runtime/platform/platform.h"

namespace platform {

// Both wall-clock readings come from the one clock: time() reads a coarser copy of it that can
// lag a few milliseconds behind, so near a second's boundary it could name the second before a
// millisecond reading taken just earlier.
int64_t posix_wall_seconds() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    return static_cast<int64_t>(now.tv_sec);
}

int64_t posix_wall_ms() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return -1;
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::tm posix_local_time(int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    localtime_r(&when, &calendar);
    return calendar;
}

void posix_sleep_ms(int32_t ms) {
    if (ms <= 0) {
        // A zero-length yield gives the processor away even when no other thread is ready: a
        // bare sched_yield returns at once then, and a loop polling for a key would spin a whole
        // core. A tenth of a millisecond is far below anything a player or a frame can notice.
        timespec pause{0, 100'000L};
        nanosleep(&pause, nullptr);
        return;
    }
    timespec remaining{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

bool current_directory(std::string& directory) {
    std::array<char, 4096> buffer{};
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return false;
    directory = buffer.data();
    return true;
}

bool change_directory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace platform
