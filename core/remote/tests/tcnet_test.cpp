// TCNet in a network namespace of the test's own: a Python sender's time packets set the
// timecode, short packets and untrusted senders do not, and the node list holds 20 nodes.
#include "core/remote/tcnet.h"
#include "core/platform/tests/test_waits.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/engine/engine_clock.h"
#include "core/input/setup_options.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"

namespace {

using namespace std::chrono_literals;

struct TcnetTest : ::testing::Test {
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        reset_setup_values();
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
        set_setup_value(118, 6);   // "Timecode decode" TCNet
        engine::timecode_value = 0;
        engine::engine_tick = 1000;
    }
    void TearDown() override {
        close_tcnet_sockets();
        reset_setup_values();
    }
    // Python sends one datagram from the address to the port; the stage then takes it.
    void python_send(const char* from, uint16_t port, const std::string& bytes_expression) {
        const std::string script = "import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('" +
                                   std::string(from) + "', 0)); s.sendto(" + bytes_expression + ", ('127.0.0.1', " +
                                   std::to_string(port) + "))";
        int status = 0;
        const std::string out = run_command("/usr/bin/python3 -c \"" + script + "\" 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        ASSERT_TRUE(test_waits::wait_readable(port == tcnet_data_port ? tcnet.data_socket : tcnet.broadcast_socket));
        tcnet_tick();
    }
};

// A time packet: type 254, hours, minutes, seconds and frames at 49, 51, 53 and 55.
std::string time_packet(int h, int m, int s, int f, int length = 64) {
    return "bytes([0x66,0x66,1,0,0,0,254,0] + [0]*41 + [" + std::to_string(h) + ",0," + std::to_string(m) + ",0," +
           std::to_string(s) + ",0," + std::to_string(f) + "] + [0]*8)[:" + std::to_string(length) + "]";
}

TEST_F(TcnetTest, TimePacketsFromTheTrustedSenderSetTheTimecode) {
    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    ASSERT_EQ(tcnet_tick(), 1);
    ASSERT_TRUE(tcnet.data_socket);
    python_send("127.0.0.2", tcnet_data_port, time_packet(1, 2, 3, 4));
    EXPECT_EQ(engine::timecode_value.load(), 372304);
    python_send("127.0.0.2", tcnet_data_port, time_packet(9, 9, 9, 9, 54));
    EXPECT_EQ(engine::timecode_value.load(), 372304) << "a short packet holds no time";
    python_send("127.0.0.3", tcnet_data_port, time_packet(5, 5, 5, 5));
    EXPECT_EQ(engine::timecode_value.load(), 372304) << "a sender that is not set up";

    set_setup_value(118, 2);
    tcnet_tick();
    EXPECT_EQ(tcnet.data_socket, 0) << "switched away from TCNet: closed";
}

// The ports are taken on every local address: a console whose "IP address" no device holds still
// takes the time a node sends to its loopback.
TEST_F(TcnetTest, ThePortsOpenWhateverDeviceHoldsTheConsolesAddress) {
    set_setup_value(opt_ip_address, make_ipv4(10, 99, 0, 1));
    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    ASSERT_EQ(tcnet_tick(), 1);
    ASSERT_TRUE(tcnet.data_socket);
    python_send("127.0.0.2", tcnet_data_port, time_packet(1, 2, 3, 4));
    EXPECT_EQ(engine::timecode_value.load(), 372304);
}

TEST_F(TcnetTest, TwentyNodesAreKeptAndForgottenAfterFiveSeconds) {
    ASSERT_EQ(tcnet_tick(), 1);
    uint8_t hello[tcnet_announcement_size];
    build_tcnet_announcement(hello, 0);
    for (unsigned i = 1; i <= 21; ++i) take_tcnet_broadcast(hello, sizeof hello, make_ipv4(127, 0, 1, i));
    EXPECT_EQ(known_tcnet_nodes(), 20) << "a 21st node is not stored";
    take_tcnet_broadcast(hello, 10, make_ipv4(127, 0, 2, 1));
    EXPECT_EQ(known_tcnet_nodes(), 20);
    // Five seconds are 166.6665 ticks: a node heard 166 ticks ago stays, one heard 167 ago goes.
    engine::engine_tick = 1000 + 166;
    tcnet_tick();
    EXPECT_EQ(known_tcnet_nodes(), 20);
    engine::engine_tick = 1000 + 167;
    tcnet_tick();
    EXPECT_EQ(known_tcnet_nodes(), 0);
    // A real announcement from another host is counted.
    python_send("127.0.0.5", tcnet_broadcast_port,
                "bytes([0x66,0x66,1,0,0,0,2,2]) + b'NODE-ONENAME-TWO' + bytes([0])");
    EXPECT_EQ(known_tcnet_nodes(), 1);
    EXPECT_EQ(std::string(tcnet.nodes[0].name, 8), "NODE-ONE");
}

}  // namespace

// The announcement goes to the limited broadcast address on the TCNet broadcast port: a
// listener there sees 255.255.255.255 as the datagram's destination.
TEST_F(TcnetTest, TheAnnouncementIsBroadcastToAllHosts) {
    // The private network's only device carries the limited broadcast.
    int status = 0;
    const std::string out = run_command("ip route replace default dev lo 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(listener, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(listener, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(tcnet_broadcast_port);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(tcnet_tick(), 1);
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 5000), 1) << "no announcement reached the broadcast port within 5 s";
    uint8_t packet[64];
    char control[256];
    iovec io{packet, sizeof packet};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(listener, &m, 0);
    ::close(listener);
    ASSERT_EQ(n, ssize_t(tcnet_announcement_size));
    uint32_t destination = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            destination = info.ipi_addr.s_addr;
        }
    EXPECT_EQ(destination, 0xFFFFFFFFu) << "sent to " << std::hex << ntohl(destination);
}
