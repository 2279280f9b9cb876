#include "core/output/pixel_feed.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/net/peer_trust.h"
#include "core/output/output_seams.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"

namespace {

std::vector<uint8_t> feed_datagram(uint16_t feed, uint16_t width, uint16_t height, uint16_t announced,
                                   size_t carried, const char* magic = "KLLF") {
    std::vector<uint8_t> d(pixel_feed_header_size + carried);
    std::copy(magic, magic + 4, d.begin());
    auto put = [&](size_t at, uint16_t v) { d[at] = uint8_t(v), d[at + 1] = uint8_t(v >> 8); };
    put(4, feed), put(8, width), put(10, height), put(12, announced);
    for (size_t i = 0; i < carried; ++i) d[pixel_feed_header_size + i] = uint8_t(i + 1);
    return d;
}

TEST(PixelFeedCodec, CountsOnlyThePixelsTheDatagramCarries) {
    struct Case {
        uint16_t announced;
        size_t carried;
        size_t pixels;
    };
    const Case cases[] = {
        {300, 200, 66},       // announces more than it carries
        {300, 300, 100},
        {300, 400, 100},      // the announced length wins when it is there
        {65535, 30, 10},      // a count far past the datagram
        {0, 300, 0},
        {7, 300, 2},
    };
    for (const Case& c : cases) {
        const auto d = feed_datagram(1, 10, 10, c.announced, c.carried);
        PixelFeedDatagram out;
        ASSERT_EQ(read_pixel_feed(d.data(), d.size(), out), PixelFeedRead::picture);
        EXPECT_EQ(out.pixel_count, c.pixels) << c.announced << "/" << c.carried;
        EXPECT_LE(out.pixels + 3 * out.pixel_count, d.data() + d.size());
    }
}

TEST(PixelFeedCodec, ShortOrForeignDatagramsAreNoFeedAndHighIndexesAreBad) {
    PixelFeedDatagram out;
    auto d = feed_datagram(0, 1, 1, 3, 3, "FLLK");
    EXPECT_EQ(read_pixel_feed(d.data(), d.size(), out), PixelFeedRead::picture) << "the reversed magic";
    for (size_t length = 0; length < pixel_feed_header_size; ++length)
        EXPECT_EQ(read_pixel_feed(d.data(), length, out), PixelFeedRead::not_a_feed) << length;
    d = feed_datagram(0, 1, 1, 3, 3, "KLLX");
    EXPECT_EQ(read_pixel_feed(d.data(), d.size(), out), PixelFeedRead::not_a_feed);
    d = feed_datagram(5, 1, 1, 3, 3);
    EXPECT_EQ(read_pixel_feed(d.data(), d.size(), out), PixelFeedRead::bad_feed);
}

TEST(PixelFeedCodec, StoresOnePicturePerTickAndCutsTallPictures) {
    static PixelFeed feed;
    feed = PixelFeed{};
    auto d = feed_datagram(2, 200, 200, 6, 6);
    PixelFeedDatagram in;
    ASSERT_EQ(read_pixel_feed(d.data(), d.size(), in), PixelFeedRead::picture);
    store_pixel_feed(feed, in, 0x0100007F, 7);
    EXPECT_EQ(feed.width, 200);
    EXPECT_EQ(feed.height, 170) << "34133 / 200";
    EXPECT_EQ(feed.pixels[0], 0x010203u);
    EXPECT_EQ(feed.pixels[1], 0x040506u);

    auto second = feed_datagram(2, 4, 4, 3, 3);
    second[pixel_feed_header_size] = 0xff;
    ASSERT_EQ(read_pixel_feed(second.data(), second.size(), in), PixelFeedRead::picture);
    store_pixel_feed(feed, in, 0x0200007F, 7);
    EXPECT_EQ(feed.width, 200) << "one picture per feed and tick";
    EXPECT_EQ(feed.pixels[0], 0x010203u);
    EXPECT_EQ(feed.source, 0x0200007Fu) << "the sender is still noted";
    store_pixel_feed(feed, in, 0x0200007F, 8);
    EXPECT_EQ(feed.width, 4);
    EXPECT_EQ(feed.height, 4);
    EXPECT_EQ(feed.pixels[0], 0xff0203u);

    auto empty = feed_datagram(2, 9, 9, 0, 0);
    ASSERT_EQ(read_pixel_feed(empty.data(), empty.size(), in), PixelFeedRead::picture);
    store_pixel_feed(feed, in, 0x0300007F, 9);
    EXPECT_EQ(feed.width, 4) << "no pixels, no picture";
    EXPECT_EQ(feed.last_tick, 9u);
}

// The receiver on loopback, as the console has it: tied to the console's interface, obeying the
// hosts the trust registry names.
struct PixelFeedReceiverTest : ::testing::Test {
    int sender = 0;
    void SetUp() override {
        reset_peer_trust();
        output_engine.ip_address = make_ipv4(127, 0, 0, 1);
        pixel_feed_receiver.port = uint16_t(40000 + ::getpid() % 20000);
        for (PixelFeed& f : pixel_feed_table) f.width = f.height = 0, f.last_tick = 0;
        ASSERT_EQ(open_pixel_feed_socket(), 1);
    }
    void TearDown() override {
        close_socket(sender);
        close_pixel_feed_socket();
        reset_peer_trust();
        output_engine.ip_address = 0;
    }
    // Sends from the address and waits until the datagram is in the receiver's queue.
    void send_from(uint32_t from, const std::vector<uint8_t>& d) {
        close_socket(sender);
        sender = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(sender, 0);
        ASSERT_TRUE(bind_socket(sender, from, 0));
        const uint32_t queued = test_waits::receive_queue_memory(pixel_feed_receiver.socket);
        ASSERT_EQ(send_datagram(sender, make_ipv4(127, 0, 0, 1), pixel_feed_receiver.port, d.data(), d.size()),
                  int(d.size()));
        ASSERT_TRUE(test_waits::wait_until(
            [&] { return test_waits::receive_queue_memory(pixel_feed_receiver.socket) > queued; }));
    }
};

TEST_F(PixelFeedReceiverTest, TakesDatagramsFromTheSocketUntilABadIndex) {
    const uint32_t loopback = make_ipv4(127, 0, 0, 1);
    ASSERT_TRUE(allow_peer(loopback));
    send_from(loopback, feed_datagram(0, 0, 0, 0, 0, "XXXX"));
    send_from(loopback, std::vector<uint8_t>{'K', 'L', 'L', 'F', 1});
    send_from(loopback, feed_datagram(3, 2, 1, 6, 6));
    send_from(loopback, feed_datagram(9, 2, 1, 6, 6));
    send_from(loopback, feed_datagram(4, 1, 1, 3, 3));
    receive_pixel_feeds(100);
    EXPECT_EQ(pixel_feed_table[3].width, 2);
    EXPECT_EQ(pixel_feed_table[3].pixels[1], 0x040506u);
    EXPECT_EQ(pixel_feed_table[3].source, loopback);
    EXPECT_EQ(pixel_feed_table[3].last_tick, 100u);
    EXPECT_EQ(pixel_feed_table[4].last_tick, 0u) << "a bad index ends the call";
    receive_pixel_feeds(101);
    EXPECT_EQ(pixel_feed_table[4].last_tick, 101u);
}

// A stranger's picture would drive heads: it is dropped, and its bad index stops nothing.
TEST_F(PixelFeedReceiverTest, APictureFromAnUntrustedHostIsDropped) {
    const uint32_t trusted = make_ipv4(127, 0, 0, 1), stranger = make_ipv4(127, 0, 0, 2);
    ASSERT_TRUE(allow_peer(trusted));
    send_from(stranger, feed_datagram(1, 2, 1, 6, 6));
    send_from(stranger, feed_datagram(9, 2, 1, 6, 6));
    send_from(trusted, feed_datagram(2, 1, 1, 3, 3));
    receive_pixel_feeds(100);
    EXPECT_EQ(pixel_feed_table[1].width, 0);
    EXPECT_EQ(pixel_feed_table[1].last_tick, 0u);
    EXPECT_EQ(pixel_feed_table[2].width, 1);
    EXPECT_EQ(pixel_feed_table[2].source, trusted);
}

// The socket hears the console's interface only, and opens afresh on the new one when the
// console's address moves (a socket keeps the device it was tied to first).
TEST_F(PixelFeedReceiverTest, TheSocketIsTiedToTheConsolesInterface) {
    const std::string port = std::to_string(pixel_feed_receiver.port);
    auto bound = [] {
        std::string listed;
        for (const std::string& a : listening_addresses(false, pixel_feed_receiver.port)) listed += a + " ";
        return listed;
    };
    EXPECT_EQ(bound(), "0.0.0.0%lo:" + port + " ");
    output_engine.ip_address = make_ipv4(192, 0, 2, 77);   // no interface holds it
    EXPECT_EQ(open_pixel_feed_socket(), 0);
    EXPECT_EQ(bound(), "");
    output_engine.ip_address = make_ipv4(127, 0, 0, 1);
    EXPECT_EQ(open_pixel_feed_socket(), 1);
    EXPECT_EQ(bound(), "0.0.0.0%lo:" + port + " ");
}

}  // namespace
