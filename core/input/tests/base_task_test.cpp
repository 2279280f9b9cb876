/*
 * Steps the base task pass by pass under a hand-driven clock and checks what each pass leaves
 * behind: log lines, stage names, console messages, hook calls and the start-up and shutdown
 * state. The fixture gives the log a temporary folder, marks start-up as done and moves the clock
 * off tick 0; a test then installs stage functions, advances ticks and calls run_base_task. Those
 * stage functions talk back through file-level variables, which SetUp resets before each test.
 */
#include "shell_fixture.h"

#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/shell_state.h"
#include "core/services/data_paths.h"

#include "core/platform/thread_name.h"

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

namespace {

// A stage function is a plain function pointer and cannot capture the fixture, so the clock and
// the stage's length reach it through these variables.
platform::ManualClock* stage_clock = nullptr;
uint32_t stage_ticks = 0;
int board_checks = 0, console_checks = 0;

// A "check board" stage that takes stage_ticks engine ticks.
int slow_board_check() {
    ++board_checks;
    // One engine tick is 30 ms, so a stage of 34 ticks moves the clock by 1020 ms while the stage
    // is still open.
    stage_clock->advance_ms(uint64_t(stage_ticks) * 30);
    return 0;
}
int count_console_checks() { return ++console_checks; }
uint32_t no_ticks() { return 0; }

}  // namespace

