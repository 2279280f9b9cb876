// The links over real sockets in a private network namespace: this console listens on 4911 of
// every loopback address, the peer speaks from 127.10.0.2.
#include "core/net/master_slave.h"
#include "core/engine/engine_capture.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_queues.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/comms_stage.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t fake_tick = 0;
const uint32_t peer_ip = make_ipv4(127, 10, 0, 2);

std::vector<uint8_t> message(uint16_t type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> m(10 + payload.size());
    stamp_comms_header(m.data(), uint32_t(m.size()));
    put_u16(m.data() + 8, type);
    if (!payload.empty()) std::memcpy(m.data() + 10, payload.data(), payload.size());
    return m;
}

std::vector<uint8_t> hello(uint8_t version = 10) {
    std::vector<uint8_t> m = message(comms_link_hello, std::vector<uint8_t>(18, 0));
    m[4] = version;
    return m;
}

// Channel words: count, first index, two spare bytes, then the words.
std::vector<uint8_t> channel_words(uint16_t first, uint32_t value) {
    std::vector<uint8_t> p(10, 0);
    put_u16(p.data(), 1);
    put_u16(p.data() + 2, first);
    put_u32(p.data() + 6, value);
    return message(comms_channel_words, p);
}

struct CommsLinksTest : ::testing::Test {
    int peer = 0;
    int peer_link = -1;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        reset_setup_values();
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));   // the links are taken there
        reset_master_slave();
        reset_peer_trust();
        reset_comms_links();
        reset_comms_stage();
        reset_sync_watchdog();
        fake_tick = 1000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
        alloc_comms_buffers();
        open_comms_listener();
        ASSERT_NE(comms_listener, 0);
    }
    void TearDown() override {
        if (peer > 0) ::close(peer);
        reset_comms_links();
        reset_peer_trust();
        reset_setup_values();
        reset_master_slave();
        set_engine_tick_source(nullptr, nullptr);
    }

    // A peer connection from `from` to this console's listener, accepted into a link.
    int connect_peer(uint32_t from = peer_ip) {
        peer = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = from;
        EXPECT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        a.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        a.sin_port = htons(comms_link_port);
        EXPECT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        peer_link = -1;
        // Until the console took the connection into a link, or closed it.
        test_waits::wait_until([&] {
            if (accept_comms_link(0)) peer_link = find_link(from);
            char c;
            return peer_link >= 0 || ::recv(peer, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        });
        return peer_link;
    }

    // Sends from the peer and waits until the console's end of the link holds every byte.
    void peer_send(const std::vector<uint8_t>& bytes) {
        ASSERT_GE(peer_link, 0);
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        const int s = comms_links[peer_link].socket;
        ASSERT_TRUE(test_waits::wait_until([&] {
            int waiting = 0;
            return ::ioctl(s, FIONREAD, &waiting) == 0 && size_t(waiting) >= bytes.size();
        }));
    }

    // Everything the peer has been sent so far.
    std::vector<uint8_t> peer_read_all() {
        std::vector<uint8_t> all;
        uint8_t buffer[65536];
        for (;;) {
            pollfd p{peer, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) break;
            ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            all.insert(all.end(), buffer, buffer + n);
        }
        return all;
    }
};

TEST_F(CommsLinksTest, AChainOfRecordsIsReadWholeAndAHelloIsAnswered) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    std::vector<uint8_t> chain = hello();
    for (const auto& m : {channel_words(7, 0xA1B2C3D4), message(comms_link_flags, {0x40, 0x00}), message(44, {})})
        chain.insert(chain.end(), m.begin(), m.end());
    peer_send(chain);
    EXPECT_EQ(vosk_comms_rx(), 1);
    EXPECT_EQ(comms_links[n].peer_version, 10u);
    EXPECT_EQ(remote_channel_words[7], 0xA1B2C3D4u);
    EXPECT_EQ(comms_links[n].link_flags, 0x0040);
    // The reply: one hello with flags 1, then (the link flags named a client) the status texts
    // and the key lamps.
    const std::vector<uint8_t> reply = peer_read_all();
    ASSERT_GT(reply.size(), 28u);
    EXPECT_EQ(comms_header_length(reply.data()), 28u);
    EXPECT_EQ(comms_message_type(reply.data()), comms_link_hello);
    EXPECT_EQ(get_u16(reply.data() + 10), 1);
    const uint32_t status = comms_header_length(reply.data() + 28);
    EXPECT_EQ(comms_message_type(reply.data() + 28), comms_status_texts);
    ASSERT_EQ(reply.size(), 28u + status + 76u);
    EXPECT_EQ(comms_message_type(reply.data() + 28 + status), comms_key_lamps);
}

