// The OUTPUTS window's INPUTS mode against OLA as a real Art-Net node on a second host (two
// network namespaces): OLA sends universe 1, the engine's Art-Net input takes it, and the DMX
// sheet shows it through the window's read request and the engine's answer.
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
#include "core/platform/tests/test_waits.h"
#include "core/output/universe_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/setup/outputs_window.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_types.h"

namespace {

using namespace std::chrono_literals;

constexpr int ow = outputs_window_id;

class OutputsOlaTest : public WindowHarness {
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
        engine::es.universe_count = 1;
        engine::es.settings.output_holdoff = 0;
        // Universe 1 takes Art-Net Port-Address 1, where OLA's universe 1 sends.
        engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input | (0x1 << 4);
        reset_outputs_windows();
        free_outputs_engine_data();
        connect_outputs_engine_answers();
        register_window_type(ow, &outputs_window_init);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        engine::drain_engine_commands();
        engine::process_engine_events();
        engine::clear_engine_rings();
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        free_outputs_engine_data();
        set_outputs_inputs_mode(false);
        reset_artnet_state();
        WindowHarness::TearDown();
    }

    OlaPeerNetwork net;
};

TEST_F(OutputsOlaTest, OlaSendingArtNetShowsItsValueAtChannelOneOfTheInputsView) {
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.device) + " -p 0 -u 1", &status);
    ASSERT_EQ(status, 0);
    open_window(ow);
    press_button(ow, 201);
    press_button(ow, 204);   // the DMX sheet
    press_button(ow, 211);   // INPUTS
    ASSERT_TRUE(outputs_inputs_mode());
    net.in_peer("ola_set_dmx -u 1 -d 123,45", &status);
    ASSERT_EQ(status, 0);
    bool seen = false;
    uint32_t tick = 0;
    auto last_set = std::chrono::steady_clock::now();
    test_waits::wait_until([&] {
        engine::engine_tick.store(++tick * 2 + 1);
        engine::dispatch_dmx_output(1);
        // The GUI pass asks, the engine's next tick answers, the pass after shows it.
        outputs_request_engine_data();
        engine::drain_engine_commands();
        engine::process_engine_events();
        seen = cell(ow, 0, 1) == "123";
        if (!seen && std::chrono::steady_clock::now() - last_set > 1500ms) {   // OLA resends on change
            net.in_peer("ola_set_dmx -u 1 -d 123,45");
            last_set = std::chrono::steady_clock::now();
        }
        return seen;
    }, 30000);
    EXPECT_TRUE(seen) << "channel 1 shows " << cell(ow, 0, 1);
    EXPECT_EQ(cell(ow, 0, 2), "045");
    EXPECT_EQ(title(ow).rfind("INPUTS (", 0), 0u) << title(ow);
}

}  // namespace
