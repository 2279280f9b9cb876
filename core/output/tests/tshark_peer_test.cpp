// The console's packets as tshark's Art-Net and ACN dissectors read them. The packets are sent
// over loopback in a private network namespace, taken by a peer socket and written to a pcap file.
#include "core/output/artnet.h"
#include "core/output/destination_map.h"
#include "core/output/pathport.h"
#include "core/output/sacn.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

// The protocol state and the universe table are globals, so SetUp brings them to a known state
// before a test opens its sockets. A missing tshark or a refused namespace skips the test instead
// of failing it.
struct TsharkPeerTest : ::testing::Test {
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::string folder;
    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
        std::string why;
        // The namespace is entered before any socket is opened, because a socket stays in the
        // network namespace it was created in.
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        reset_output_seams();
        reset_artnet_state();
        reset_sacn_state();
        reset_pathport_state();
        clear_group_destinations();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
        output_engine.ip_address = inet_addr("127.0.0.1");
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        output_engine.engine_universe_count = 64;
        output_engine.engine_tick = 1;
        folder = make_scratch_folder("cv-tshark");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        reset_artnet_state();
        reset_sacn_state();
        reset_pathport_state();
        clear_group_destinations();
        // googletest runs TearDown after a skipped SetUp too; folder is then still empty and there
        // is nothing to remove.
        if (!folder.empty()) run_command("rm -rf '" + folder + "'");
    }
    // tshark's fields of the captured datagrams, one line per packet.
    std::string tshark(const std::vector<CapturedDatagram>& datagrams, const std::string& options) {
        // Each call overwrites the same capture.pcap. tshark's error output is dropped, so the
        // returned text holds only its standard output.
        const std::string pcap = folder + "/capture.pcap";
        EXPECT_TRUE(write_pcap(pcap, datagrams));
        return run_command("tshark -r '" + pcap + "' " + options + " 2>/dev/null");
    }
    // The display filter keeps only packets that a dissector marked as malformed, so the tests
    // expect an empty string. Options that enable a dissector have to be passed here as well, or
    // the packet is not decoded that far.
    std::string malformed(const std::vector<CapturedDatagram>& datagrams, const std::string& options = "") {
        return tshark(datagrams, options + " -Y _ws.malformed");
    }
    // The peer hands over only a payload, so the addresses for the capture are supplied here, and
    // the one port stands as both source and destination.
    static CapturedDatagram captured(const std::vector<uint8_t>& payload, const char* to, uint16_t port) {
        return CapturedDatagram{inet_addr("127.0.0.1"), inet_addr(to), port, port, payload};
    }
};

std::string hex_of(const uint8_t* data, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", data[i]);
        s += b;
    }
    return s;
}

// The slot values of tshark's ACN DMX text ("001-020: 00 01 ...,020-040: ..."), in order.
std::vector<int> acn_slot_values(const std::string& text) {
    std::vector<int> values;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line, ',')) {
        size_t colon = line.find(':');
        // A piece without a colon has no slot range and is skipped; otherwise the label is cut
        // off, so "001-020: 00 0a | ff" yields 0, 10 and 255.
        if (colon == std::string::npos) continue;
        std::stringstream tokens(line.substr(colon + 1));
        std::string t;
        while (tokens >> t)
            if (t != "|") values.push_back(int(std::strtol(t.c_str(), nullptr, 16)));
    }
    return values;
}

TEST_F(TsharkPeerTest, ArtDmxShowsUniverseLengthAndValues) {
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_GT(peer.socket, 0);
    ASSERT_EQ(open_artnet_socket(), 1);
    // Universe 0 on sub-net 1, nibble 2 (Port-Address 18); universe 3 on net 1 (Port-Address 0x105,
    // above 255: no sequence counter).
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_output | 0x2;
    // Bits 24-27 of second hold the output sub-net: 1 << 4 | 2 = 0x12, which tshark prints as 18.
    engine_universe_table.second[0] = 0x01000000;
    engine_universe_table.flags[3] = universe_output_enabled | universe_artnet_output | 0x5;
    // Bits 8-15 of third hold the output net: 1 << 8 | 5 = 0x105, printed as 261.
    engine_universe_table.third[3] = 0x0100;
    universe_unicast_table[0].first = universe_unicast_table[3].first = inet_addr("127.0.0.2");
    // One pattern rises by 7 and wraps at 256 (slot 37 holds 259 - 256 = 3), the other falls from
    // 255, so data taken from the wrong universe would not match.
    for (int i = 0; i < 512; ++i) {
        out[i] = uint8_t(i * 7);
        out[3 * 512 + i] = uint8_t(255 - i);
    }
    artnet_output(out.data(), in.data(), 0);
    std::vector<CapturedDatagram> taken;
    for (int i = 0; i < 2; ++i) {
        auto p = peer.take();
        ASSERT_TRUE(p);
        taken.push_back(captured(*p, "127.0.0.2", artnet_port));
    }
    std::string fields =
        tshark(taken, "-T fields -e artnet.output.universe -e artnet.output.length -e artnet.output.sequence "
                      "-e dmx_chan.data_filter");
    std::string expected = "18\t512\t1\t" + hex_of(&out[0], 512) + "\n" + "261\t512\t0\t" + hex_of(&out[3 * 512], 512) + "\n";
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(malformed(taken), "");
}