// A peer's channel-word request (type 2) asks the engine for this console's own channel sources of
// that range; the answer goes back as type 3 carrying the engine's words at their indexes, not the
// words other consoles sent here. The stand-alone visualiser has no engine: it answers from those.
TEST_F(CommsLinksTest, AChannelWordRequestIsAnsweredWithTheEnginesChannelSources) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    remote_channel_words[5] = remote_channel_words[6] = remote_channel_words[7] = 0xdeadbeef;
    drain_engine_queue();
    peer_send(message(comms_channel_word_request, {3, 0, 5, 0}));
    vosk_comms_rx();
    engine::EngineReadBlock* asked = nullptr;
    uint32_t first = 0, bytes = 0, mode = 99;
    {
        engine::EngineRing& r = engine::engine_command_queue;
        std::lock_guard<std::mutex> lock(r.mutex);
        for (uint16_t i = r.read_index; i != r.write_index; i = uint16_t(i + 1 >= engine::ring_slots ? 0 : i + 1))
            if (r.slots[i].type == engine::cmd_read_channel_sources) {
                asked = engine::get_pointer<engine::EngineReadBlock>(r.slots[i], 3);
                first = r.slots[i].args[0], bytes = r.slots[i].args[1], mode = r.slots[i].args[2];
            }
    }
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(bytes, 12u);
    EXPECT_EQ(mode, engine::source_words_output);
    const uint32_t request = asked->request;
    drain_engine_queue();
    // The engine's words: the programmer at full on channel 5, nothing on 6 and 7.
    const uint32_t words[3] = {0xffcb, 0xff, 0xff};
    answer_channel_word_request(request + 1, engine::source_words_output, 5, words, 3);   // another link's
    answer_channel_word_request(request, engine::source_words_input, 5, words, 3);        // another mode
    EXPECT_TRUE(peer_read_all().empty());
    answer_channel_word_request(request, engine::source_words_output, 5, words, 3);
    const std::vector<uint8_t> reply = peer_read_all();
    ASSERT_EQ(reply.size(), 28u);
    EXPECT_EQ(comms_message_type(reply.data()), comms_channel_words);
    EXPECT_EQ(get_u16(reply.data() + 10), 3);
    EXPECT_EQ(get_u16(reply.data() + 12), 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get_u32(reply.data() + 16 + 4 * i), words[i]) << i;

    comms_router_role = CommsRouterRole::visualiser;
    peer_send(message(comms_channel_word_request, {3, 0, 5, 0}));
    vosk_comms_rx();
    comms_router_role = CommsRouterRole::console;
    const std::vector<uint8_t> kept = peer_read_all();
    ASSERT_EQ(kept.size(), 28u);
    EXPECT_EQ(get_u32(kept.data() + 16), 0xdeadbeefu);
}

TEST_F(CommsLinksTest, ThreeStrayBytesAreSkippedByTheResync) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    std::vector<uint8_t> bytes = {'x', 'y', 'z'};
    const std::vector<uint8_t> m = channel_words(3, 0x01020304);
    bytes.insert(bytes.end(), m.begin(), m.end());
    peer_send(bytes);
    EXPECT_EQ(vosk_comms_rx(), 1);
    EXPECT_TRUE(link_is_open(n));
    EXPECT_EQ(remote_channel_words[3], 0x01020304u);
}

TEST_F(CommsLinksTest, GarbageDropsTheLinkAndEndsThePass) {
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    peer_send(std::vector<uint8_t>(10, 'x'));
    EXPECT_EQ(vosk_comms_rx(), 0);
    EXPECT_FALSE(link_is_open(n));
}

