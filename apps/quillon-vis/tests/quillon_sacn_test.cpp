// The visualiser hears sACN where a universe listens on it: the socket opens with the universe
// setup, and a console's sACN levels land in the frame the rooms read. Real sockets, in a private
// network namespace, unicast to the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>

#include "apps/quillon-vis/quillon_wiring.h"
#include "core/files/settings_record.h"
#include "core/output/output_seams.h"
#include "core/output/sacn.h"
#include "core/output/sacn_codec.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "vis/vis_hooks.h"

namespace {

TEST(QuillonSacnInput, AUniverseListeningOnSacnShowsTheLevelsSentToIt) {
    REQUIRE_PRIVATE_NETWORK();
    connect_quillon_program();
    output_engine.ip_address = make_ipv4(127, 0, 0, 1);
    output_engine.subnet_mask = make_ipv4(255, 0, 0, 0);
    UniverseTable& t = settings_record_state.universes;
    t.flags[2] = universe_output_enabled | universe_sacn_input;
    set_table_input_address(t, 2, 4);   // universe 3 listens to sACN universe 5
    quillon_tick();
    ASSERT_NE(sacn_state.socket, 0);

    uint8_t slots[512] = {};
    slots[0] = 200, slots[1] = 17;
    uint8_t cid[16] = {1, 2, 3};
    uint8_t packet[sacn_packet_size];
    const size_t n = build_sacn_packet(packet, cid, 100, 1, 5, slots);
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(sender, 0);
    // From another host: the visualiser's own address never feeds its input.
    ASSERT_TRUE(bind_socket(sender, make_ipv4(127, 0, 0, 2), 0));
    uint8_t frame[3 * 512] = {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frame[2 * 512] != 200 && std::chrono::steady_clock::now() < end) {
        send_datagram(sender, make_ipv4(127, 0, 0, 1), sacn_port, packet, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        quillon_tick();
        vis_hooks().read_dmx_frame(VisFrame::dmx_input, frame, sizeof frame);
    }
    close_socket(sender);
    EXPECT_EQ(frame[2 * 512], 200);
    EXPECT_EQ(frame[2 * 512 + 1], 17);
    EXPECT_EQ(frame[0], 0);   // universe 1 listens to no sACN
    reset_sacn_state();
    t.flags[2] = 0;
}

}  // namespace