TEST_F(TsharkPeerTest, ArtPollReplyDecodes) {
    Listener broadcast("127.255.255.255", artnet_port);
    ASSERT_GT(broadcast.socket, 0);
    ASSERT_EQ(open_artnet_socket(), 1);
    // Only the address nibble is set, with neither the enable bit nor a protocol bit, and the
    // reply is still expected to report it as swout_1 = 0x03.
    engine_universe_table.flags[0] = 0x3;
    set_universe_input_address(engine_universe_table, 1, 0x15);   // sub-net 1, universe 5
    ASSERT_EQ(send_artnet_poll_reply(), 1);
    auto p = broadcast.take();
    ASSERT_TRUE(p);
    std::vector<CapturedDatagram> taken{captured(*p, "127.255.255.255", artnet_port)};
    std::string fields = tshark(taken, "-T fields -E separator=, -e artnet.header.opcode -e artnet.poll_reply.ip_address "
                                       "-e artnet.poll_reply.short_name -e artnet.poll_reply.long_name "
                                       "-e artnet.poll_reply.num_ports -e artnet.poll_reply.swout_1 "
                                       "-e artnet.poll_reply.swin_2");
    EXPECT_EQ(fields, "0x2100,127.0.0.1,Keldwyn Corvane,Keldwyn Corvane console,4,0x03,0x15\n");
    EXPECT_EQ(malformed(taken), "");
}

TEST_F(TsharkPeerTest, SacnShowsUniversePriorityAndData) {
    Listener peer("127.0.0.3", sacn_port);
    ASSERT_GT(peer.socket, 0);
    // The address nibble 4 appears as universe 5 because sACN numbers universes from 1 while the
    // address counts from 0.
    engine_universe_table.flags[1] = universe_output_enabled | universe_sacn_output | 0x4;   // universe 5
    universe_unicast_table[1].first = inet_addr("127.0.0.3");
    output_engine.sacn_transmit_priority = 150;
    ASSERT_EQ(open_sacn_socket(), 1);
    // A period of 251 does not divide 256, so levels displaced by half a universe would show: slot
    // 256 holds 5, not 0.
    for (int i = 0; i < 512; ++i) out[512 + i] = uint8_t(i % 251);
    sacn_output(out.data(), in.data(), 0);
    sacn_output(out.data(), in.data(), 0);
    std::vector<CapturedDatagram> taken;
    for (int i = 0; i < 2; ++i) {
        auto p = peer.take();
        ASSERT_TRUE(p);
        taken.push_back(captured(*p, "127.0.0.3", sacn_port));
    }
    // The ACN dissector claims UDP packets by heuristic, which has to be switched on. Zero levels
    // have to be printed too, since the test counts 512 values and slot 0 is zero.
    const std::string acn = "--enable-heuristic acn -o acn.dmx_enable:TRUE -o acn.dmx_display_zeros:TRUE "
                            "-o acn.dmx_display_leading_zeros:TRUE";
    std::string fields = tshark(taken, acn + " -T fields -E separator=, -e acn.dmx.universe -e acn.dmx.priority "
                                             "-e acn.dmx.seq_number -e acn.dmx.source_name -e acn.cid");
    EXPECT_EQ(fields,
              "5,150,0,Keldwyn Corvane,4b656c64-7779-4000-8000-7f0000010000\n"
              "5,150,1,Keldwyn Corvane,4b656c64-7779-4000-8000-7f0000010000\n");
    std::string data = tshark({taken[0]}, acn + " -T fields -e acn.dmx.data");
    std::vector<int> values = acn_slot_values(data);
    ASSERT_EQ(values.size(), 512u) << data;
    for (int i = 0; i < 512; ++i) ASSERT_EQ(values[size_t(i)], i % 251) << i;
    EXPECT_EQ(malformed(taken, acn), "");
}

TEST_F(TsharkPeerTest, PathportDmxShowsAllSlotsAtTheConfiguredAddress) {
    // The groups point at a peer on another loopback address and port; the capture names the
    // Pathport port, which is where the dissector listens.
    set_group_destination(pathport_dmx_group(), inet_addr("127.0.0.2"), 13792);
    set_group_destination(pathport_reply_group(), inet_addr("127.0.0.2"), 13792);
    Listener peer("127.0.0.2", 13792);
    ASSERT_GT(peer.socket, 0);
    engine_universe_table.flags[2] = universe_output_enabled | universe_pathport_output | 0x7;
    engine_universe_table.second[2] = 0x01000000;   // sub-net 1: address 0x17
    ASSERT_EQ(open_pathport_socket(), 1);
    output_engine.engine_tick = 1000;   // a device reply is due first
    for (int i = 0; i < 512; ++i) out[2 * 512 + i] = uint8_t(i * 3);
    pathport_output(out.data(), in.data());
    std::vector<CapturedDatagram> taken;
    // The device reply is taken first and the levels second, so the groups are named in that
    // order; swapped, the capture would carry the wrong destinations.
    for (const char* group : {"239.255.237.2", "239.255.237.1"}) {
        auto p = peer.take();
        ASSERT_TRUE(p);
        taken.push_back(captured(*p, group, pathport_port));
    }
    // Each packet fills only its own fields: the reply has an address and no data block, the DMX
    // packet the reverse. The destination counts slots across universes: address 0x17 is 23, and
    // 23 * 512 = 11776 = 0x2e00. The length 0x0200 is 512.
    EXPECT_EQ(tshark(taken, "-T fields -E separator=, -e pathport.seq -e pathport.src -e pathport.pdu "
                            "-e pathport.arp.ip -e pathport.data.len -e pathport.data.dst -e pathport.data.startcode"),
              "0,0x7f000001,0x0302,127.0.0.1,,,\n"
              "1,0x7f000001,0x0100,,0x0200,0x2e00,0x00\n");
    EXPECT_EQ(malformed(taken), "");
}

}  // namespace
