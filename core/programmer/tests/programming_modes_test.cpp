// The programming modes set the shared options, the mode's own options and tracking, and say so.
#include <string>

#include "core/input/setup_options.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programming_modes.h"
#include "core/show/programmer_seam.h"

#include <gtest/gtest.h>

namespace {

// Resets the shared option globals both before and after a test, so that modes set here neither
// inherit earlier values nor pass their own on.
class ProgrammingModes : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        reset_setup_values();
        stack_defaults = StackDefaults{};
        programmer_options = ProgrammerOptions{};
        operation_result_text[0] = 0;
    }
    static uint32_t named(const char* name) { return setup_value(setup_option_id(name)); }
};

// Goes from mode 2 to mode 0, so the second half also shows that a mode clears bits the previous
// one set, such as 0x200000.
TEST_F(ProgrammingModes, TrackingFollowsTheModeAndSaysTheDefaultsChanged) {
    set_programming_mode(2);   // Theatre tracking
    EXPECT_EQ(named("Programmer tracking"), 1u);
    EXPECT_EQ(programmer_options.programmer_tracking, 1);
    EXPECT_STREQ(operation_result_text, "Tracking on (cue stack default parameters modified)");
    EXPECT_TRUE(stack_defaults.multi.option_a & 0x200000) << "Recalculate state on jumps";
    EXPECT_FALSE(stack_defaults.single.option_a & 0x200000) << "a one-cue stack's words are the show's";
    EXPECT_EQ(stack_defaults.multi.step_flags & 0x7300, 0x6000u) << "steps wait for GO and keep old levels";
    EXPECT_EQ(stack_defaults.single.option_a & 0xf, 0u);

    set_programming_mode(0);   // Normal (live)
    EXPECT_EQ(named("Programmer tracking"), 0u);
    EXPECT_STREQ(operation_result_text, "Tracking off (cue stack default parameters modified)");
    EXPECT_FALSE(stack_defaults.multi.option_a & 0x200000);
    EXPECT_EQ(stack_defaults.single.option_a & 0xf, 0xfu) << "fader and flash activate and release again";
    EXPECT_EQ(stack_defaults.multi.option_a & 0xf, 0xfu);
    // Within mask 0x7300 both modes have 0x4000; tracking adds 0x2000, while live mode adds 0x1000
    // and 0x0300 instead.
    EXPECT_EQ(stack_defaults.multi.step_flags & 0x7300, 0x5300u) << "live steps follow on; no GO to wait for";
    // For a one-cue stack, live mode sets bits in option_a but leaves the step flags at their
    // defaults.
    EXPECT_EQ(stack_defaults.single.step_flags, StackDefaults{}.single.step_flags);
    EXPECT_EQ(programming_mode_word, 1);
}

// Mode 1 runs first so that one of its own options is on when mode 7 is asked for.
TEST_F(ProgrammingModes, AModeOutsideTheTableSetsOnlyTheSharedOptions) {
    set_programming_mode(1);
    EXPECT_EQ(named("Unused chans return to defaults"), 1u);
    // Set to 0 by hand, so the 1 seen afterwards can only come from mode 7. The message is emptied
    // for the same reason.
    set_setup_value(setup_option_id("Highlight mode"), 0);
    operation_result_text[0] = 0;
    set_programming_mode(7);
    EXPECT_EQ(named("Highlight mode"), 1u);
    EXPECT_EQ(named("Unused chans return to defaults"), 1u) << "the mode's own options stay";
    EXPECT_EQ(operation_result_text[0], 0) << "tracking is left alone";
    // The word does not become 8: mode 0 gave 1 above, and 2 fits mode 1.
    EXPECT_EQ(programming_mode_word, 2);
}

}  // namespace
