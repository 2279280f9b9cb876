// The socket layer and the protocol senders over real sockets, inside a private network namespace.
#include "core/engine/engine_clock.h"
#include "core/engine/engine_output.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/output/artnet.h"
#include "core/output/destination_map.h"
#include "core/output/engine_senders.h"
#include "core/output/interface_choices.h"
#include "core/output/keldnet.h"
#include "core/output/pathport.h"
#include "core/output/pathport_codec.h"
#include "core/output/sacn.h"
#include "core/output/shownet.h"
#include "core/output/shownet_codec.h"
#include "core/output/tests/output_hook_recorder.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/clock.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <optional>
#include <vector>

namespace {

using namespace output_test;

const uint32_t console_ip = inet_addr("127.0.0.1");
const uint32_t console_mask = inet_addr("255.0.0.0");

// EACCES stands for the codes without a text of their own: the fall-back is "error : " and the
// number, 13 on Linux.
TEST(SocketLayer, ErrorTexts) {
    char text[64];
    EXPECT_STREQ(socket_error_name(EWOULDBLOCK, text, sizeof text), "Resource temporarily unavailable");
    EXPECT_STREQ(socket_error_name(ECONNREFUSED, text, sizeof text), "Connection refused");
    EXPECT_STREQ(socket_error_name(EHOSTUNREACH, text, sizeof text), "Host unreachable");
    EXPECT_STREQ(socket_error_name(ETIMEDOUT, text, sizeof text), "Timed out");
    EXPECT_STREQ(socket_error_name(EACCES, text, sizeof text), "error : 13");
}

// A result of 0 means connected, so a refused connection may come back as -1 or 1 but not as 0.
// The test leaves open which of the two it is.
TEST(SocketLayer, RefusedConnectIsNeverSuccess) {
    REQUIRE_PRIVATE_NETWORK();
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = console_ip;
    a.sin_port = htons(9);   // nothing listens in the private namespace
    int r = connect_with_timeout(s, &a, sizeof a, 500);
    EXPECT_TRUE(r == -1 || r == 1) << r;
    close_socket(s);
    // close_socket also clears the caller's variable. A handle of 0 stands for "no socket"
    // throughout the socket layer, and poll_connect answers -1 for it.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(poll_connect(0, 0), -1);
}

// The server never calls accept: the kernel completes the TCP handshake for a listening socket by
// itself, so the client counts as connected as soon as its place in the backlog is taken.
TEST(SocketLayer, ConnectToAListenerSucceeds) {
    REQUIRE_PRIVATE_NETWORK();
    int server = create_socket(AF_INET, SOCK_STREAM, 0);
    // Address reuse has an effect on the bind only when it is set before it.
    enable_socket_reuse(server);
    ASSERT_TRUE(bind_socket(server, console_ip, 4911));
    ASSERT_EQ(listen(server, 1), 0);
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = console_ip;
    a.sin_port = htons(4911);
    EXPECT_EQ(connect_with_timeout(s, &a, sizeof a, 2000), 0);
    EXPECT_EQ(poll_connect(s, 0), 0);
    close_socket(s);
    close_socket(server);
}

TEST(SocketLayer, InterfaceAddresses) {
    REQUIRE_PRIVATE_NETWORK();
    EXPECT_EQ(interface_has_address(console_ip, console_mask), 1);
    EXPECT_EQ(interface_has_address(console_ip, inet_addr("255.255.0.0")), 0);
    // The hooks must be recording before the listing runs, because the addresses are reported
    // through them and not returned.
    record_output_hooks();
    output_engine.ip_address = console_ip;
    EXPECT_TRUE(list_interface_addresses());
    // Loopback is the sole interface in the private namespace, so exactly one choice is offered.
    ASSERT_EQ(output_hook_record.choices.size(), 1u);
    EXPECT_EQ(output_hook_record.choices[0].first, "127.0.0.1");
}

// sACN, Pathport, ShowNet and Keldnet listen on every local address, not only on the interface
// holding the console's own address: ss lists a socket tied to a device as "0.0.0.0%lo:port".
struct AnyAddressProtocol {
    const char* name;
    uint16_t port;
    // Answers 1 when the socket was opened and 0 when it was not.
    int (*open)();
    // Reads the protocol's current handle at the time of the call; 0 means closed.
    int (*socket)();
};

// Each port must equal the one its open call binds, because the tests occupy that port and look it
// up in the list of sockets. The Keldnet number is also used to skip that entry in the failed-open
// test.
const AnyAddressProtocol any_address_protocols[] = {
    {"sACN", 5568, [] { return open_sacn_socket(true); }, [] { return sacn_state.socket; }},
    {"Pathport", 3792, [] { return open_pathport_socket(true); }, [] { return pathport_state.socket; }},
    {"ShowNet", 2501, [] { return open_shownet_socket(true); }, [] { return shownet_state.socket; }},
    {"Keldnet", 25957, [] { return open_keldnet_socket(); }, [] { return keldnet_state.socket; }},
};

// At file scope because the log mirror is a plain function and cannot capture a local list. A test
// has to clear it before use.
std::vector<std::string> mirrored_log_lines;
// Formats the line as the log would, cut to 255 characters, and leaves the error flag aside.
void keep_log_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    mirrored_log_lines.push_back(line);
}

