// An exec item on the real engine: the remote press of page 4, cell 13 (the OSC address
// "/exec/4/13") tests its cue stack through the CUE STACK STORE window and releases it again, and
// the playback's level goes out in the ArtDmx that tshark decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/files/structure_records.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/artnet_loopback.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/show/page_table.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_engine_hooks.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/programmer_seam.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/exec_grid_edit.h"
#include "console/cues/exec_item_actions.h"
#include "console/cues/execute_window.h"
#include "console/cues/stack_store_window.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr uint32_t dimmer = 1;

struct Playbacks : playback_test::PlaybackFixture {
    using PlaybackFixture::SetUp;
    using PlaybackFixture::TearDown;
    using PlaybackFixture::configure_universes;
    using PlaybackFixture::out;
    using PlaybackFixture::set_output_settings;
    using PlaybackFixture::tick;
    using PlaybackFixture::ticks;
    void TestBody() override {}
};

class ExecuteWire : public WindowHarness {
protected:
    Playbacks playbacks_;

    void SetUp() override {
        WindowHarness::SetUp();
        clear_cue_tables();
        clear_page_table();
        reset_playbacks_and_masters();
        clear_exec_grids();
        reset_execute_windows();
        patch(dimmer, 1, generic_dimmer());
        playbacks_.SetUp();
        install_playback_engine_hooks();
        install_engine_patch_handover();
        post_full_patch_to_engine();
        playbacks_.ticks(2);
        register_window_type(stack_store_window_id, &cue_stack_store_window_init);
        register_window_type(execute_window_id, &init_execute_window);
        open_window(stack_store_window_id);
        open_window(execute_window_id);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        reset_test_state();
        playbacks_.TearDown();
        clear_exec_grids();
        reset_execute_windows();
        clear_page_table();
        reset_playbacks_and_masters();
        clear_cue_tables();
        reset_playback_hooks();
        WindowHarness::TearDown();
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i) {
            playback_stack_stage();
            playbacks_.tick();
        }
    }
    // Stack 1 of one step playing cue 1 with the dimmer at 127, and the page 4 cell 13 item for it.
    static void make_show() {
        Cue* c = new_cue(1, 1, 0);
        c->entries[0] = {dimmer, 127, 0, 0};
        cue_table[1] = c;
        CueStack* s = new_cue_stack(1);
        s->steps = new_cue_steps(1);
        s->step_count = 1;
        s->steps[0].cue_number = 1;
        s->steps[0].cue_id = 1;
        cue_stack_table[1] = s;
        resize_exec_grid(4, 4, 4);
        add_exec_item(4, 12, exec_cue_stack, 0, "Go", 0);
    }
};

TEST_F(ExecuteWire, TheOscPressOfPageFourCellThirteenTogglesTheStacksLevelsOnTheOutput) {
    make_show();
    ASSERT_EQ(exec_item_press(execute_window_id, 4, 12), 1);
    passes(4);
    int playback = -1;
    ASSERT_TRUE(get_stack_test_playback(1, &playback)) << "the stack runs on a test playback";
    EXPECT_EQ(playbacks_.out(dimmer), 127);
    ASSERT_EQ(exec_item_press(execute_window_id, 4, 12), 1);
    passes(4);
    EXPECT_FALSE(get_stack_test_playback(1, &playback));
    EXPECT_EQ(playbacks_.out(dimmer), 0);
}

// A console that never showed the CUE STACK STORE has not filled that window's record: an OSC
// press of a stack item still runs the stack.
TEST_F(ExecuteWire, AStackItemRunsAlthoughItsStoreWasNeverOpened) {
    make_show();
    console_window(stack_store_window_id)->callbacks = ConsoleWindowCallbacks{};
    ASSERT_EQ(exec_item_press(execute_window_id, 4, 12), 1);
    passes(4);
    EXPECT_EQ(playbacks_.out(dimmer), 127);
}

TEST_F(ExecuteWire, TheTestedStacksLevelGoesOutInTheArtDmxTsharkDecodes) {
    REQUIRE_PRIVATE_NETWORK();
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    Listener peer("127.255.255.255", artnet_loopback_port);
    ASSERT_GT(peer.socket, 0);
    playbacks_.configure_universes(1, 0x80000000u | 0x01000000u);   // output on, Art-Net
    playbacks_.set_output_settings(0, 0);
    send_artnet_on_loopback();
    make_show();
    ASSERT_EQ(exec_item_press(execute_window_id, 4, 12), 1);
    while (peer.take(50)) {
    }
    passes(4);
    std::vector<uint8_t> last;
    while (auto p = peer.take(200)) last = *p;
    ASSERT_FALSE(last.empty()) << "no ArtDmx was sent";
    const std::string data = tshark_artdmx_fields(last, "cv-exec-wire");
    ASSERT_EQ(data.substr(0, 4), "512\t") << data;
    EXPECT_EQ(data.substr(4 + 2 * (dimmer - 1), 2), "7f") << "the dimmer at the cue's 127";
}

}  // namespace
