// OLA's olad as a real Art-Net node on a second host: two network namespaces joined by a veth
// pair (127.10.0.1 the console, 127.10.0.2 the node), olad running unprivileged in the node's.
#include "core/output/artnet.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct OlaPeerTest : ::testing::Test {
    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);

    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
    }
    void TearDown() override { reset_artnet_state(); }

    // One engine output tick.
    void tick() {
        ++output_engine.engine_tick;
        artnet_output(out.data(), in.data(), 0);
    }
};

TEST_F(OlaPeerTest, OlaReceivesTheConsolesUniverse) {
    ASSERT_TRUE(net.patch_input(0, 1));
    // Universe index 2 sends on Port-Address 1, which OLA's universe 1 listens to; broadcast.
    engine_universe_table.flags[2] = universe_output_enabled | universe_artnet_output | 0x1;
    for (int i = 0; i < 512; ++i) out[2 * 512 + i] = uint8_t((i * 13 + 5) % 256);
    OlaRecording recording(net, 1, "recorded");
    ASSERT_TRUE(recording.started());
    // Engine ticks until OLA has recorded a few frames: the first and the refreshes of the
    // unchanged universe.
    EXPECT_TRUE(test_waits::wait_until([&] {
        tick();
        return recording.frames_so_far().size() >= 3;
    }, 30000)) << "OLA recorded " << recording.frames_so_far().size() << " frames of universe 1";
    std::vector<std::string> frames;
    ASSERT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
    std::string expected;
    for (int i = 0; i < 512; ++i) expected += (i ? "," : "") + std::to_string(out[2 * 512 + i]);
    for (const std::string& frame : frames) EXPECT_EQ(frame, expected);
    EXPECT_GT(frames.size(), 0u) << "OLA recorded no frame of universe 1";
}

TEST_F(OlaPeerTest, ConsoleTakesOlasUniverseAndListsTheNode) {
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.device) + " -p 0 -u 2", &status);
    ASSERT_EQ(status, 0);
    // Universe index 4 listens to Port-Address 2, OLA's universe 2.
    engine_universe_table.flags[4] = universe_output_enabled | universe_artnet_input | (0x2 << 4);
    net.in_peer("ola_set_dmx -u 2 -d 10,20,30,40", &status);
    ASSERT_EQ(status, 0);
    poll_artnet_nodes();
    const uint8_t* frame = in.data() + 4 * 512;
    bool seen = false;
    auto last_set = std::chrono::steady_clock::now();
    test_waits::wait_until([&] {
        tick();
        seen = frame[0] == 10 && frame[1] == 20 && frame[2] == 30 && frame[3] == 40;
        if (!seen && std::chrono::steady_clock::now() - last_set > 1500ms) {   // OLA resends on change
            net.in_peer("ola_set_dmx -u 2 -d 10,20,30,40");
            last_set = std::chrono::steady_clock::now();
        }
        return seen && count_artnet_nodes(true) > 0;
    }, 30000);
    EXPECT_TRUE(seen) << "the console never took OLA's DMX";
    EXPECT_EQ(universe_input_monitor[4].last_source, inet_addr("127.10.0.2"));
    uint32_t node = 0;
    EXPECT_EQ(find_artnet_node_by_name("ola peer", &node), 1);
    EXPECT_EQ(node, inet_addr("127.10.0.2"));
}

}  // namespace