// An sACN, Pathport or ShowNet open that fails (another program holds the port) leaves the socket
// closed and says nothing: the next call tries again.
TEST(ProtocolSockets, AFailedOpenStaysClosedWithoutALogLine) {
    REQUIRE_PRIVATE_NETWORK();
    reset_sacn_state();
    reset_pathport_state();
    reset_shownet_state();
    output_engine.ip_address = console_ip;
    output_engine.subnet_mask = console_mask;
    for (const AnyAddressProtocol& p : any_address_protocols) {
        if (p.port == 25957) continue;   // Keldnet logs its failed open
        int holder = create_socket(AF_INET, SOCK_DGRAM, 0);
        // Address 0 binds the port on every local address, so the protocol's own bind on the same
        // port must fail.
        ASSERT_TRUE(bind_socket(holder, 0, p.port)) << p.name;
        mirrored_log_lines.clear();
        // The mirror is attached just around the open call, so lines logged by the set-up or by
        // the later retry do not count.
        set_console_log_mirror(keep_log_line);
        EXPECT_EQ(p.open(), 0) << p.name;
        set_console_log_mirror(nullptr);
        EXPECT_EQ(p.socket(), 0) << p.name;
        EXPECT_EQ(mirrored_log_lines, std::vector<std::string>{}) << p.name;
        close_socket(holder);
        // The same call succeeds without a reset in between, so the failed attempt left no state
        // that blocks a retry.
        EXPECT_EQ(p.open(), 1) << p.name << " opens once the port is free";
    }
    // These sockets stay open through the loop. The next test expects its own open calls to answer
    // 1, so they have to be closed here.
    reset_sacn_state();
    reset_pathport_state();
    reset_shownet_state();
}

TEST(ProtocolSockets, SacnPathportShownetAndKeldnetListenOnEveryAddress) {
    REQUIRE_PRIVATE_NETWORK();
    output_engine.ip_address = console_ip;
    output_engine.subnet_mask = console_mask;
    // Keldnet has an address in its own settings besides the one in output_engine, so both are
    // filled.
    keldnet_settings.ip_address = console_ip;
    for (const AnyAddressProtocol& p : any_address_protocols) {
        ASSERT_EQ(p.open(), 1) << p.name;
        EXPECT_GT(p.socket(), 0) << p.name;
        EXPECT_EQ(listening_addresses(false, p.port), std::vector<std::string>{"0.0.0.0:" + std::to_string(p.port)})
            << p.name;
    }
    reset_sacn_state();
    reset_pathport_state();
    reset_shownet_state();
    reset_keldnet_state();
}

// Base for the tests that call the protocol senders directly, without the engine's output stage.
// It owns the output and input tables and resets Art-Net and sACN; a test that opens Pathport or
// ShowNet has to reset those itself.
struct ArtnetSocketTest : ::testing::Test {
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        std::string why;
        // Skipping here keeps the test body from running, but TearDown still runs, so it must cope
        // with sockets that were never opened.
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        reset_output_seams();
        reset_artnet_state();
        reset_sacn_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
        output_engine.ip_address = console_ip;
        output_engine.subnet_mask = console_mask;
        // The senders walk this many universes, so a universe used by a test must have a lower
        // index.
        output_engine.engine_universe_count = 64;
    }
    void TearDown() override {
        reset_artnet_state();
        reset_sacn_state();
    }
};

