// NET MANAGER against OLA as a real Art-Net node on a second host (two network namespaces), with
// tshark reading the wire in the node's namespace: REFRESH NODES polls and lists the node, a name
// typed into its Name cell goes out as ArtAddress, a refused name sends nothing, and the node's
// table of devices is asked for with ArtTodRequest.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/output/artnet.h"
#include "core/output/rdm_queue.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"
#include "core/platform/tests/test_waits.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/shell_state.h"
#include "console/windows/tests/window_harness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/setup/network_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

using namespace std::chrono_literals;

constexpr int net_window = network_window_id;

class NetworkOlaTest : public WindowHarness {
protected:
    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed";
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        WindowHarness::SetUp();
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
        reset_rdm_state();
        reset_network_window_state();
        console_settings.universe_count = 4;
        register_window_type(net_window, [](int id) { network_window_init(id); });
        open_window(net_window);
        // dumpcap writes as its own user: a folder anyone may write to.
        capture_folder = make_scratch_folder("cv-net-manager");
        ASSERT_FALSE(capture_folder.empty());
        run_command("chmod 777 '" + capture_folder + "'");
        pcap = capture_folder + "/wire.pcap";
        capture = spawn(net.in_peer_ns({"tshark", "-q", "-i", "any", "-f", "udp port 6454", "-w", pcap}),
                        net.folder + "/tshark.log");
        ASSERT_GT(capture, 0);
        ASSERT_TRUE(wait_for_capture_start(net.folder + "/tshark.log"));
    }
    void TearDown() override {
        stop_process(capture);
        if (!capture_folder.empty()) run_command("rm -rf '" + capture_folder + "'");
        reset_artnet_state();
        reset_rdm_state();
        WindowHarness::TearDown();
    }

    // Drains the console's Art-Net socket, an engine tick at a time, until done.
    bool receive_until(const std::function<bool()>& done) {
        return test_waits::wait_until([&] {
            ++output_engine.engine_tick;
            artnet_output(out.data(), in.data(), 0);
            return done();
        }, 30000);
    }
    int node_row() {
        for (int k = 0; k < artnet_node_capacity; ++k)
            if (artnet_node_in_use(artnet_node_list[k]) &&
                artnet_node_address(artnet_node_list[k]) == inet_addr(OlaPeerNetwork::peer_address))
                return k;
        return -1;
    }
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        title(net_window);
        console_window(net_window)->cursor = row * console_window(net_window)->columns + column;
        command_mode = mode_set;
        answer(net_window, text);
        command_mode = 0;
    }
    // What tshark decodes of the console's packets so far: one line per packet, the fields
    // tab-separated.
    std::string shark(const std::string& filter, const std::string& fields) {
        return run_command("tshark -r '" + pcap + "' -Y '" + filter + " && ip.src == " + OlaPeerNetwork::console_address +
                           "' -T fields " + fields + " 2>/dev/null");
    }
    // The same once the capture holds such a packet and has been stopped.
    std::string decoded(const std::string& filter, const std::string& fields) {
        EXPECT_TRUE(test_waits::wait_until([&] { return !shark(filter, fields).empty(); }, 30000)) << filter;
        kill(capture, SIGINT);
        wait_for_exit(capture, 3000ms);
        capture = 0;
        return shark(filter, fields);
    }

    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    pid_t capture = 0;
    std::string capture_folder, pcap;
};

TEST_F(NetworkOlaTest, RefreshListsTheNodeAndItsNameIsChangedWithArtAddress) {
    post_window_message(net_window, message_command, command_layout_value, network_view_artnet);
    deliver();
    clear_artnet_nodes();
    press_button(net_window, 206);   // REFRESH NODES
    EXPECT_EQ(message(), "Refreshing Art-Net node table");
    ASSERT_TRUE(receive_until([&] { return node_row() >= 0; })) << "OLA's node never answered the poll";
    const uint32_t row = uint32_t(node_row());
    title(net_window);
    EXPECT_EQ(cell(net_window, row, 0), OlaPeerNetwork::peer_address);
    EXPECT_FALSE(cell(net_window, row, 1).empty());

    set_cell(row, 1, "bad\x01name");   // refused: nothing may reach the node
    EXPECT_EQ(message(), "Invalid name");
    set_cell(row, 1, "Truss Left");
    EXPECT_EQ(message(), "Attempt to change node short name to Truss Left");

    EXPECT_TRUE(test_waits::wait_until([&] { return !shark("artnet.address", "-e ip.dst").empty(); }, 30000));
    const std::string polls = decoded("artnet.header.opcode == 0x2000", "-e artnet.header.opcode");
    EXPECT_NE(polls.find("0x2000"), std::string::npos) << run_command("cat '" + net.folder + "/tshark.log'");
    const std::string names = shark("artnet.address", "-e ip.dst -e artnet.address.short_name");
    EXPECT_EQ(names, std::string(OlaPeerNetwork::peer_address) + "\tTruss Left\n");
}

TEST_F(NetworkOlaTest, GetRdmTodAsksTheCursorNodeWithArtTodRequest) {
    post_window_message(net_window, message_command, command_layout_value, network_view_artnet);
    deliver();
    clear_and_poll_artnet_nodes();
    ASSERT_TRUE(receive_until([&] { return node_row() >= 0; })) << "OLA's node never answered the poll";
    title(net_window);
    console_window(net_window)->cursor = uint32_t(node_row()) * console_window(net_window)->columns;
    key_down[key_shift] = 1;
    press_button(net_window, 207);   // SHIFT: GET RDM TOD
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "Requested RDM ToD from node");
    const std::string requests = decoded("artnet.tod_request", "-e ip.dst -e artnet.tod_request.command");
    EXPECT_EQ(requests.rfind(std::string(OlaPeerNetwork::peer_address) + "\t", 0), 0u) << requests;
}

}  // namespace
