// OLA's Art-Net node on a second host with the dummy device's RDM responders behind its port: the
// console asks for the node's table of devices, reads their labels and DEVICE_INFO, sets a DMX
// address that ola_rdm_get reads back, and tshark finds every RDM checksum on the wire correct.
#include "core/output/artnet.h"
#include "core/output/rdm_queue.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct OlaRdmTest : ::testing::Test {
    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    pid_t capture = 0;
    std::string capture_folder, pcap;

    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed";
        net.with_dummy_rdm = true;
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        reset_output_seams();
        reset_artnet_state();
        reset_rdm_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        output_engine.ip_address = inet_addr(OlaPeerNetwork::console_address);
        output_engine.subnet_mask = inet_addr("255.255.255.0");
        output_engine.engine_universe_count = 64;
        // Universe 0 sends Art-Net on Port-Address 1, where the node's port takes OLA universe 1.
        engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_output | 0x1;
        ASSERT_EQ(open_artnet_socket(), 1);
    }
    void TearDown() override {
        stop_process(capture);
        if (!capture_folder.empty()) run_command("rm -rf '" + capture_folder + "'");
        reset_artnet_state();
        reset_rdm_state();
    }

    // Engine output ticks with the RDM stage between them, until done. The stage counts its
    // deadlines in ticks while OLA answers in real time, so a tick comes at most every 10 ms.
    bool run_until(const std::function<bool()>& done) {
        auto next = std::chrono::steady_clock::now();
        return test_waits::wait_until([&] {
            if (std::chrono::steady_clock::now() >= next) {
                next = std::chrono::steady_clock::now() + 10ms;
                ++output_engine.engine_tick;
                artnet_output(out.data(), in.data(), 0);
                rdm_tick(output_engine.ip_address, output_engine.engine_tick);
            }
            std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
            return done();
        }, 60000);
    }
};

TEST_F(OlaRdmTest, ConsoleListsTheNodesResponderAndSetsItsAddress) {
    ASSERT_TRUE(net.patch_input(0, 1));
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.dummy_device) + " -p 0 -u 1", &status);
    ASSERT_EQ(status, 0);
    // dumpcap writes as its own user: a folder anyone may write to.
    capture_folder = make_scratch_folder("cv-rdm-capture");
    ASSERT_FALSE(capture_folder.empty());
    run_command("chmod 777 '" + capture_folder + "'");
    pcap = capture_folder + "/rdm.pcap";
    capture = spawn(net.in_peer_ns({"tshark", "-q", "-i", "any", "-f", "udp port 6454", "-w", pcap}),
                    net.folder + "/tshark.log");
    ASSERT_GT(capture, 0);
    ASSERT_TRUE(wait_for_capture_start(net.folder + "/tshark.log"));

    poll_artnet_nodes();
    ASSERT_TRUE(run_until([] { return find_artnet_node_for_address(1, nullptr, 0) > 0; }))
        << "the node did not answer the poll";
    ASSERT_EQ(rdm_request_tod_all(), 1);
    // The table of devices, then the sweep: labels and DEVICE_INFO of each.
    auto described = [] {
        for (const RdmDevice& d : rdm_device_table)
            if (d.manufacturer_label[0] && d.model_description[0] && d.footprint > 0) return true;
        return false;
    };
    ASSERT_TRUE(run_until(described)) << "devices: " << rdm_device_table.size();
    RdmDevice chosen{};
    {
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        for (const RdmDevice& d : rdm_device_table)
            if (d.manufacturer_label[0] && d.footprint > 0) {
                chosen = d;
                break;
            }
        for (const RdmDevice& d : rdm_device_table) {
            EXPECT_EQ(d.flags, 0x52u);
            EXPECT_EQ(d.node_address, inet_addr(OlaPeerNetwork::peer_address));
        }
    }
    EXPECT_EQ(chosen.manufacturer_id, 0x7A70u);

    ASSERT_EQ(rdm_set_dmx_address(chosen, 100), 1);
    const RdmUid uid = chosen.uid();
    ASSERT_TRUE(run_until([&] { return rdm_find_device(uid)->dmx_address == 100; }))
        << "the read-back never said 100";
    char uid_text[32];
    std::snprintf(uid_text, sizeof uid_text, "%04x:%08x", uid.manufacturer, uid.device);
    const std::string got = net.in_peer(std::string("ola_rdm_get -u 1 --uid ") + uid_text + " dmx_start_address");
    EXPECT_NE(got.find("100"), std::string::npos) << got;

    // The checksum states of the RDM messages captured (of the console's own with ours_only).
    auto checksums = [&](bool ours_only) {
        const std::string filter = ours_only ? "'rdm && ip.src == 127.10.0.1'" : "rdm";
        return run_command("tshark -r '" + pcap + "' -Y " + filter + " -T fields -e rdm.checksum.status 2>/dev/null");
    };
    // The capture is stopped once it holds the exchange.
    test_waits::wait_until([&] {
        const std::string all = checksums(false);
        return std::count(all.begin(), all.end(), '\n') >= 10 && checksums(true).find("1\n") != std::string::npos;
    }, 30000);
    kill(capture, SIGINT);
    wait_for_exit(capture, 3000ms);
    capture = 0;
    const std::string checks = checksums(false);
    EXPECT_GE(std::count(checks.begin(), checks.end(), '\n'), 10)
        << checks << run_command("cat '" + net.folder + "/tshark.log'");
    EXPECT_EQ(checks.find("0\n"), std::string::npos) << "a bad checksum: " << checks;
    const std::string ours = checksums(true);
    EXPECT_NE(ours.find("1\n"), std::string::npos) << "none of the console's requests were seen";
    EXPECT_EQ(rdm_bad_checksums, 0u);
}

}  // namespace
