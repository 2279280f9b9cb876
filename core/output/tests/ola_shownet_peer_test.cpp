// OLA's ShowNet input on a second host takes the console's ShowNet broadcasts: the run-length
// form and the raw form that changing values need.
#include "core/output/shownet.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The order in SetUp matters: the process joins the console's namespace before a socket is opened,
// since a Linux socket belongs to the namespace it was made in. The test body opens it later. When
// the hosts cannot be made, the body is skipped but TearDown still runs.
struct OlaShownetTest : ::testing::TestWithParam<int> {
    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);

    void SetUp() override {
        net.with_shownet = true;
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        reset_output_seams();
        reset_shownet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        output_engine.ip_address = inet_addr(OlaPeerNetwork::console_address);
        output_engine.subnet_mask = inet_addr("255.255.255.0");
        output_engine.engine_universe_count = 64;
    }
    void TearDown() override { reset_shownet_state(); }
};

// 0: runs of equal values; 1: 512 values alternating, which only the raw form carries whole.
TEST_P(OlaShownetTest, OlaRecordsTheConsolesLevels) {
    int status = 0;
    // -i picks an input port, so what arrives by ShowNet flows into OLA universe 1, the one
    // recorded below.
    net.in_peer("ola_patch -d " + std::to_string(net.shownet_device) + " -p 0 -i -u 1", &status);
    ASSERT_EQ(status, 0);
    engine_universe_table.flags[0] = universe_output_enabled | universe_shownet_output;
    // Form 0 holds 0 in slots 0 to 99, 40 in 100 to 199 and so on up to 200 in 500 to 511. Form 1
    // goes 1, 200, 1, 200, so no two neighbours are equal.
    for (int i = 0; i < 512; ++i) out[i] = GetParam() == 0 ? uint8_t(i / 100 * 40) : uint8_t(i % 2 ? 200 : 1);
    ASSERT_EQ(open_shownet_socket(), 1);
    OlaRecording recording(net, 1, "shownet");
    ASSERT_TRUE(recording.started());
    // Engine ticks until OLA has recorded a few frames.
    EXPECT_TRUE(test_waits::wait_until([&] {
        ++output_engine.engine_tick;
        shownet_output(out.data(), in.data());
        return recording.frames_so_far().size() >= 3;
    }, 30000)) << "OLA recorded " << recording.frames_so_far().size() << " frames";
    std::vector<std::string> frames;
    ASSERT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
    std::string expected;
    for (int i = 0; i < 512; ++i) expected += (i ? "," : "") + std::to_string(out[i]);
    // Without this check the loop below would pass on an empty recording.
    ASSERT_GT(frames.size(), 0u) << net.in_peer("cat '" + net.folder + "/olad.log' | tail -20");
    for (const std::string& frame : frames) EXPECT_EQ(frame, expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, OlaShownetTest, ::testing::Values(0, 1));

}  // namespace
