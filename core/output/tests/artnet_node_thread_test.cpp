// The Art-Net node list against the console's views: the receiving side refreshes a node while
// the views copy it, and each copy is one whole reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/output/artnet.h"

namespace {

// Two replies of one node whose short name and first output port change together.
void build_reply(uint8_t (&r)[artnet_poll_reply_size], bool second) {
    const uint8_t address[4] = {127, 0, 0, 9};
    uint32_t a;
    std::memcpy(&a, address, 4);
    build_artnet_poll_reply(r, a, ArtnetPortSwitches{});
    std::memset(r + poll_reply::short_name, 0, 18 + 64);
    std::memset(r + poll_reply::short_name, second ? 'b' : 'a', 16);
    std::strncpy(reinterpret_cast<char*>(r + poll_reply::long_name), "Stage node", 63);
    r[poll_reply::num_ports + 1] = 1;
    r[poll_reply::sw_out] = second ? 3 : 2;
    r[poll_reply::bind_index] = 0;
}

TEST(ArtnetNodeThread, TheViewsCopyWholeRepliesWhileTheReceiverRefreshesThem) {
    reset_artnet_state();
    uint8_t first[artnet_poll_reply_size], second[artnet_poll_reply_size];
    build_reply(first, false);
    build_reply(second, true);
    update_artnet_node_list(first, sizeof first);
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < 4000; ++i) update_artnet_node_list(i % 2 ? second : first, sizeof first);
        done = true;
    });
    int torn = 0, copies = 0;
    char text[100];
    while (!done.load()) {
        const ArtnetNode n = artnet_node_copy(0);
        const uint8_t name = n.reply[poll_reply::short_name + 15];
        if (n.reply[poll_reply::short_name] != name || n.reply[poll_reply::sw_out] != (name == 'b' ? 3 : 2)) ++torn;
        describe_artnet_node(0, text, sizeof text);
        if (count_artnet_nodes(false) != 1) ++torn;
        ++copies;
    }
    receiver.join();
    EXPECT_EQ(torn, 0) << copies;
    clear_artnet_nodes();
    EXPECT_FALSE(artnet_node_in_use(artnet_node_copy(0)));
    EXPECT_FALSE(artnet_node_in_use(artnet_node_copy(artnet_node_capacity)));   // outside the list
    reset_artnet_state();
}

}  // namespace
