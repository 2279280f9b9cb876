// The playback buttons of the front panel, pressed as the panel sends them (into the input ring,
// taken by the next base-task pass), on the connected console: what they do to the playbacks and
// to the DMX the engine puts out.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/masters.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/page_table.h"
// After the core headers: Qt's keywords.
#include "console/windows/tests/widget_test_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace playback_test;

constexpr uint32_t flash_of(uint16_t p) { return key_flash_1 + p; }
constexpr uint32_t pause_of(uint16_t p) { return key_pause_1 + p; }
constexpr uint32_t go_of(uint16_t p) { return key_go_1 + p; }
constexpr uint32_t select_of(uint16_t p) { return key_select_1 + p; }

std::vector<std::string> exec_presses;

class PlaybackButtons : public PlaybackFixture {
protected:
    void SetUp() override {
        // The base task's passes may show windows.
        widget_test_application();
        PlaybackFixture::SetUp();
        connect_console_program();
        for (auto& page : current_pages) page = 1;
        engine::reset_all_faders();
        patch(1, engine::ch_intensity);
        patch(2, engine::ch_intensity);
        make_cue(1, {{1, 255}, {2, 0}});
        make_cue(2, {{1, 0}, {2, 255}});
        make_cue(3, {{1, 100}, {2, 100}});
        exec_presses.clear();
        drain();
    }
    void TearDown() override {
        for (uint32_t id : {opt_s_go_pause, opt_go_pause_exec_grid, opt_split_crossfade, opt_follows_last_touched})
            set_setup_value(id, 0);
        reset_subsystem_hooks();
        reset_base_stage_functions();
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        PlaybackFixture::TearDown();
    }
    // Cues 1, 2 and 3 as steps waiting for GO, on page 1 of playback p, loaded.
    CueStack* three_steps(uint16_t number, uint16_t p, uint32_t a = 0, uint32_t b = 0) {
        CueStack* s = make_stack(number, {{1, step_wait_for_go}, {2, step_wait_for_go}, {3, step_wait_for_go}}, a, b);
        place(1, p, s);
        drain();
        return s;
    }
    CueStack* one_step(uint16_t number, uint16_t p, uint32_t a = 0, uint32_t b = 0) {
        CueStack* s = make_stack(number, {{1, step_wait_for_go}}, a, b);
        place(1, p, s);
        drain();
        return s;
    }
    // A key of the front panel, or of wing 1.
    static void key(uint32_t code, bool pressed, bool wing = false) {
        InputEvent e{};
        e.type = wing ? input_wing_key : input_board_key;
        if (wing) {
            e.w[0] = 0;
            e.w[1] = uint16_t(board_key_for_code(code));
            e.w[2] = pressed ? 1 : 0;
        } else {
            e.w[0] = uint16_t(board_key_for_code(code));
            e.w[1] = pressed ? 1 : 0;
        }
        ASSERT_EQ(post_input_event(e), 1);
        run_base_task();
    }
    static void tap(uint32_t code, bool wing = false) {
        key(code, true, wing);
        key(code, false, wing);
    }
    // Engine ticks enough for a step without fade to reach the output.
    void settle() { ticks(3); }
};

TEST_F(PlaybackButtons, GoActivatesAndStepsOnAndTheOutputFollows) {
    three_steps(10, 0);
    tap(go_of(0));
    settle();
    EXPECT_EQ(playback_state.active[0], 1);
    EXPECT_EQ(out(1), 255);
    tap(go_of(0));
    settle();
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 255);
}

TEST_F(PlaybackButtons, SelectWithGoOrPauseStepsWithoutFadeOrPausesByTheOption) {
    struct Case {
        const char* what;
        uint32_t s_go_pause;
        uint16_t playback;
        bool pause_key;        // S + PAUSE instead of S + GO
        uint16_t step_after;   // the current step after the press, from step 1
        uint16_t control;      // the control code the engine was sent for it
    };
    // The step reached has finished its fade, so it is halted: a PAUSE on it goes back a step.
    const uint16_t without_fade = pc_jump | pc_without_fade, back = pc_jump | pc_back;
    const Case cases[] = {
        {"main playback, option No: S + GO goes to the next step without fade", 0, 0, false, 2, without_fade},
        {"main playback, option Wings: still the next step", 1, 0, false, 2, without_fade},
        {"wing playback, option Wings: S + GO is PAUSE", 1, 10, false, 0, back},
        {"main playback, option All Playbacks: S + GO is PAUSE", 2, 0, false, 0, back},
        {"S + PAUSE goes to the previous step without fade", 0, 0, true, 0, without_fade},
    };
    uint16_t number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_setup_value(opt_s_go_pause, c.s_go_pause);
        const uint16_t p = c.playback;
        three_steps(number++, p);
        const bool wing = p >= 10;
        tap(wing ? 360 : go_of(p), wing);
        tap(wing ? 360 : go_of(p), wing);
        settle();
        ASSERT_EQ(playback_state.current_step[p], 1);
        EXPECT_EQ(out(2), 255);
        const uint32_t select = wing ? 372 : select_of(p);
        const uint32_t button = c.pause_key ? (wing ? 468 : pause_of(p)) : (wing ? 360 : go_of(p));
        key(select, true, wing);
        key(button, true, wing);
        const std::vector<EngineCommand> controls = queued(engine::cmd_playback_control);
        key(button, false, wing);
        key(select, false, wing);
        EXPECT_EQ(playback_state.current_step[p], c.step_after);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(engine::low16(controls[0].args[0]), p);
        EXPECT_EQ(engine::high16(controls[0].args[0]), c.step_after);
        EXPECT_EQ(engine::low16(controls[0].args[1]), c.control);
        settle();
        // The steps taken without fade are on the wire at once.
        const uint8_t level_1[] = {255, 0, 100};
        EXPECT_EQ(out(1), level_1[c.step_after]);
        engine::engine_post_reset_all_playbacks();
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
}

}  // namespace
