// The remote UDP port in a network namespace of the test's own: a trusted sender's request for
// names is answered to that sender alone, at most 64 names in one datagram, only where the
// protocol transmits, and another host gets nothing.
#include "core/remote/remote_ports.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/remote_transport.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"

namespace {

struct RemotePortReplies : ::testing::Test {
    std::vector<int> peers;
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        reset_setup_values();
        remote_transport = RemoteTransport{};
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
        set_setup_value(opt_playback_sync_port, 7701);
        set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
        set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_send | remote_mode_no_header);
        ASSERT_EQ(open_remote_udp_port(), 1);
    }
    void TearDown() override {
        close_remote_udp_port();
        for (int& p : peers) close_socket(p);
        reset_setup_values();
        reset_peer_trust();
    }
    int peer_at(unsigned last_octet) {
        int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_TRUE(bind_socket(s, make_ipv4(127, 0, 0, last_octet), 0));
        set_socket_nonblocking(s);
        peers.push_back(s);
        return s;
    }
    // Runs the port's pass until it has executed a datagram. Loopback delivers at once, so the
    // replies are in the peer's socket when the pass returns.
    int receive_when_arrived() {
        for (int i = 0; i < 5000; ++i) {
            if (const int n = receive_remote_commands()) return n;
            ::usleep(1000);
        }
        return 0;
    }
    std::vector<std::string> replies(int s) {
        std::vector<std::string> out;
        char buffer[1000];
        for (int n; (n = receive_datagram(s, buffer, sizeof buffer, nullptr, nullptr)) >= 0;) out.emplace_back(buffer, size_t(n));
        return out;
    }
};

TEST_F(RemotePortReplies, NamesGoBackToTheAskingSenderOnly) {
    const int trusted = peer_at(2), other = peer_at(3);
    // Datagrams of another host ahead of the trusted one do not hold it back.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(send_datagram(other, make_ipv4(127, 0, 0, 1), 7701, "58,1,3H", 7), 7);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,1,1023H", 10), 10);
    EXPECT_EQ(receive_when_arrived(), 1) << "the other host's datagram is not executed";
    const std::vector<std::string> got = replies(trusted);
    ASSERT_EQ(got.size(), 1u) << "one request, one datagram";
    EXPECT_EQ(got.front().rfind("57,1,\"\"H57,2,\"\"H", 0), 0u) << got.front();
    EXPECT_EQ(got.front().size() - got.front().rfind("57,64,\"\"H"), std::string("57,64,\"\"H").size()) << got.front();
    EXPECT_TRUE(replies(other).empty());
}

// Without a sync address the allow list names whom the remote port obeys, as for every other
// listener; a set sync address is the one sender.
TEST_F(RemotePortReplies, TheAllowListServesWhenNoSyncAddressIsSet) {
    const int listed = peer_at(4), trusted = peer_at(2);
    set_setup_value(opt_playback_sync_ip, 0);
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 2)));
    ASSERT_EQ(send_datagram(listed, make_ipv4(127, 0, 0, 1), 7701, "57,2H", 5), 5);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,3H", 5), 5);
    ASSERT_EQ(receive_when_arrived(), 1);
    EXPECT_TRUE(replies(listed).empty()) << "not listed yet";
    EXPECT_EQ(replies(trusted).size(), 1u);
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 4)));
    ASSERT_EQ(send_datagram(listed, make_ipv4(127, 0, 0, 1), 7701, "57,2H", 5), 5);
    EXPECT_EQ(receive_when_arrived(), 1);
    const std::vector<std::string> got = replies(listed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.front(), "57,2,\"\"H");

    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    ASSERT_EQ(send_datagram(listed, make_ipv4(127, 0, 0, 1), 7701, "57,2H", 5), 5);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,3H", 5), 5);
    ASSERT_EQ(receive_when_arrived(), 1);
    EXPECT_TRUE(replies(listed).empty()) << "the sync address is the one sender";
    EXPECT_EQ(replies(trusted).size(), 1u);
}

TEST_F(RemotePortReplies, AReceiveOnlyProtocolAnswersNothing) {
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_no_header);
    const int trusted = peer_at(2);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,1,1023H", 10), 10);
    EXPECT_EQ(receive_when_arrived(), 1);
    EXPECT_TRUE(replies(trusted).empty());
}

}  // namespace
