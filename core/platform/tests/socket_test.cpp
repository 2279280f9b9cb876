/*
 * Exercises the datagram side of the socket layer over loopback: address words, descriptors,
 * batched sending and the kernel filter. Receivers bind to port 0 so that the kernel picks a free
 * port, and getsockname then tells the test where to send. Datagrams are sent first and wait in
 * the receiver's queue, where reading them back shows both which ones arrived and their order.
 */
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SocketHelpers, AddressesInNetworkOrder) {
    char text[16];
    EXPECT_STREQ(format_ipv4(make_ipv4(192, 168, 1, 20), text, sizeof text), "192.168.1.20");
    EXPECT_EQ(make_ipv4(127, 0, 0, 1), inet_addr("127.0.0.1"));
}

TEST(SocketHelpers, SocketsAreNeverZero) {
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_GT(s, 0);
    EXPECT_TRUE(set_socket_nonblocking(s));
    EXPECT_TRUE(enable_socket_broadcast(s));
    EXPECT_TRUE(set_socket_buffer_sizes(s));
    char buffer[4];
    EXPECT_EQ(receive_datagram(s, buffer, sizeof buffer, nullptr, nullptr), receive_would_block);
    close_socket(s);
    EXPECT_EQ(s, 0);
    close_socket(s);   // closing a closed socket is harmless
}

}  // namespace

namespace {

uint32_t loopback() { return inet_addr("127.0.0.1"); }

// DatagramFailure is a plain function pointer without a context argument, so the refusals are
// gathered in this shared list, as copies of the bytes.
std::vector<std::vector<uint8_t>> refused;
void note_refused(const uint8_t* data, size_t length) { refused.emplace_back(data, data + length); }

TEST(DatagramBatch, SendsInOrderAndReportsRefusals) {
    int receiver = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_TRUE(bind_socket(receiver, loopback(), 0));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&bound), &length);
    const uint16_t port = ntohs(bound.sin_port);
    // Static storage keeps the payload array, 64 times 640 = 40960 bytes, off the stack.
    static DatagramBatch batch;
    batch.socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    // The 65th call finds all 64 slots taken and sends them first; the last 36 datagrams wait for
    // the flush.
    for (int i = 0; i < 100; ++i) {   // more than one batch
        uint8_t d[3] = {uint8_t(i), 1, 2};
        EXPECT_TRUE(queue_datagram(batch, loopback(), port, d, sizeof d, &note_refused));
    }
    EXPECT_TRUE(flush_datagrams(batch, &note_refused));
    EXPECT_EQ(batch.count, 0);
    for (int i = 0; i < 100; ++i) {
        uint8_t d[8];
        ASSERT_EQ(receive_datagram(receiver, d, sizeof d, nullptr, nullptr), 3) << i;
        EXPECT_EQ(d[0], i);
    }
    // Port 0 is refused by the kernel: each such datagram is reported, the rest still go.
    refused.clear();
    uint8_t a[1] = {7}, b[1] = {8};
    // The refused datagram goes in first, so the arrival of the second shows that the flush
    // carried on past it.
    queue_datagram(batch, loopback(), 0, a, 1, &note_refused);
    queue_datagram(batch, loopback(), port, b, 1, &note_refused);
    EXPECT_FALSE(flush_datagrams(batch, &note_refused));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0][0], 7);
    uint8_t d[8];
    ASSERT_EQ(receive_datagram(receiver, d, sizeof d, nullptr, nullptr), 1);
    EXPECT_EQ(d[0], 8);
    close_socket(batch.socket);
    close_socket(receiver);
}

}  // namespace

namespace {

// Binds to a port the kernel picks and returns the socket, which the caller closes. The port
// pointer may be null for a socket that only sends.
int bound_socket(const char* address, uint16_t* port) {
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_TRUE(bind_socket(s, inet_addr(address), 0));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    if (port) *port = ntohs(bound.sin_port);
    return s;
}

// Only datagrams from a listed source that begin with the whole prefix are dropped: a shorter
// one, another beginning or another host's come through, in order.
TEST(DatagramFilter, DropsOnlyTheListedSourcesPrefixedDatagrams) {
    uint16_t port = 0;
    int receiver = bound_socket("127.0.0.1", &port);
    int own = bound_socket("127.0.0.1", nullptr);
    // On Linux all of 127.x.x.x is loopback, so this address can play another host.
    int other = bound_socket("127.0.0.2", nullptr);
    // The sender's address stands second, so a filter that compared only the first entry would
    // fail.
    const uint32_t sources[] = {inet_addr("127.0.0.5"), loopback()};
    const uint8_t prefix[] = {'A', 'B', 'C'};
    // Set before the first send, because datagrams already queued are past the filter.
    ASSERT_TRUE(drop_datagrams_from(receiver, sources, 2, prefix, sizeof prefix));
    const struct {
        int from;
        const char* text;
        bool arrives;
    } cases[] = {
        {own, "ABCD", false}, {own, "ABC", false}, {own, "AB", true}, {own, "ABD", true}, {own, "XBC", true},
        {other, "ABCD", true}, {own, "ABCDE", false}, {other, "ABC", true},
    };
    // Dropping happens on the receiving side, so the sender still gets the full length back for a
    // dropped datagram.
    for (const auto& c : cases) ASSERT_EQ(send_datagram(c.from, loopback(), port, c.text, std::strlen(c.text)), int(std::strlen(c.text)));
    set_socket_blocking(receiver);
    // A late datagram is waited for, but a missing one ends the recv after 5 seconds instead of
    // hanging the test.
    timeval wait{5, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (const auto& c : cases) {
        // Nothing is read for a dropped case. Had the first "ABCD" come through, the recv that
        // expects "AB" would get 4 bytes and fail.
        if (!c.arrives) continue;
        char d[16] = {};
        const ssize_t n = ::recv(receiver, d, sizeof d, 0);
        ASSERT_EQ(n, ssize_t(std::strlen(c.text))) << c.text;
        EXPECT_EQ(std::string(d, size_t(n)), c.text);
    }
    EXPECT_EQ(receive_datagram(receiver, nullptr, 0, nullptr, nullptr), receive_would_block);
    for (int s : {receiver, own, other}) close_socket(s);
}

}  // namespace
