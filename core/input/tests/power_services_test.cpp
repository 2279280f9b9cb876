/*
 * Checks the power-fail countdown, the question it opens and the diagnostic words typed on the
 * command line. Posted power events wait in the input queue until it is drained, while the
 * handlers can also be called directly. Both ways work on delayed_shutdown_tick, where 0 means
 * that no countdown runs, and on the setup dialog's step, which hooks keep in a variable here so
 * that a test can see which question is pending.
 */
#include "shell_fixture.h"

#include <cstdio>

#include "core/input/base_task.h"
#include "core/input/input_events.h"
#include "core/input/power_services.h"

namespace {

// SETUP's pending step, as the console's setup window keeps it.
int setup_step = 0;

struct PowerServices : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        delayed_shutdown_tick = 0;
        setup_step = 0;
        // The comma expression stores the step and then returns 1 as the hook's result.
        set_subsystem_hook(SubsystemHook::set_setup_dialog_state, [](const HookArgs& a) { return setup_step = a.a, 1; });
        set_subsystem_hook(SubsystemHook::setup_dialog_state, [](const HookArgs&) { return setup_step; });
        reset_input_events();
    }
    void TearDown() override {
        delayed_shutdown_tick = 0;
        // A marker left on disk would shorten the countdown of later tests.
        std::remove("fast_power_fail.txt");
        ShellFixture::TearDown();
    }
};

}  // namespace

TEST_F(PowerServices, APowerFailCountsDownFourMinutesAndARepeatKeepsTheDeadline) {
    advance_ticks(100);
    setup_step = 3;   // a load question was pending: the power-fail answer must not reach it
    post_power_fail();
    drain_input_events();
    EXPECT_EQ(delayed_shutdown_tick, 100 + power_fail_delay_ticks);
    EXPECT_TRUE(called("open_confirm_dialog(POWER FAIL - using battery. Save and shutdown now?)"));
    EXPECT_EQ(setup_step, power_fail_dialog_state);
    advance_ticks(50);
    // The repeat comes at tick 150, yet the deadline stays counted from tick 100.
    handle_power_fail();
    EXPECT_EQ(delayed_shutdown_tick, 100 + power_fail_delay_ticks);
    post_power_restored();
    drain_input_events();
    EXPECT_EQ(delayed_shutdown_tick, 0u);
    EXPECT_EQ(messages().back(), "Power restored.");
    EXPECT_EQ(setup_step, 0);
}

TEST_F(PowerServices, TheFastMarkerShortensTheCountdownToTenSeconds) {
    // The file is created empty, so its presence alone selects the short delay.
    std::fclose(std::fopen("fast_power_fail.txt", "w"));
    handle_power_fail();
    EXPECT_EQ(delayed_shutdown_tick, current_engine_tick() + fast_power_fail_delay_ticks);
}

TEST_F(PowerServices, PowerRestoredWithoutTheQuestionOnlyEndsTheCountdown) {
    delayed_shutdown_tick = 500;
    // Step 26 is not the power-fail step, so the dialog belongs to someone else and must stay
    // open.
    setup_step = 26;   // SETUP's own question stays open
    handle_power_restored();
    EXPECT_EQ(delayed_shutdown_tick, 0u);
    EXPECT_FALSE(called("close_confirm_dialog"));
    EXPECT_EQ(setup_step, 26);
}

TEST_F(PowerServices, DiagnosticWordsIgnoreCaseAndTheLibraryCopyNeverRunsOnAPc) {
    set_command_line_text("SORROCK");
    EXPECT_EQ(run_diagnostic_word(), 1);
    EXPECT_EQ(messages().back(), "E:Can not write log file");
    set_command_line_text("grobel");
    EXPECT_EQ(run_diagnostic_word(), 1);
    EXPECT_TRUE(called("console_hardware_present"));
    EXPECT_EQ(messages().back(), "Copied qt files");
    // The whole word has to match; one extra letter gives 0.
    set_command_line_text("grobelx");
    EXPECT_EQ(run_diagnostic_word(), 0);
}