// A universe's network input keeps the last frame its sender sent, however long the sender is
// silent: Art-Net, Pathport and ShowNet each from a host of the console's subnet.
TEST_F(ArtnetSocketTest, NetworkInputHoldsTheLastFrameAfterItsSenderStops) {
    // Silence is measured on this hand-driven clock, so a minute passes without waiting. The clock
    // is a local object and must be taken out again before the test returns.
    platform::ManualClock clock;
    clock.now_ms = 100000;
    platform::set_clock(&clock);
    const uint32_t sender_ip = inet_addr("127.0.0.5");
    uint8_t values[512];
    std::memset(values, 0, sizeof values);
    // Each protocol has its own level, so a frame that lands in the wrong universe cannot pass for
    // the right one.
    struct Case {
        const char* name;
        uint32_t input_flag;
        uint16_t port;
        uint8_t level;
    };
    const Case cases[] = {
        {"Art-Net", universe_artnet_input, artnet_port, 41},
        {"Pathport", universe_pathport_input, pathport_port, 42},
        {"ShowNet", universe_shownet_input, shownet_port, 43},
    };
    for (int u = 0; u < 3; ++u) {
        engine_universe_table.flags[u] = universe_output_enabled | cases[u].input_flag;
        // Universe u listens for address u + 1, so the three protocols fill three different
        // universes of one input table.
        set_universe_input_address(engine_universe_table, u, uint16_t(u + 1));
    }
    ASSERT_EQ(open_artnet_socket(), 1);
    ASSERT_EQ(open_pathport_socket(true), 1);
    ASSERT_EQ(open_shownet_socket(true), 1);
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    // The sender needs an address other than the console's, because the console ignores its own
    // datagrams. Port 0 lets the kernel choose a free one.
    ASSERT_TRUE(bind_socket(sender, sender_ip, 0));
    // All three protocols are polled together, so each also runs while the frames of the others
    // are already in the table.
    auto poll_all = [&] {
        poll_artnet_input(in.data());
        poll_pathport_input(in.data());
        poll_shownet_input(in.data());
    };
    for (int u = 0; u < 3; ++u) {
        const Case& c = cases[u];
        values[0] = c.level;
        std::vector<uint8_t> d;
        if (c.port == artnet_port) {
            uint8_t a[artnet_dmx_size];
            // The builder fills the buffer and returns its length while the arguments are
            // evaluated, so the bytes are complete before assign copies them.
            d.assign(a, a + build_artnet_dmx(a, values, uint16_t(u + 1), 0, 1));
        } else if (c.port == pathport_port) {
            uint8_t p[pathport_dmx_datagram_size];
            d.assign(p, p + build_pathport_dmx(p, 1, sender_ip, uint16_t(u + 1), values, 512));
        } else {
            uint8_t s[shownet_datagram_size];
            d.assign(s, s + build_shownet_dmx(s, sender_ip, uint16_t(u + 1), 1, values));
            d[1] = 0x0F;   // another maker's ShowNet sender
        }
        ASSERT_FALSE(d.empty()) << c.name;
        ASSERT_EQ(send_datagram(sender, console_ip, c.port, d.data(), d.size()), int(d.size())) << c.name;
        const uint8_t* frame = in.data() + size_t(u) * dmx_slots;
        // Delivery happens in real time, which the manual clock does not move. The loop polls up
        // to 200 times and sleeps 10 ms after each miss, about two seconds at most.
        for (int tries = 0; tries < 200 && frame[0] != c.level; ++tries) {
            poll_all();
            if (frame[0] != c.level) poll(nullptr, 0, 10);
        }
        EXPECT_EQ(frame[0], c.level) << c.name << " never arrived";
    }
    // The polls after the jump matter: they give each protocol the chance to notice the silence
    // and clear its universe, which it must not do.
    clock.advance_ms(60000);
    poll_all();
    for (int u = 0; u < 3; ++u) EXPECT_EQ(in[size_t(u) * dmx_slots], cases[u].level) << cases[u].name << " a minute later";
    close_socket(sender);
    reset_pathport_state();
    reset_shownet_state();
    platform::set_clock(nullptr);
}