class BaseTask : public ShellFixture {
protected:
    QTemporaryDir folder;
    void SetUp() override {
        ShellFixture::SetUp();
        platform::set_current_thread_name("GUI");
        stage_clock = &clock;
        stage_ticks = 0;
        board_checks = console_checks = 0;
        set_data_folder(folder.path());
        base_task_enabled = true;
        startup_phase = 3;   // start-up done unless a test wants it
        advance_ticks(10);   // a stage opened at tick 0 would count as none
    }
    void TearDown() override {
        // The log is closed while its folder still exists; the folder member is deleted only when
        // the fixture itself is destroyed, after TearDown.
        close_console_log();
        set_log_tick_source(nullptr);
        set_data_folder(QString());
        set_engine_tick_source(nullptr, nullptr);
        ShellFixture::TearDown();
    }
    std::string log_text() {
        flush_console_log();
        std::ifstream in(folder.path().toStdString() + "/" + log_file_name());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(BaseTask, LongStagesAreLoggedByNameAndLength) {
    // The rows sit on both sides of each limit: 33 ticks stay quiet and 34 are logged with debug
    // mode 0, 3 stay quiet and 4 are logged with debug mode 32. Without extended logging even 40
    // ticks leave no line.
    struct Case {
        uint32_t ticks;
        uint32_t debug_mode;
        bool extended;
        bool logged;
    } cases[] = {{34, 0, true, true}, {33, 0, true, false}, {4, 32, true, true},
                 {3, 32, true, false}, {40, 0, false, false}};
    set_log_tick_source(&current_engine_tick);
    for (const Case& c : cases) {
        ASSERT_TRUE(open_console_log(std::time_t(clock.wall_time_s()), nullptr));
        set_setup_value(opt_extended_logging, c.extended ? 1 : 0);
        set_setup_value(opt_debug_mode, c.debug_mode);
        set_base_stage_function(BaseStage::check_board, &slow_board_check);
        stage_ticks = c.ticks;
        run_base_task();
        std::string expected = ",GUI     ,Long base task fn check board len " + std::to_string(c.ticks) + "\n";
        std::string text = log_text();
        EXPECT_EQ(text.find(expected) != std::string::npos, c.logged) << c.ticks << " " << c.debug_mode << "\n" << text;
        EXPECT_EQ(text.find("Long base task fn check em board"), std::string::npos);
    }
}

TEST_F(BaseTask, EveryPassAndEveryFifthPass) {
    set_base_stage_function(BaseStage::check_board, &slow_board_check);
    set_base_stage_function(BaseStage::check_consoles, &count_console_checks);
    for (int i = 0; i < 10; ++i) {
        advance_ticks(1);
        run_base_task();
    }
    EXPECT_EQ(board_checks, 10);
    EXPECT_EQ(console_checks, 2);
    EXPECT_EQ(pass_count, 10u);
    EXPECT_STREQ(current_base_stage_name(), "end tick");   // left open for the next pass
}

// The stage name is kept to its first 39 characters; no name is an empty one.
TEST_F(BaseTask, AStageNameIsKeptToItsFirst39Characters) {
    const std::string long_name = "uw check wings and every fixed external window at once";
    // The last row is exactly this long, to show that a name at the limit is not cut further.
    const std::string first_39 = long_name.substr(0, 39);
    const struct {
        const char* name;
        std::string kept;
    } cases[] = {{nullptr, ""}, {"", ""}, {"update vis", "update vis"},
                 {long_name.c_str(), first_39}, {first_39.c_str(), first_39}};
    for (const auto& c : cases) {
        // A named stage is opened first, so a null or empty name has to replace it and not just
        // leave the old text.
        begin_base_task("before");
        begin_base_task(c.name);
        EXPECT_EQ(current_base_stage_name(), c.kept);
        end_base_task();
        EXPECT_STREQ(current_base_stage_name(), "");
    }
}

TEST_F(BaseTask, BeforeStartUpEndsTheTickDoesNothing) {
    base_task_enabled = false;
    base_task_tick();
    EXPECT_EQ(pass_count, 0u);
    base_task_enabled = true;
    base_task_tick();
    EXPECT_EQ(pass_count, 1u);
}

TEST_F(BaseTask, WithoutEngineTicksStartModeComesOnPass26) {
    // With the tick stuck at 0 only the pass count can move start-up on, so phase 1 comes on pass
    // 26; the later phases need ticks and are not reached.
    set_engine_tick_source(&no_ticks, nullptr);
    startup_phase = 0;
    for (int pass = 1; pass <= 40; ++pass) {
        // Cleared before each pass, so the check below tells which pass made the call and not just
        // that it happened.
        clear_recent_hook_calls();
        run_base_task();
        EXPECT_EQ(called("close_all_windows"), pass == 26) << pass;
    }
    EXPECT_EQ(startup_phase, 1u);   // the last-show messages never come
    EXPECT_TRUE(messages().empty());
}

// A show the status file named and that did not load is reported; a first start, which names none,
// says only that it is ready.
class BaseTaskStartup : public BaseTask, public ::testing::WithParamInterface<bool> {};

TEST_P(BaseTaskStartup, StartupSequenceReportsTheLastShow) {
    const bool wanted = GetParam();
    last_show_wanted = wanted;
    startup_phase = 0;
    run_base_task();                 // pass 1: too early even with ticks
    EXPECT_EQ(startup_phase, 0u);
    // The ten ticks from SetUp have already gone by, so the second pass may enter phase 1 without
    // waiting for pass 26.
    run_base_task();
    EXPECT_EQ(startup_phase, 1u);
    for (int i = 0; i < 30; ++i) {
        advance_ticks(2);
        run_base_task();
    }
    EXPECT_EQ(startup_phase, 3u);
    EXPECT_TRUE(called("start_expand_heads_job"));
    auto m = messages();
    ASSERT_GE(m.size(), 1u);
    EXPECT_EQ(m[0], "Initialisation complete");
    if (wanted) {
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[1], "E:Could not load last show file");
    } else {
        for (const std::string& text : m) EXPECT_NE(text, "E:Could not load last show file");
    }
}

INSTANTIATE_TEST_SUITE_P(LastShow, BaseTaskStartup, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Named" : "FirstStart"); });

TEST_F(BaseTask, OverlayColourAlternatesForThirtySecondsWithMarker) {
    ostrel_v1_marker = true;
    std::vector<uint32_t> seen;
    for (int second = 0; second < 40; ++second) {
        // 25 passes of 40 ms make one second, and the colour at the end of each second is kept.
        for (int i = 0; i < 25; ++i) {
            clock.advance_ms(40);
            run_base_task();
        }
        seen.push_back(playback_overlay_colour);
    }
    EXPECT_EQ(seen[0], 2u);
    EXPECT_EQ(seen[1], 3u);
    EXPECT_EQ(seen[2], 2u);
    uint32_t held = seen[30];
    for (int s = 30; s < 40; ++s) EXPECT_EQ(seen[s], held);
    // Without the marker the very next pass sets colour 48, whichever colour was held.
    ostrel_v1_marker = false;
    run_base_task();
    EXPECT_EQ(playback_overlay_colour, 48u);
}

TEST_F(BaseTask, PastDelayedShutdownStartsOrderlyShutdown) {
    // SetUp has already moved the clock to tick 10, so this tick is in the past on the first pass.
    delayed_shutdown_tick = 5;
    run_base_task();
    EXPECT_EQ(shutdown_request, 1u);
    auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Shutting down system...please wait"), m.end());
    // The count is zeroed and the stage installed only after shutdown has been requested, so a
    // call counted now could only come from a pass made during shutdown.
    board_checks = 0;
    set_base_stage_function(BaseStage::check_board, &slow_board_check);
    run_base_task();   // stages no longer run
    EXPECT_EQ(board_checks, 0);
}

TEST_F(BaseTask, EngineHoldoffReleasesEarlyWithoutWings) {
    // The deadline lies far ahead of the current tick 10, so a release in this test can only come
    // from the wings setting, not from time.
    engine_holdoff_deadline = 166;
    set_setup_value(opt_wings_and_interfaces, 1);   // wings expected, none detected yet
    run_base_task();
    EXPECT_EQ(engine_holdoff_deadline, 166u);
    set_setup_value(opt_wings_and_interfaces, 0);
    run_base_task();
    EXPECT_EQ(engine_holdoff_deadline, 0u);
    EXPECT_TRUE(called("engine_post_settings"));
}

TEST_F(BaseTask, EngineHoldoffWaitsForBusyModuleThenDeadline) {
    engine_holdoff_deadline = 166;
    set_setup_value(opt_wings_and_interfaces, 1);
    set_subsystem_hook(SubsystemHook::panel_module_detected, [](const HookArgs&) { return 1; });
    wing_setup_word[2] = 8;   // a USB wing set up, not yet fitted
    run_base_task();
    EXPECT_EQ(engine_holdoff_deadline, 166u);
    // From tick 10 this leads to 170, beyond the deadline of 166; the wing is still not fitted, so
    // only the deadline can end the wait.
    advance_ticks(160);
    run_base_task();
    EXPECT_EQ(engine_holdoff_deadline, 0u);   // the deadline passed
    wing_setup_word[2] = 0;
}

// With the wings switched off no wing can come: a wing set up but not fitted holds nothing back.
TEST_F(BaseTask, EngineHoldoffIgnoresUnfittedWingsWhileTheWingsAreOff) {
    engine_holdoff_deadline = 166;
    set_setup_value(opt_wings_and_interfaces, 0);
    wing_setup_word[2] = 8;
    run_base_task();
    EXPECT_EQ(engine_holdoff_deadline, 0u);
    wing_setup_word[2] = 0;
}

// The saved panel layout mode is asked for once a run, only on a console without its hardware
// panel that was started neither for playback only nor as a wand.
TEST_F(BaseTask, TheSavedPanelLayoutModeIsAskedForOnceOnAConsoleWithoutItsPanel) {
    // Only the first row asks. Each of the others differs from it in one condition, so each
    // condition is shown to be enough on its own to prevent the call.
    const struct {
        uint16_t saved;
        bool hardware_panel, playback_only, wand, asked;
    } cases[] = {{8, false, false, false, true},  {0, false, false, false, false}, {8, true, false, false, false},
                 {8, false, true, false, false},  {8, false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << c.hardware_panel << c.playback_only << c.wand);
        // Forgets that the mode was already asked for, so that each row counts as a new run.
        reset_base_task_state();
        clear_recent_hook_calls();
        console_settings.remembered_panel_mode = c.saved;
        panel_hardware.front.flags = c.hardware_panel ? 1 : 0;
        start_flags.playback_start_mode = c.playback_only;
        start_flags.wand = c.wand;
        check_panel_layout();
        EXPECT_EQ(called("apply_saved_panel_mode(8,0,0,0)"), c.asked);
        clear_recent_hook_calls();
        check_panel_layout();
        EXPECT_FALSE(called("apply_saved_panel_mode(8,0,0,0)")) << "once a run";
    }
    console_settings.remembered_panel_mode = 0;
    panel_hardware.front.flags = 0;
    start_flags = {};
}

TEST_F(BaseTask, StatusTraceEveryFifteenMinutes) {
    ASSERT_TRUE(open_console_log(std::time_t(clock.wall_time_s()), nullptr));
    for (int i = 0; i < 5; ++i) run_base_task();
    // 30000 ticks of 30 ms are 900 seconds, the fifteen minutes between two traces.
    advance_ticks(30000);
    for (int i = 0; i < 5; ++i) run_base_task();
    std::string text = log_text();
    // Trace code 25 is written as 0019 in hexadecimal; the second search starts one character
    // after the first hit, so it needs a second line.
    size_t first = text.find(",0019,0000,");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(",0019,0000,", first + 1), std::string::npos);
}
