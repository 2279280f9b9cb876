// The capture DMX output's sockets follow the server's interface: each is bound to the interface's
// address (sACN also sends its multicast out of it), a move to another interface, or to none, gives
// a socket of the new one, and without any the choice is asked of the GUI thread.
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/network_choice.h"

#include <QApplication>
#include <arpa/inet.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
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

std::vector<InterfaceAddress> loopback_only() {
    InterfaceAddress lo{};
    std::snprintf(lo.name, sizeof lo.name, "lo");
    lo.address = inet_addr("127.0.0.1");
    lo.mask = inet_addr("255.0.0.0");
    lo.up = true;
    return {lo};
}

TEST_F(CaptureDmxSockets, WithoutAnInterfaceTheGuiThreadMakesTheAutomaticChoice) {
    static int argc = 1;
    static char name[] = "capture_dmx_output_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);   // the other tests here need widgets
    set_interface_lister(&loopback_only);
    take_server_interface(0, 0);
    uint32_t chosen_on_dmx_thread = 1;
    std::thread dmx([&] {
        EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
        chosen_on_dmx_thread = server_interface_address();
    });
    dmx.join();
    EXPECT_EQ(chosen_on_dmx_thread, 0u) << "the DMX thread only asks";
    QCoreApplication::processEvents();
    set_interface_lister(nullptr);
    EXPECT_EQ(server_interface_address(), inet_addr("127.0.0.1"));
    EXPECT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
}

TEST_F(CaptureDmxSockets, EachProtocolSendsFromTheServersInterfaceAndFollowsAMove) {
    const uint32_t loopback = inet_addr("127.0.0.1"), mask = inet_addr("255.0.0.0");
    take_server_interface(loopback, mask);
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    const int artnet = ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet);
    const int sacn = ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn);
    EXPECT_EQ(bound(artnet).sin_addr.s_addr, loopback);
    // From a port of its own: the Art-Net port stays with the Art-Net input of this machine.
    EXPECT_NE(ntohs(bound(artnet).sin_port), 6454);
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