// No interface in the private namespace has 10.20.30.40. Art-Net and sACN both leave their handle
// at 0, and an Art-Net pass without a socket answers 0.
TEST_F(ArtnetSocketTest, StaysClosedWhenNoInterfaceHasTheAddress) {
    // The check below looks at the newest message, so messages left by earlier tests must be gone.
    clear_recent_command_line_messages();
    output_engine.ip_address = inet_addr("10.20.30.40");
    EXPECT_EQ(open_artnet_socket(), 0);
    EXPECT_EQ(artnet_state.socket, 0);
    EXPECT_EQ(artnet_output(out.data(), in.data(), 0), 0);
    auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Art-Net closed - no interface has IP address 10.20.30.40");
    EXPECT_TRUE(messages.back().error);
    engine_universe_table.flags[0] = universe_output_enabled | universe_sacn_output;
    EXPECT_EQ(open_sacn_socket(), 0);
    EXPECT_EQ(sacn_state.socket, 0);
}

// Two listeners on the same port tell the paths apart. A universe is refreshed when tick mod 33
// equals its index mod 33; on other ticks its frame goes to the unicast target alone.
TEST_F(ArtnetSocketTest, UnicastOnOrdinaryTicksBroadcastOnRefresh) {
    Listener unicast("127.0.0.2", artnet_port);
    Listener broadcast("127.255.255.255", artnet_port);
    ASSERT_GT(unicast.socket, 0);
    ASSERT_GT(broadcast.socket, 0);
    ASSERT_EQ(open_artnet_socket(), 1);
    EXPECT_EQ(open_artnet_socket(), 0);   // opens once for the life of the program
    // Universe 5: net 0, sub-net 1, nibble 2.
    engine_universe_table.flags[5] = universe_output_enabled | universe_artnet_output | 0x2;
    // The sub-net sits in the top byte of the second word. Together with the low nibble 2 in the
    // flags it gives the port address 0x12 that is checked in byte 14.
    engine_universe_table.second[5] = 0x01000000;
    universe_unicast_table[5].first = inet_addr("127.0.0.2");
    out[5 * 512 + 0] = 0xAB;

    output_engine.engine_tick = 100;   // 100 mod 33 = 1: not universe 5's refresh tick
    ASSERT_EQ(artnet_output(out.data(), in.data(), 0), 1);
    auto p = unicast.take();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), artnet_dmx_size);
    EXPECT_EQ((*p)[12], 1);      // first sequence
    EXPECT_EQ((*p)[13], 5);      // physical = universe index
    EXPECT_EQ((*p)[14], 0x12);
    EXPECT_EQ((*p)[15], 0x00);
    // The slots start at byte 18 of the datagram, so this is the first slot of universe 5.
    EXPECT_EQ((*p)[18], 0xAB);
    EXPECT_TRUE(broadcast.quiet());

    output_engine.engine_tick = 104;   // 104 mod 33 = 5: the refresh goes to the broadcast address
    artnet_output(out.data(), in.data(), 0);
    p = broadcast.take();
    ASSERT_TRUE(p);
    // The sequence runs on from the unicast frame: the count belongs to the universe, not to the
    // destination.
    EXPECT_EQ((*p)[12], 2);
    EXPECT_TRUE(unicast.quiet());

    // With bit 0x20 the refresh goes to the unicast target as well.
    artnet_output(out.data(), in.data(), rate_mode_refresh_unicast);
    p = unicast.take();
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[12], 3);
}

// Changes-only output asks the engine's change test, so this runs the engine's output stage with
// the Art-Net sender installed.
struct ArtnetEngineSocketTest : engine_test::EngineTest {
    // The order matters: the engine's set-up runs first, then the tables are cleared, and the
    // sender goes in last so that it starts from an empty universe table.
    void SetUp() override {
        EngineTest::SetUp();
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        reset_output_seams();
        reset_artnet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
        output_engine.ip_address = console_ip;
        output_engine.subnet_mask = console_mask;
        engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
    }
    // Undone in reverse: the sender leaves its slot before the Art-Net state and the engine behind
    // it are reset.
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        reset_artnet_state();
        EngineTest::TearDown();
    }
    // One output pass of the engine at this tick.
    static void pass(uint32_t tick) {
        // The tick must be stored before the dispatch, because the sender derives the refresh
        // universes from it.
        engine::engine_tick.store(tick);
        engine::dispatch_dmx_output(1);
    }
};

