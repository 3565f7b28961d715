// The one way a test puts a whole fake platform in place: a record that names every seam,
//
//     install_fake_seams({
//         .monotonic_ms = fake_monotonic_ms,
//         .wall_seconds = fake_wall_seconds,
//         ...
//     });
//
// Written with designated fields, a record that leaves a seam out draws GCC's missing-initializer
// warning, an error in the test build: a seam added to the platform layer is then faked by every
// fake platform, or the tests do not build, and none runs on a real clock by accident.
// platform::reset_seams() puts the real services back.
#pragma once

#include "runtime/platform/platform.h"

inline void install_fake_seams(const platform::PlatformSeams& fakes) { platform::seams() = fakes; }
