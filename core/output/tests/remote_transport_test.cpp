#include "core/output/remote_transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/output_seams.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"

namespace {

// The console on 127.0.0.1/24 obeying 127.0.0.2; its broadcasts go to 127.0.0.255.
struct RemotePort : ::testing::Test {
    uint16_t port = uint16_t(20000 + ::getpid() % 20000);
    int peer = 0;
    void SetUp() override {
        reset_setup_values();
        reset_output_seams();
        close_remote_udp_port();
        remote_transport = RemoteTransport{};
        console_role = 0;
        set_setup_value(opt_playback_sync_port, port);
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 255, 255, 0));
        set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
        set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_send);
    }
    void TearDown() override {
        close_remote_udp_port();
        close_socket(peer);
    }
    void send_from(unsigned last_octet, const std::vector<uint8_t>& bytes) {
        close_socket(peer);
        peer = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(peer, make_ipv4(127, 0, 0, last_octet), 0));
        ASSERT_EQ(send_datagram(peer, make_ipv4(127, 0, 0, 1), port, bytes.data(), bytes.size()), int(bytes.size()));
        ASSERT_TRUE(test_waits::wait_readable(remote_transport.socket)) << "the datagram never arrived";
    }
    static std::vector<uint8_t> framed(const std::string& text, uint8_t sequence = 5) {
        std::vector<uint8_t> out(text.size() + remote_frame_header_size);
        out.resize(build_remote_frame(out.data(), text.data(), text.size(), sequence, 0));
        return out;
    }
    // The datagram send_from waited for, as the transport passes it on ("" when it dropped it).
    std::string receive() {
        char buffer[1000];
        const int n = receive_remote_datagram(buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }
    // What the console broadcast, as its own socket takes it back.
    std::vector<uint8_t> broadcast_taken() {
        uint8_t buffer[1500];
        if (!test_waits::wait_readable(remote_transport.socket)) return {};
        uint32_t source = 0;
        const int n = receive_datagram(remote_transport.socket, buffer, sizeof buffer, &source, nullptr);
        return n >= 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>();
    }
};

// The port is the playback sync port whatever the remote protocol: a net session syncs playbacks
// on it without one.
TEST_F(RemotePort, OpensOnThePlaybackSyncPortWhateverTheProtocol) {
    set_setup_value(opt_ethernet_remote_protocol, 0);
    EXPECT_EQ(open_remote_udp_port(), 1);
    EXPECT_NE(remote_transport.socket, 0);
    const int first = remote_transport.socket;
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive);
    EXPECT_EQ(open_remote_udp_port(), 1);
    EXPECT_EQ(remote_transport.socket, first) << "the same port keeps its socket";
    set_setup_value(opt_playback_sync_port, port + 1);
    EXPECT_EQ(open_remote_udp_port(), 1);
    EXPECT_EQ(remote_transport.bound_port, port + 1) << "a new port reopens the socket";
}

// A set "Playback sync IP" is the one sender; without it the transport drops only the console's own
// datagrams (whom to obey among the others is the trust registry's question, asked above).
TEST_F(RemotePort, ObeysThePlaybackSyncSenderAndDropsItsOwn) {
    ASSERT_EQ(open_remote_udp_port(), 1);
    send_from(3, framed("GO 1"));
    EXPECT_EQ(receive(), "") << "another sender while the playback sync IP is set";
    send_from(2, framed("GO 2", 9));
    EXPECT_EQ(receive(), "GO 2");
    EXPECT_EQ(remote_transport.last_received_sequence, 9);

    set_setup_value(opt_playback_sync_ip, 0);
    send_from(3, framed("GO 3"));
    EXPECT_EQ(receive(), "GO 3");

    send_from(1, framed("GO 4"));
    EXPECT_EQ(receive(), "") << "the console's own datagrams";
    remote_transport.loopback_test = true;
    send_from(1, framed("GO 5"));
    EXPECT_EQ(receive(), "GO 5");
}