// Universe 34 has the same remainder as universe 1, which shows that the refresh works by index
// mod 33 and not by the index itself. Ticks 2, 3 and 35 leave 2, 3 and 2, so what is sent on them
// is due to a change alone.
TEST_F(ArtnetEngineSocketTest, ChangesOnlySendsChangedUniversesAndTheRefresh) {
    Listener peer("127.0.0.2", artnet_port);
    set_output_settings(rate_mode_changes_only | rate_mode_refresh_unicast);
    ASSERT_EQ(open_artnet_socket(), 1);
    engine_universe_table.flags[34] = universe_output_enabled | universe_artnet_output | 0x7;
    universe_unicast_table[34].first = inet_addr("127.0.0.2");
    // Both targets are the same address, so one listener receives two datagrams for each send and
    // can count them.
    universe_unicast_table[34].second = inet_addr("127.0.0.2");
    // This is the engine's live output buffer, the one its change test looks at. A private table
    // as in ArtnetSocketTest would not be noticed.
    uint8_t* out = engine::es.engine_channel_buffers.output;
    out[34 * 512] = 9;
    pass(2);   // first pass: changed against the last frame sent
    ASSERT_TRUE(peer.take());
    ASSERT_TRUE(peer.take());   // and the second target
    pass(3);
    EXPECT_TRUE(peer.quiet());
    pass(34);   // 34 mod 33 = 1 = 34 mod 33: refresh
    EXPECT_TRUE(peer.take());
    EXPECT_TRUE(peer.take());   // bit 0x20: the refresh reaches the second target too
    // One changed slot out of 512 is enough to send the whole universe; slot index 100 lands at
    // byte 18 + 100.
    out[34 * 512 + 100] = 1;
    pass(35);
    auto p = peer.take();
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[18 + 100], 1);
    EXPECT_EQ((*p)[14], 0x07);
}

// The feed sends what the preceding pass found changed, so each check runs a pass first and then
// calls the feed. Universe 3 has no output flags, so the datagrams that arrive come from the feed
// and not from the pass.
TEST_F(ArtnetEngineSocketTest, SecondaryFeedSendsChangedUniversesOnItsOwnAddresses) {
    Listener feed("127.0.0.4", artnet_port);
    set_output_settings(0);
    ASSERT_EQ(open_artnet_socket(), 1);
    uint8_t* out = engine::es.engine_channel_buffers.output;
    engine::es.sync_universe[3] = 1;
    EXPECT_EQ(artnet_secondary_feed(out), 0);   // no destination: off
    engine::es.sync_peer = 0x7F000004;
    out[3 * 512] = 8;
    pass(1);
    EXPECT_EQ(artnet_secondary_feed(out), 1);
    auto p = feed.take();
    ASSERT_TRUE(p);
    // Feed addresses are 0xF000 plus the universe index, low byte first, which keeps them apart
    // from the universe's normal address.
    EXPECT_EQ((*p)[14], 0x03);   // 0xF000 + 3
    EXPECT_EQ((*p)[15], 0xF0);
    EXPECT_EQ((*p)[13], 3);
    // Tick 2 leaves remainder 2, so universe 3 has neither a change nor a refresh due.
    pass(2);   // unchanged and not its refresh tick
    artnet_secondary_feed(out);
    EXPECT_TRUE(feed.quiet());
    pass(36);  // 36 mod 33 = 3: refresh
    artnet_secondary_feed(out);
    EXPECT_TRUE(feed.take());
    // The peer and the universe flag belong to the engine's shared state. Clearing them turns the
    // feed off again for later tests.
    engine::es.sync_peer = 0;
    engine::es.sync_universe[3] = 0;
}

