// The blink pace the housekeeping thread keeps while it rests: how many frame steps it may let
// pass at once before one shows the blink phase turned.
#include <gtest/gtest.h>

#include "runtime/display/display_control.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/private/frame_exchange.h"

namespace {

TEST(BlinkPace, QuietStepsReachExactlyTheStepThatDrawsTheNextPhase) {
    reset_frame_slots();
    for (int32_t ticks = 1; ticks <= 40; ++ticks) {
        frame_exchange().blink_ticks.store(ticks);
        const int32_t steps = quiet_frame_steps();
        ASSERT_GE(steps, 1) << ticks;
        // The last step drew with ticks - 1; step k of the rest draws with ticks + k - 1.
        const int32_t last_phase = blink_phase_of(ticks - 1);
        EXPECT_NE(blink_phase_of(ticks + steps - 1), last_phase) << ticks;
        for (int32_t k = 1; k < steps; ++k) {
            EXPECT_EQ(blink_phase_of(ticks + k - 1), last_phase) << ticks << " step " << k;
        }
    }
    // A phase lasts eight steps: right after a turn the next is eight steps away, right before
    // one it is the very next step.
    frame_exchange().blink_ticks.store(9);
    EXPECT_EQ(quiet_frame_steps(), 8);
    frame_exchange().blink_ticks.store(16);
    EXPECT_EQ(quiet_frame_steps(), 1);
    reset_frame_slots();
}

}  // namespace
