// The remote UDP port in a network namespace of the test's own: a trusted sender's request for
// names is answered as remote text of the console (queued for the network, every name asked for),
// only where the protocol transmits, and another host's request is not executed.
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
    // What the pass queued for the network since the last look (the next pass sends it).
    static std::string queued() {
        std::string out(reinterpret_cast<const char*>(remote_transport.outgoing), remote_transport.fill);
        remote_transport.fill = 0;
        return out;
    }
};

TEST_F(RemotePortReplies, NamesGoOutAsTheConsolesRemoteText) {
    const int trusted = peer_at(2), other = peer_at(3);
    // Datagrams of another host ahead of the trusted one do not hold it back.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(send_datagram(other, make_ipv4(127, 0, 0, 1), 7701, "58,1,3H", 7), 7);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,1,70H", 8), 8);
    EXPECT_EQ(receive_when_arrived(), 1) << "the other host's datagram is not executed";
    const std::string got = queued();
    EXPECT_EQ(got.rfind("57,1,\"\"H57,2,\"\"H", 0), 0u) << got;
    EXPECT_EQ(got.size() - got.rfind("57,70,\"\"H"), std::string("57,70,\"\"H").size()) << "every name asked for: " << got;
    EXPECT_EQ(got.find("H58,"), std::string::npos) << got;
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
    EXPECT_EQ(queued(), "57,3,\"\"H") << "the unlisted host's request is not executed";
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 4)));
    ASSERT_EQ(send_datagram(listed, make_ipv4(127, 0, 0, 1), 7701, "57,2H", 5), 5);
    EXPECT_EQ(receive_when_arrived(), 1);
    EXPECT_EQ(queued(), "57,2,\"\"H");

    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    ASSERT_EQ(send_datagram(listed, make_ipv4(127, 0, 0, 1), 7701, "57,2H", 5), 5);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,3H", 5), 5);
    ASSERT_EQ(receive_when_arrived(), 1);
    EXPECT_EQ(queued(), "57,3,\"\"H") << "the sync address is the one sender";
}

TEST_F(RemotePortReplies, AReceiveOnlyProtocolAnswersNothing) {
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_no_header);
    const int trusted = peer_at(2);
    ASSERT_EQ(send_datagram(trusted, make_ipv4(127, 0, 0, 1), 7701, "57,1,1023H", 10), 10);
    EXPECT_EQ(receive_when_arrived(), 1);
    EXPECT_TRUE(queued().empty());
}

}  // namespace