// Two universes change but one is flagged, so exactly one datagram may arrive. Tick 1 refreshes
// neither 2 nor 5, so the datagram is due to the change.
TEST_F(ArtnetEngineSocketTest, ShowDataSyncSendsItsFlaggedUniversesToThePeer) {
    Listener peer("127.0.0.4", artnet_port);
    set_output_settings(0);
    ASSERT_EQ(open_artnet_socket(), 1);
    uint8_t* out = engine::es.engine_channel_buffers.output;
    engine::es.sync_universe[2] = 1;
    engine::es.sync_peer = 0;
    // Without a peer the feed answers 0 even though a universe is flagged.
    EXPECT_EQ(artnet_secondary_feed(out), 0);   // no peer: off
    out[2 * 512 + 9] = 77;
    out[5 * 512] = 1;   // changed too, but not flagged
    pass(1);
    // Set after the pass: the change marks of that pass are still there when the feed reads them.
    engine::es.sync_peer = 0x7F000004;
    EXPECT_EQ(artnet_secondary_feed(out), 1);
    auto p = peer.take();
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[14], 0x02);
    EXPECT_EQ((*p)[15], 0xF0);
    EXPECT_EQ((*p)[18 + 9], 77);
    // Universe 5 changed in the same pass, so silence here shows that the flag decides, not the
    // change.
    EXPECT_TRUE(peer.quiet());
    engine::es.sync_universe[2] = 0;
    engine::es.sync_peer = 0;
}

// The sequence runs from 1 to 255 and then goes back to 1, since 0 tells an Art-Net receiver that
// sequencing is off. Index 254 is therefore the 255th frame, and index 255 starts again.
TEST_F(ArtnetSocketTest, SequenceRulesAndRoles) {
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_EQ(open_artnet_socket(), 1);
    const uint32_t target = inet_addr("127.0.0.2");
    uint8_t frame[512] = {};
    std::vector<int> seen;
    for (int i = 0; i < 256; ++i) {
        send_artnet_dmx(frame, target, 7, 0, true);
        // Each frame is taken before the next is sent, so the order is certain and the receive
        // queue cannot overflow.
        auto p = peer.take();
        ASSERT_TRUE(p);
        seen.push_back((*p)[12]);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[254], 255);
    EXPECT_EQ(seen[255], 1);   // 0 never occurs
    // Universe 300 is sent with sequence 0 although a sequence is asked for, and universe 7 gets 0
    // when the last argument is false.
    send_artnet_dmx(frame, target, 300, 0, true);
    EXPECT_EQ((*peer.take())[12], 0);
    send_artnet_dmx(frame, target, 7, 0, false);
    EXPECT_EQ((*peer.take())[12], 0);

    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_output;
    universe_unicast_table[0].first = target;
    // Tick 1 is not universe 0's refresh tick, so a frame would go to the unicast target, where
    // the peer would see it. With role 1 neither the output pass nor the timecode call sends
    // anything.
    output_engine.engine_tick = 1;
    output_engine.console_role = 1;
    artnet_output(out.data(), in.data(), 0);
    EXPECT_EQ(send_artnet_timecode(100, 0), 0);
    EXPECT_TRUE(peer.quiet());
}

// The console answers a poll by broadcast. Universe index 1 appears in the second entry of each
// switch list, with input nibble 4 in byte 187 and output nibble 3 in byte 191.
TEST_F(ArtnetSocketTest, PollIsAnsweredAndReplyDecodes) {
    Listener broadcast("127.255.255.255", artnet_port);
    ASSERT_EQ(open_artnet_socket(), 1);
    engine_universe_table.flags[1] = 0x3 | (0x4 << 4);
    uint8_t poll[artnet_poll_size];
    build_artnet_poll(poll);
    // Every socket here sends from 127.0.0.1, the console's own address: hand the poll in as
    // coming from another host.
    handle_artnet_datagram(poll, sizeof poll, inet_addr("127.0.0.9"), in.data());
    std::optional<std::vector<uint8_t>> reply;
    // Other broadcasts may arrive before the reply, so up to four datagrams are looked at. Byte 9
    // is the high byte of the opcode, and 0x21 marks a poll reply.
    for (int i = 0; i < 4 && (!reply || (*reply)[9] != 0x21); ++i) reply = broadcast.take();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), artnet_poll_reply_size);
    EXPECT_EQ((*reply)[9], 0x21);
    EXPECT_EQ((*reply)[187], 0x04);   // input switch of port 1
    EXPECT_EQ((*reply)[191], 0x03);   // output switch
    artnet_receive(in.data());   // drains the socket (own packets are ignored)
}

