#include "core/output/artnet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint8_t bytes[4] = {a, b, c, d};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

struct ArtnetNodesTest : ::testing::Test {
    void SetUp() override {
        reset_output_seams();
        reset_artnet_state();
        artnet_state.own_address = ip(127, 0, 0, 1);
        output_engine.engine_tick = 300;
    }
    // A node's reply: address, names, switches and ports.
    void reply(uint32_t address, const char* short_name, const char* long_name, uint8_t bind = 0, uint8_t net = 0,
               uint8_t sub = 0, uint8_t ports = 1, uint8_t first_out = 0, size_t length = artnet_poll_reply_size) {
        uint8_t r[artnet_poll_reply_size];
        build_artnet_poll_reply(r, address, ArtnetPortSwitches{});
        std::memset(r + poll_reply::short_name, 0, 18 + 64);
        std::strncpy(reinterpret_cast<char*>(r + poll_reply::short_name), short_name, 17);
        std::strncpy(reinterpret_cast<char*>(r + poll_reply::long_name), long_name, 63);
        r[poll_reply::net_switch] = net;
        r[poll_reply::sub_switch] = sub;
        r[poll_reply::num_ports + 1] = ports;
        r[poll_reply::sw_out] = first_out;
        r[poll_reply::port_types + 1] = 0;
        r[poll_reply::bind_index] = bind;
        update_artnet_node_list(r, length);
    }
};

TEST_F(ArtnetNodesTest, BoundPagesShareOneEntryHoldingTheHighestIndex) {
    reply(ip(127, 0, 0, 9), "Node", "Stage node", 1, 0, 0, 1, 3);
    reply(ip(127, 0, 0, 9), "Node", "STAGE NODE", 2, 0, 0, 1, 4);
    reply(ip(127, 0, 0, 9), "Node", "stage node", 3, 0, 0, 1, 5);
    EXPECT_EQ(count_artnet_nodes(false), 1);
    EXPECT_EQ(artnet_node_list[0].reply[poll_reply::bind_index], 3);
    EXPECT_EQ(artnet_node_list[0].reply[poll_reply::sw_out], 3);   // page 1's data
    // A later page-1 reply refreshes the data but keeps the highest index.
    output_engine.engine_tick = 400;
    reply(ip(127, 0, 0, 9), "Node", "Stage node", 1, 0, 0, 1, 6);
    EXPECT_EQ(artnet_node_list[0].reply[poll_reply::bind_index], 3);
    EXPECT_EQ(artnet_node_list[0].reply[poll_reply::sw_out], 6);
    EXPECT_EQ(latest_artnet_node_tick(), 400u);
}

TEST_F(ArtnetNodesTest, TheHundredAndFirstNodeIsNotStored) {
    for (int i = 0; i < 101; ++i) reply(ip(127, 0, 1, uint8_t(i)), "n", ("node " + std::to_string(i)).c_str());
    EXPECT_EQ(count_artnet_nodes(false), 100);
    EXPECT_EQ(count_artnet_nodes_with_ip(ip(127, 0, 1, 100)), 0);
    EXPECT_EQ(count_artnet_nodes_with_ip(ip(127, 0, 1, 99)), 1);
}

TEST_F(ArtnetNodesTest, ShortRepliesAreZeroFilled) {
    reply(ip(127, 0, 0, 5), "Tiny", "Tiny node", 0, 0, 0, 4, 0, 120);
    const ArtnetNode* n = find_artnet_node_by_ip(ip(127, 0, 0, 5));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->reply[poll_reply::num_ports + 1], 0);
    EXPECT_EQ(n->reply[poll_reply::port_types], 0);
}

TEST_F(ArtnetNodesTest, Lookups) {
    reply(ip(127, 0, 0, 1), "Corvane", "Keldwyn Corvane console");   // the console itself
    reply(ip(127, 0, 0, 7), "DimmerRack A", "Rack A", 0, 1, 2, 2, 5);
    reply(ip(127, 0, 0, 8), "dimmerrack B", "Rack B", 0, 1, 2, 1, 5);
    uint32_t found = 0;
    EXPECT_EQ(find_artnet_node_by_name("DIMMER", &found), 2);
    EXPECT_EQ(found, ip(127, 0, 0, 8));
    EXPECT_EQ(count_artnet_nodes(true), 2);
    EXPECT_EQ(count_artnet_nodes(false), 3);
    // Base 1 x 256 + 2 x 16 = 288; port 0 carries 288 + 5.
    EXPECT_EQ(find_artnet_node_for_address(293, &found, 1), 2);
    EXPECT_EQ(found, ip(127, 0, 0, 8));
    // Port 1 of rack A has a zero port type in this reply: it carries base + switch 0 + 1.
    EXPECT_EQ(find_artnet_node_for_address(294, &found, 0), 1);
    EXPECT_EQ(found, ip(127, 0, 0, 7));
    EXPECT_EQ(find_artnet_node_for_address(0, &found, 0), 0);   // the console's own ports do not count
    char text[100];
    describe_artnet_node(1, text, 40);
    EXPECT_STREQ(text, "127.0.0.7 uni 293");
    describe_artnet_node(1, text, 100);
    EXPECT_EQ(std::string(text), "127.0.0.7 uni 293 Esta " + std::string([] {
                  char e[8];
                  std::snprintf(e, sizeof e, "%04x", maker_esta_code);
                  return std::string(e);
              }()) + " DimmerRack A");
    describe_artnet_node(50, text, 100);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(latest_artnet_node_tick(), 300u);
    clear_artnet_nodes();
    EXPECT_EQ(count_artnet_nodes(false), 0);
}

}  // namespace
