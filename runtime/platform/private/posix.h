// The half of the platform layer that plain POSIX serves alike on the desktop and in the page:
// both builds compile posix.cpp, and their seam tables take these services from it.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

int64_t posix_wall_seconds();
std::tm posix_local_time(int64_t seconds);
void posix_sleep_ms(int32_t ms);

}  // namespace platform