TEST_F(CommsLinksTest, AnOversizedLengthDropsTheLink) {
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    std::vector<uint8_t> m = hello();
    stamp_comms_header(m.data(), comms_message_limit);
    peer_send(m);
    EXPECT_EQ(vosk_comms_rx(), 0);
    EXPECT_FALSE(link_is_open(n));
}

TEST_F(CommsLinksTest, LoopbackIsRejected) {
    EXPECT_LT(connect_peer(make_ipv4(127, 0, 0, 1)), 0);
    for (const CommsLink& l : comms_links) EXPECT_EQ(l.socket, 0);
}

TEST_F(CommsLinksTest, AHelloBelowVersionThreeIsNotAnsweredAndDoesNotRefresh) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    fake_tick += 100;
    peer_send(hello(2));
    vosk_comms_rx();
    EXPECT_EQ(comms_links[n].last_heard_tick, 1000u);
    EXPECT_TRUE(peer_read_all().empty());
}

// 20 s without a hello drops a link at the next check; 5 s drops it when another link starts.
TEST_F(CommsLinksTest, SilentLinksTimeOut) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    fake_tick += 6 * 34;
    check_expired();
    EXPECT_TRUE(link_is_open(n));
    fake_tick += 14 * 34;
    check_expired();
    EXPECT_FALSE(link_is_open(n));

    const int again = connect_peer();
    ASSERT_GE(again, 0);
    fake_tick += 6 * 34;
    start_comms_link(make_ipv4(127, 10, 0, 9), link_muted);   // no connection is made, but the sweep runs
    EXPECT_FALSE(link_is_open(again));
}

// A peer the trust registry does not know changes nothing, may not claim a role and is dropped
// after 2 s.
TEST_F(CommsLinksTest, AnUntrustedPeerIsRefusedAndDropped) {
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    remote_channel_words[5] = 0;
    std::vector<uint8_t> bytes = channel_words(5, 99);
    const std::vector<uint8_t> flags = message(comms_link_flags, {0x81, 0x02});
    bytes.insert(bytes.end(), flags.begin(), flags.end());
    peer_send(bytes);
    vosk_comms_rx();
    EXPECT_EQ(remote_channel_words[5], 0u);
    EXPECT_EQ(comms_links[n].link_flags, 0x0000);
    fake_tick += 60;
    check_untrusted_links();
    EXPECT_TRUE(link_is_open(n));
    fake_tick += 10;
    check_untrusted_links();
    EXPECT_FALSE(link_is_open(n));
}

// The listener takes links on every local address: also before the console has an address of its
// own, and when its address is not (yet) one of this host's.
TEST_F(CommsLinksTest, TheListenerTakesLinksOnAnyLocalAddress) {
    for (uint32_t own : {0u, make_ipv4(192, 0, 2, 7)}) {
        SCOPED_TRACE(own);
        close_socket(comms_listener);
        set_setup_value(opt_ip_address, own);
        open_comms_listener();
        ASSERT_NE(comms_listener, 0);
        EXPECT_GE(connect_peer(), 0);
        reset_comms_links();
        if (peer > 0) ::close(peer);
        peer = 0;
    }
}

