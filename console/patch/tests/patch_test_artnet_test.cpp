// The PATCH window's channel test on the wire: a dimmer patched by typed text at 2-1, its channel
// tested from the Channels view through the programmer at full, the engine taking the programmer's
// levels into its output, and the frame
// sent as Art-Net to OLA's olad on a second host (network namespaces), which records it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/platform/tests/test_waits.h"
#include "core/output/universe_settings.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/programmer.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/patch_box.h"
#include "console/patch/patch_state.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

using namespace std::chrono_literals;

// The engine of engine_fixture.h, started and stopped by this test's fixture.
struct Engine : engine_test::EngineTest {
    using EngineTest::SetUp;
    using EngineTest::TearDown;
    using EngineTest::clock;
    void TestBody() override {}
};

class PatchTestOnTheWire : public WindowHarness {
protected:
    OlaPeerNetwork net;
    Engine engine_;
    bool engine_started_ = false;
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);

    void SetUp() override {
        WindowHarness::SetUp();
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
        engine_.SetUp();
        engine_started_ = true;
        reset(2);
        reset_patch_window_state();
        register_window_box(patch_window_id, &make_patch_box);
        open_window(patch_window_id);
    }
    void TearDown() override {
        stop_patch_test();
        free_programmer();
        current_personality = nullptr;
        reset_artnet_state();
        if (engine_started_) engine_.TearDown();
        WindowHarness::TearDown();
    }
    // The base task sends the programmer's pending change, the engine runs one tick over what was
    // posted, then hands its output frame to Art-Net as its sender does on every tick.
    void engine_tick() {
        refresh_programmer_after_tick();
        engine_.clock.advance_ms(30);
        engine::engine_tick_once();
        ++output_engine.engine_tick;
        artnet_output(engine::current_output(), input.data(), 0);
    }
};

TEST_F(PatchTestOnTheWire, AChannelTestAtTwoDashOneReachesChannelOneOfUniverseTwo) {
    ASSERT_TRUE(net.patch_input(0, 1));
    // Universe 2 (index 1) sends on Port-Address 1, which OLA's universe 1 listens to.
    engine_universe_table.flags[1] = universe_output_enabled | universe_artnet_output | 0x1;
    current_personality = generic_dimmer();
    type_text("1@2-1");
    press_button(patch_window_id, 206);
    if (patch_state.pending == pending_first_patch) answer(patch_window_id, "N");
    ASSERT_NE(slot_of(513)->personality, nullptr);
    install_engine_patch_handover();
    post_full_patch_to_engine();
    ASSERT_TRUE(allocate_programmer());

    press_button(patch_window_id, 201);   // Channels view
    ConsoleWindow* w = console_window(patch_window_id);
    w->cursor = 512 * w->columns;          // row of channel 513
    EXPECT_EQ(cell(patch_window_id, 512, 0), "2-001");
    press_button(patch_window_id, 402);
    ASSERT_TRUE(patch_test_state.channel_test);

    OlaRecording recording(net, 1, "tested");
    ASSERT_TRUE(recording.started());
    // Engine ticks until OLA has recorded a few frames.
    EXPECT_TRUE(test_waits::wait_until([&] {
        engine_tick();
        return recording.frames_so_far().size() >= 3;
    }, 30000)) << "OLA recorded " << recording.frames_so_far().size() << " frames";
    std::vector<std::string> frames;
    ASSERT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
    ASSERT_GT(frames.size(), 0u) << "OLA recorded no frame of universe 2's Port-Address";
    const std::string& last = frames.back();
    EXPECT_EQ(last.substr(0, last.find(',')), "255") << last.substr(0, 40);
    EXPECT_EQ(last.substr(last.find(',') + 1, 2), "0,") << "only the tested channel is lit";
}

}  // namespace