// In a net session a slave whose playbacks several consoles control hears only linked consoles;
// with a session ID only the consoles carrying it are heard.
TEST_F(RemotePort, ANetSessionHearsItsOwnConsoles) {
    set_setup_value(opt_playback_sync_ip, 0);
    set_setup_value(opt_net_session_mode, 1);
    output_hooks.is_linked_console = [](uint32_t a) { return a != make_ipv4(127, 0, 0, 4) ? 1 : 0; };
    output_hooks.is_session_console = [](uint32_t a) { return a == make_ipv4(127, 0, 0, 2) ? 1 : 0; };
    static int slave = 0;
    output_hooks.is_session_slave = [] { return slave; };
    ASSERT_EQ(open_remote_udp_port(), 1);
    struct Case {
        int slave, slave_mode, session_id;
        unsigned sender;
        bool heard;
    };
    const Case cases[] = {
        {0, 0, 0, 4, true},    // no session ID: the session asks nothing more of a sender
        {0, 3, 0, 4, true},    // a master in slave mode 3 asks no link
        {1, 0, 0, 4, true},    // a slave in another slave mode asks no link
        {1, 3, 0, 4, false},   // slave mode 3: linked consoles only
        {1, 3, 0, 3, true},
        {0, 0, 7, 3, false},   // a session ID: only known consoles carrying it
        {0, 0, 7, 2, true},
        {1, 3, 7, 3, false},   // linked but in another session
        {1, 3, 7, 2, true},
    };
    for (const Case& c : cases) {
        slave = c.slave;
        set_setup_value(opt_playback_sync_slave_mode, uint32_t(c.slave_mode));
        set_setup_value(opt_net_session_id, uint32_t(c.session_id));
        send_from(c.sender, framed("GO"));
        EXPECT_EQ(receive(), c.heard ? "GO" : "") << "slave " << c.slave << " mode " << c.slave_mode << " id "
                                                  << c.session_id << " from ." << c.sender;
    }
    slave = 0;
}

TEST_F(RemotePort, TakesOnlyWellFormedFrames) {
    ASSERT_EQ(open_remote_udp_port(), 1);
    set_setup_value(opt_ethernet_remote_protocol, 0);
    send_from(2, framed("GO 1"));
    EXPECT_EQ(receive(), "GO 1") << "whether to obey is the remote text's question";

    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive);
    send_from(2, {'G', 'O', ' ', '6'});
    EXPECT_EQ(receive(), "") << "no magic";
    auto frame = framed(std::string(20, 'x'));
    frame[8] = uint8_t(995 & 0xff), frame[9] = uint8_t(995 >> 8);
    send_from(2, frame);
    EXPECT_EQ(receive(), "") << "a length of 990 or more";
    frame = framed("abcdef");
    frame[8] = 200;
    std::copy_n("VOTA", 4, frame.begin());
    send_from(2, frame);
    EXPECT_EQ(receive(), "abcdef") << "the reversed magic; no more than the datagram carries";

    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive | remote_mode_no_header);
    send_from(2, {'G', 'O', ' ', '7'});
    EXPECT_EQ(receive(), "GO 7");
}

TEST_F(RemotePort, GathersMessagesIntoFramedBroadcasts) {
    ASSERT_EQ(open_remote_udp_port(), 1);
    const std::vector<uint8_t> six_hundred(600, 'a'), four_hundred(400, 'b');
    EXPECT_EQ(queue_remote_bytes(six_hundred.data(), 600), 1);
    EXPECT_EQ(queue_remote_bytes(four_hundred.data(), 400), 1);
    std::vector<uint8_t> got = broadcast_taken();
    ASSERT_EQ(got.size(), 610u) << "the first 600 went out alone";
    EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "ATOV");
    EXPECT_EQ(got[6], 0) << "first sequence number";
    EXPECT_EQ(remote_transport.fill, 400u);

    const std::vector<uint8_t> thousand(1000, 'c');
    EXPECT_EQ(queue_remote_bytes(thousand.data(), 1000), 0);
    got = broadcast_taken();
    ASSERT_EQ(got.size(), 410u) << "what was buffered is sent, the oversized message dropped";
    EXPECT_EQ(got[6], 1);
    EXPECT_EQ(remote_transport.fill, 0u);

    const std::vector<uint8_t> long_payload(1500, 'd');
    EXPECT_EQ(send_remote_datagram(long_payload.data(), long_payload.size()), 1);
    got = broadcast_taken();
    ASSERT_EQ(got.size(), 1000u) << "cut to 990 payload bytes";
    EXPECT_EQ(got[8] | got[9] << 8, 990);

    set_setup_value(opt_ethernet_remote_protocol, remote_mode_send | remote_mode_no_header);
    queue_remote_bytes("GO 1", 4);
    flush_remote_bytes();
    got = broadcast_taken();
    EXPECT_EQ(std::string(got.begin(), got.end()), "GO 1");

    console_role = 1;
    EXPECT_EQ(send_remote_datagram("x", 1), 0) << "only the main console role sends";
    console_role = 0;
}

}  // namespace