// A link request from a stranger makes this console connect nowhere; one from the console it
// follows is answered with a connection.
TEST_F(CommsLinksTest, LinkRequestsOnlyFromTrustedHosts) {
    close_socket(comms_listener);   // the peer listens on 4911 of its own address
    int node = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(node, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = peer_ip;
    a.sin_port = htons(comms_link_port);
    ASSERT_EQ(::bind(node, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(node, 4), 0);
    ASSERT_EQ(vosk_comms_udp(), 1);

    int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    a.sin_port = 0;
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    uint8_t request[28];
    build_link_request(request, 0, "peer");
    auto ask = [&] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        to.sin_port = htons(comms_request_port);
        // Each request is waited for in the console's receive queue, so one pass reads both.
        for (int copy = 0; copy < 2; ++copy) {
            const uint32_t queued = test_waits::receive_queue_memory(comms_udp_socket);
            ::sendto(udp, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ASSERT_TRUE(test_waits::wait_until([&] { return test_waits::receive_queue_memory(comms_udp_socket) > queued; }));
        }
        vosk_comms_udp();
    };
    ask();
    for (const CommsLink& l : comms_links) EXPECT_EQ(l.socket | l.pending_socket, 0);

    set_setup_value(134, peer_ip);   // "Show data sync IP"
    ask();
    int attempts = 0;
    for (const CommsLink& l : comms_links) attempts += (l.socket | l.pending_socket) != 0;
    EXPECT_EQ(attempts, 1);   // two requests in one pass: one connection
    pollfd p{node, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 500), 1);
    ::close(udp);
    ::close(node);
}

// The request port is taken on every local address: a console whose "IP address" no device holds
// still hears a request on its loopback.
TEST_F(CommsLinksTest, TheRequestPortOpensWhateverDeviceHoldsTheConsolesAddress) {
    close_socket(comms_udp_socket);
    set_setup_value(opt_ip_address, make_ipv4(10, 99, 0, 1));
    ASSERT_EQ(vosk_comms_udp(), 1);
    ASSERT_GT(comms_udp_socket, 0);
    int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint8_t request[28];
    build_link_request(request, 0, "peer");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    to.sin_port = htons(comms_request_port);
    ASSERT_EQ(::sendto(udp, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(sizeof request));
    EXPECT_TRUE(test_waits::wait_until([&] { return test_waits::receive_queue_memory(comms_udp_socket) > 0; }))
        << "the request never reached the console's port";
    ::close(udp);
}

// When the socket takes no more, the unsent bytes wait in the resend area and go out first; when
// the area is full the link goes: the stream never skips bytes and goes on behind a hole.
TEST_F(CommsLinksTest, AFullResendAreaDropsTheLinkNotATail) {
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    int small = 4096;
    setsockopt(comms_links[n].socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    int sent = 0;
    while (link_is_open(n) && sent < 200) {
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, 44);
        std::memset(m + 10, uint8_t(sent), 9990);
        send_comms_message(n, 10000);
        ++sent;
    }
    EXPECT_FALSE(link_is_open(n));
    const std::vector<uint8_t> stream = peer_read_all();
    ASSERT_FALSE(stream.empty());
    // Whole messages in order; only a connection closed in the middle of one cuts it short.
    for (size_t at = 0; at + 10000 <= stream.size(); at += 10000) {
        ASSERT_EQ(std::memcmp(stream.data() + at, "KLCV", 4), 0) << at;
        EXPECT_EQ(stream[at + 10], uint8_t(at / 10000)) << at;
    }
}

}  // namespace

namespace {

// The sync watchdog: up while the link to the master is open; 20 s after it went, a slave that
// was synchronised loses its sync once.
TEST_F(CommsLinksTest, ASlaveLosesSyncTwentySecondsAfterItsLinkWent) {
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    derive_sync_role();
    set_setup_value(134, peer_ip);
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    EXPECT_EQ(check_sync_link(), 1);
    EXPECT_EQ(show_sync_flags & 0x2, 0x2u);
    show_sync_flags |= 0x4;
    drop_comms_link(n, nullptr);
    fake_tick += 600;
    EXPECT_EQ(check_sync_link(), 0);
    EXPECT_EQ(show_sync_flags, 0x4u);
    fake_tick += 70;
    check_sync_link();
    EXPECT_EQ(show_sync_flags, 0u);
}

// Only a sync slave keeps its link to the master alive with the show-sync flag; a Slave Control
// console is linked to the console that controls it without it.
TEST_F(CommsLinksTest, OnlyASyncSlaveSendsTheShowSyncKeepAlive) {
    for (bool slave : {true, false}) {
        SCOPED_TRACE(slave);
        set_setup_value(opt_show_data_sync_type, 5);
        derive_sync_role();
        if (slave) set_sync_roles(false, true, false);
        set_setup_value(134, peer_ip);
        ASSERT_TRUE(allow_peer(peer_ip));
        ASSERT_GE(connect_peer(), 0);
        fake_tick += 34;
        comms_link_tick();
        const std::vector<uint8_t> sent = peer_read_all();
        bool keep_alive = false;
        for (size_t at = 0; at + 12 <= sent.size(); ++at)
            keep_alive |= std::memcmp(sent.data() + at, "KLCV", 4) == 0 && get_u16(sent.data() + at + 8) == comms_link_flags &&
                          (get_u16(sent.data() + at + 10) & link_show_sync);
        EXPECT_EQ(keep_alive, slave);
        reset_comms_links();
        open_comms_listener();
        ::close(peer);
        peer = 0;
    }
}

// The watchdog counts a master up while a slave is linked; a Master Control console has no such
// watch.
TEST_F(CommsLinksTest, OnlyASyncMasterCountsLinkedSlaves) {
    set_setup_value(opt_show_data_sync_type, 6);
    ASSERT_TRUE(allow_peer(peer_ip));
    const int n = connect_peer();
    ASSERT_GE(n, 0);
    comms_links[n].link_flags = link_show_sync;
    set_sync_roles(true, false, false);
    EXPECT_EQ(check_sync_link(), 1);
    reset_sync_watchdog();
    show_sync_flags = 0;
    set_sync_roles(false, false, true);
    EXPECT_EQ(check_sync_link(), 0);
    set_sync_roles(false, false, false);
}

// A client asks its console for a link with the flags of its kind: a multi-window client 0x0002,
// a single-window client (the wand) 0x0400, a remote client none, each with its keyboard mode.
TEST_F(CommsLinksTest, AClientsLinkRequestCarriesTheFlagsOfItsKind) {
    const struct {
        uint16_t role;
        bool wand;
        uint32_t keyboard_mode;
        uint16_t flags;
    } cases[] = {{1, false, 0, 0x0000}, {3, false, 0, 0x0002}, {1, true, 0, 0x0400}, {3, false, 3, 0x0042}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const int requests = ::socket(AF_INET, SOCK_DGRAM, 0);
        int yes = 1;   // the console's own request socket shares the port
        setsockopt(requests, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = peer_ip;
        a.sin_port = htons(comms_request_port);
        ASSERT_EQ(::bind(requests, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        console_role = c.role;
        start_flags.wand = c.wand;
        set_setup_value(opt_keyboard_mode, c.keyboard_mode);
        set_remote_target_ip(peer_ip);
        reset_comms_stage();
        comms_link_tick();
        pollfd p{requests, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1) << "no link request came";
        uint8_t d[256];
        const ssize_t n = ::recv(requests, d, sizeof d, 0);
        uint16_t flags = 0xffff;
        ASSERT_TRUE(n > 0 && read_link_request(d, size_t(n), flags));
        EXPECT_EQ(flags, c.flags);
        ::close(requests);
    }
    console_role = 0;
    start_flags.wand = 0;
    set_remote_target_ip(0);
}

// A client that connects to a slave already linked to its master is taken at the next one-second
// cycle when trusted and closed at once when not: nothing waits unanswered in the backlog.
// A linked console takes a connection only when it asks for a link: what connects meanwhile
// waits in the backlog.
TEST_F(CommsLinksTest, ALinkedSlaveTakesNoConnectionUntilItAsksAgain) {
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    derive_sync_role();
    set_setup_value(134, peer_ip);
    ASSERT_TRUE(allow_peer(peer_ip));
    ASSERT_GE(connect_peer(), 0);
    comms_link_tick();   // the first cycle: linked, so it asks nothing
    const uint32_t client = make_ipv4(127, 10, 0, 3);
    ASSERT_TRUE(allow_peer(client));
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = client;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    a.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    a.sin_port = htons(comms_link_port);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    for (int cycle = 0; cycle < 5; ++cycle) {
        fake_tick += 34;
        comms_link_tick();
    }
    EXPECT_LT(find_link(client), 0) << "a connection was taken without a link request";
    EXPECT_GE(find_link(peer_ip), 0);
    ::close(s);
}

}  // namespace
