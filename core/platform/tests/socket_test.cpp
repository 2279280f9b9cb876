#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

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