// sACN universes count from 1, so address 0 is sent as universe 1. Priorities end at 200, so a
// setting of 201 is replaced by the default 100 while 150 is sent as it stands.
TEST_F(ArtnetSocketTest, SacnGoesToUnicastTargetsWithDefaultPriority) {
    Listener peer("127.0.0.3", sacn_port);
    engine_universe_table.flags[0] = universe_output_enabled | universe_sacn_output;   // address 0: universe 1
    universe_unicast_table[0].first = inet_addr("127.0.0.3");
    ASSERT_EQ(open_sacn_socket(), 1);
    output_engine.sacn_transmit_priority = 201;
    out[0] = 42;
    sacn_output(out.data(), in.data(), 0);
    auto p = peer.take();
    ASSERT_TRUE(p);
    SacnPacketView v;
    ASSERT_TRUE(parse_sacn_packet(p->data(), p->size(), v));
    EXPECT_EQ(v.universe, 1);
    EXPECT_EQ(v.priority, 100);
    // The sACN sequence starts at 0, unlike Art-Net's, where 0 is reserved.
    EXPECT_EQ(v.sequence, 0);
    EXPECT_EQ(v.slots[0], 42);
    output_engine.sacn_transmit_priority = 150;
    sacn_output(out.data(), in.data(), 0);
    p = peer.take();
    ASSERT_TRUE(p);
    ASSERT_TRUE(parse_sacn_packet(p->data(), p->size(), v));
    EXPECT_EQ(v.priority, 150);
    EXPECT_EQ(v.sequence, 1);
    // Role 3 silences the output, although the universe, its target and the socket are all still
    // in place.
    output_engine.console_role = 3;
    sacn_output(out.data(), in.data(), 0);
    EXPECT_TRUE(peer.quiet());
}

// The input statistics the INPUTS views show start afresh with every settings change, and the
// source counts and loops with every new universe table.
TEST_F(ArtnetEngineSocketTest, SettingsAndANewUniverseTableStartTheInputStatisticsAfresh) {
    // The resets checked here are made by the protocol side, so its senders must be installed for
    // the engine's commands to reach them.
    install_network_senders();
    engine::engine_tick.store(5000);
    universe_input_monitor[2] = {4000, 3000, 77, 4500, 40, 0x0A00000A, 3, 4400, 4600, 0, 0, 0};
    configure_universes(4);
    // A reference, so the same name shows the live values after the table change and again after
    // the settings change.
    const UniverseInputMonitor& m = universe_input_monitor[2];
    EXPECT_EQ(m.source_changes, 0u);
    EXPECT_EQ(m.last_source, 0u);
    EXPECT_EQ(m.loop_time, 0u);
    EXPECT_EQ(m.monitored_value, 77u) << "the table alone keeps the rest";
    engine::EngineCommand settings;
    settings.type = engine::cmd_settings_a;
    settings.args[4] = 0x7F000001;
    settings.args[5] = 0xFF000000;
    apply(settings);
    EXPECT_EQ(m.monitored_value, 0u);
    EXPECT_EQ(m.longest_change_gap, 0u);
    EXPECT_EQ(m.input_start_tick, 0u);
    // A settings change is not a blanket clear: the time of the last received frame survives it.
    EXPECT_EQ(m.last_receive_tick, 4000u) << "kept after the first second";
}

