// The COPY OPTIONS window of the connected console over a real playback copy: its COPY UNLINKED
// button decides what the copy does.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/control_surface.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/page_table.h"
#include <initializer_list>
#include <gtest/gtest.h>
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/record_options_window.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"

namespace {

using namespace playback_test;

class CopyOptionsWiring : public PlaybackFixture {
protected:
    void SetUp() override {
        widget_test_application();
        PlaybackFixture::SetUp();
        connect_console_program();
        make_cue(1, {{1, 255}});
        drain();
    }
    void TearDown() override {
        delete window_widget(record_options_window_id);
        set_window_widget(record_options_window_id, nullptr);
        reset_command_state();
        reset_subsystem_hooks();
        reset_base_stage_functions();
        PlaybackFixture::TearDown();
    }
    // Front-panel keys as the panel sends them, taken by the next base-task pass.
    static void press_board_keys(std::initializer_list<uint32_t> codes) {
        for (uint32_t code : codes)
            for (const bool pressed : {true, false}) {
                InputEvent e{};
                e.type = input_board_key;
                e.w[0] = uint16_t(board_key_for_code(code));
                e.w[1] = pressed ? 1 : 0;
                ASSERT_EQ(post_input_event(e), 1);
            }
        run_base_task();
    }
};

// COPY, COPY UNLINKED in the COPY OPTIONS window, then source PB1 and destination PB3: the
// copy has cues of its own; without the button it shares PB1's.
TEST_F(CopyOptionsWiring, CopyUnlinkedGivesThePlaybackCopyCuesOfItsOwn) {
    for (auto& page : current_pages) page = 1;
    engine::reset_all_faders();
    CueStack* a = make_stack(4, {{1, step_wait_for_go}, {1, step_wait_for_go}});
    page_table[1].stacks[0] = a;
    reload_all_playback_pages();
    drain();
    const struct {
        bool unlinked;
        uint16_t destination;
    } cases[] = {{true, 2}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlinked ? "unlinked" : "linked");
        press_board_keys({key_copy});
        post_window_message(record_options_window_id, message_command, command_open, 0);
        if (c.unlinked) post_window_message(record_options_window_id, message_command, command_soft_button, 205);
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
        press_board_keys({key_select_1});
        press_board_keys({uint32_t(key_select_1 + c.destination)});
        const CueStack* copy = page_table[1].stacks[c.destination];
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->step_count, a->step_count);
        EXPECT_EQ(copy->steps[0].cue_number != a->steps[0].cue_number, c.unlinked);
        EXPECT_EQ(command_mode, 0);
    }
}

}  // namespace
