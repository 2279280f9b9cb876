// SETUP's DMX I/O view against OLA as a real Art-Net node on a second host (two network
// namespaces): universe 1 set to Art-Net output here goes out through the engine's output stage,
// and OLA records the level of the channel.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/output/artnet.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/universe_settings.h"
#include "core/show/channel_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/setup/setup_window.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/files/settings_record.h"
#include "core/input/command_keys.h"

namespace {

using namespace std::chrono_literals;

constexpr int setup = setup_window_id;

class SetupOlaTest : public WindowHarness {
protected:
    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        WindowHarness::SetUp();
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
        engine::clear_engine_rings();
        engine::engine_init();
        engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
        reset_setup_window_state();
        settings_record_state.universes = UniverseTable{};
        console_settings.universe_count = 4;
        register_window_type(setup, [](int id) { init_setup_window(id); });
        open_window(setup);
        post_window_message(setup, message_command, command_layout_value, setup_view_dmx);
        deliver();
        title(setup);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        engine::process_engine_events();
        engine::clear_engine_rings();
        reset_artnet_state();
        WindowHarness::TearDown();
    }
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        window_scroll_to(setup, row * console_window(setup)->columns + column);
        command_mode = mode_set;
        answer(setup, text);
    }

    OlaPeerNetwork net;
};

TEST_F(SetupOlaTest, UniverseOneSetToArtNetHereReachesOlaAtTheChannel) {
    ASSERT_TRUE(net.patch_input(0, 1));
    set_cell(0, 3, "1");   // Art-Net
    set_cell(0, 4, "1");   // Port-Address 1, which OLA's universe 1 listens to
    set_cell(0, 2, "Y");
    ASSERT_EQ(cell(setup, 0, 4), "Art 1");
    engine::drain_engine_commands();
    engine::es.settings.output_holdoff = 0;
    engine::es.buffers.output[6] = 255;   // channel 7 of universe 1

    OlaRecording recording(net, 1, "recorded");
    ASSERT_TRUE(recording.started());
    for (uint32_t tick = 1; tick <= 40; ++tick) {   // about 1.2 s of engine ticks
        engine::engine_tick.store(tick * 1000);
        engine::dispatch_dmx_output(1);
        std::this_thread::sleep_for(30ms);
    }
    std::vector<std::string> frames;
    ASSERT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
    ASSERT_GT(frames.size(), 0u) << "OLA recorded no frame of universe 1";
    for (const std::string& frame : frames) EXPECT_EQ(frame.rfind("0,0,0,0,0,0,255,0", 0), 0u) << frame.substr(0, 40);
}

}  // namespace