// A new universe table starts the Art-Net and sACN conflict counts afresh, stamped with its tick.
TEST_F(ArtnetEngineSocketTest, ANewUniverseTableStartsTheConflictCountsAfresh) {
    install_network_senders();
    engine::engine_tick.store(6000);
    // The engine and the output side each hold a tick. Both are set to 6000, so the stamp has one
    // expected value.
    output_engine.engine_tick = 6000;
    artnet_statistics.conflicts_this_period[3] = 4;
    artnet_statistics.conflicts_last_period[3] = 2;
    artnet_statistics.last_source[3] = 0x0A00000A;
    sacn_statistics.conflicts_this_period[5] = 7;
    sacn_statistics.last_source[5] = 0x0A00000B;
    // This period, the last period and the last source must go together: a source left over from
    // the old table would be compared with the first sender under the new one.
    configure_universes(4);
    EXPECT_EQ(artnet_statistics.conflicts_this_period[3], 0u);
    EXPECT_EQ(artnet_statistics.conflicts_last_period[3], 0u);
    EXPECT_EQ(artnet_statistics.last_source[3], 0u);
    EXPECT_EQ(artnet_statistics.reset_tick, 6000u);
    EXPECT_EQ(sacn_statistics.conflicts_this_period[5], 0u);
    EXPECT_EQ(sacn_statistics.last_source[5], 0u);
}

// The engine's one output stage feeds every network protocol a universe selects.
TEST_F(ArtnetEngineSocketTest, DispatchSendsAUniverseByEveryProtocolItSelects) {
    install_network_senders();
    reset_pathport_state();
    reset_shownet_state();
    clear_group_destinations();
    // The Pathport groups are multicast. Redirecting them to a local address and a port of the
    // test's own lets a plain listener receive them. This has to be done before the outputs open,
    // because opening already sends a device reply.
    set_group_destination(pathport_dmx_group(), inet_addr("127.0.0.9"), 13792);
    set_group_destination(pathport_reply_group(), inet_addr("127.0.0.9"), 13792);
    set_output_settings(0);
    engine::es.settings.own_ip = 0x7F000001;        // 127.0.0.1, first octet on top as the engine keeps it
    engine::es.settings.subnet_mask = 0xFF000000;
    const uint32_t all = universe_output_enabled | universe_artnet_output | universe_pathport_output |
                         universe_shownet_output;
    engine::es.universe_flags[0] = all | 0x3;
    engine::es.universe_flags[1] = universe_output_enabled | universe_shownet_output | 0x4;
    // The listeners are bound before the outputs are reopened, so the device reply is received and
    // counted as well.
    Listener artnet("127.255.255.255", artnet_port), shownet("127.255.255.255", shownet_port),
        pathport("127.0.0.9", 13792);
    // Opens the protocol sockets from the address and mask set in the engine's settings above.
    engine::reopen_network_outputs();
    uint8_t* out = engine::es.engine_channel_buffers.output;
    out[0] = 77;
    out[512] = 88;
    // 1001 mod 33 is 11, a refresh tick for neither universe. The frames go out because their
    // levels changed, and by broadcast because no unicast target is set.
    pass(1001);

    auto a = artnet.take();
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)[14], 3);
    EXPECT_EQ((*a)[18], 77);
    // Collects datagrams until a take comes back empty, so an unexpected extra one would show up
    // in the count.
    std::vector<std::vector<uint8_t>> pathport_got;
    while (auto p = pathport.take(200)) pathport_got.push_back(*p);
    ASSERT_EQ(pathport_got.size(), 2u) << "the device reply, then universe 0 only";
    EXPECT_EQ(pathport_got[1].size(), pathport_dmx_datagram_size);
    EXPECT_EQ(pathport_got[1][32], 77);
    std::vector<int> shownet_universes;
    while (auto p = shownet.take(200)) {
        ShownetDmx dmx;
        ASSERT_TRUE(decode_shownet_datagram(p->data(), p->size(), dmx));
        shownet_universes.push_back(dmx.universe);
        // Ties each level to its own address: 77 was written to universe 0, sent as 3, and 88 to
        // universe 1, sent as 4.
        EXPECT_EQ(dmx.image[0], dmx.universe == 3 ? 77 : 88);
    }
    EXPECT_EQ(shownet_universes, (std::vector<int>{3, 4}));

    // The fixture removes the Art-Net sender alone, so the other four slots are emptied here; a
    // sender left installed would run in the passes of later tests.
    for (engine::SenderSlot slot : {engine::SenderSlot::pathport, engine::SenderSlot::shownet, engine::SenderSlot::sacn,
                                    engine::SenderSlot::keldnet})
        engine::install_dmx_sender(slot, nullptr);
    reset_pathport_state();
    reset_shownet_state();
    clear_group_destinations();
}

}  // namespace
