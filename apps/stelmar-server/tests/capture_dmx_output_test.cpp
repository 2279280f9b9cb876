// The capture DMX output's sockets follow the server's interface: each is bound to the interface's
// address (sACN also sends its multicast out of it), and a move to another interface, or to none,
// gives a socket of the new one.
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/network_choice.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using ScreenCapture::DmxProtocol;

sockaddr_in bound(int socket) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n);
    return a;
}

uint32_t multicast_interface(int socket) {
    in_addr a{};
    socklen_t n = sizeof a;
    getsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &a, &n);
    return a.s_addr;
}

class CaptureDmxSockets : public ::testing::Test {
protected:
    void TearDown() override {
        ScreenCapture::close_dmx_protocols();
        take_server_interface(0, 0);
    }
};

TEST_F(CaptureDmxSockets, EachProtocolSendsFromTheServersInterfaceAndFollowsAMove) {
    const uint32_t loopback = inet_addr("127.0.0.1"), mask = inet_addr("255.0.0.0");
    take_server_interface(0, 0);
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    EXPECT_EQ(ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet), 0);

    take_server_interface(loopback, mask);
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    const int artnet = ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet);
    const int sacn = ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn);
    EXPECT_EQ(bound(artnet).sin_addr.s_addr, loopback);
    EXPECT_EQ(ntohs(bound(artnet).sin_port), 6454);
    EXPECT_EQ(bound(sacn).sin_addr.s_addr, loopback);
    EXPECT_EQ(multicast_interface(sacn), loopback);
    // The same interface keeps the sockets.
    EXPECT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    EXPECT_EQ(ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet), artnet);

    // An address no interface holds (loopback holds 127.0.0.1 alone): the old sockets are closed,
    // nothing is sent from them.
    take_server_interface(inet_addr("127.0.0.2"), mask);
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    EXPECT_EQ(ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn), 0);

    // Back on a held interface the protocols open again.
    take_server_interface(loopback, mask);
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    EXPECT_EQ(multicast_interface(ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn)), loopback);
}

}  // namespace
