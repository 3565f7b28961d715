// A fresh keyboard-and-timing runtime for tests: the fake platform (a millisecond clock that only
// sleeps advance, from 5,000; a scripted wall clock and key states; a sleep after the program
// thread parked throws ProgramParked), zeroed low memory, empty key queues, nothing held, no
// error pending. No thread or window is started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

// The input tests' name for the one fake platform (tests/support/fake_platform.h).
using FakeInputPlatform = FakePlatform;
FakeInputPlatform& fake_input_platform();

// Installs the fakes and makes every input-area state fresh; TearDown puts the real seams back.
class FreshInput : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The string read_key returned, as bytes.
std::string next_keystroke();

// The key hits queued so far, read until the queue is empty.
std::vector<int32_t> drain_key_hits();

// The keystrokes queued so far as (character, scan) pairs, read until the ring is empty.
std::vector<std::pair<int, int>> drain_keystrokes();

// How often Alt+Enter asked for the full-screen cycle since SetUp.
int fullscreen_cycles();
