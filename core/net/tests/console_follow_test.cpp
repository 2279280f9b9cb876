// The stand-alone visualiser's following of a console, over real sockets in a private network
// namespace: the console at 127.10.0.2 is asked for a visualiser link on UDP 4910, its connection
// is the one taken, and the link is kept alive once a second; without a choice the first console
// heard is asked, and a choice that is never heard gives way to a console that is.
#include "core/net/console_follow.h"

#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t fake_tick = 0;
const uint32_t console_ip = make_ipv4(127, 10, 0, 2);

int bound_socket(int type, uint32_t ip, uint16_t port) {
    const int s = ::socket(AF_INET, type, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);   // beside the visualiser's own 4910
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ip;
    a.sin_port = htons(port);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
}

bool readable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

struct ConsoleFollowTest : ::testing::Test {
    int requests = 0, link = 0;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        reset_setup_values();
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));   // the visualiser's interface
        reset_peer_trust();
        reset_comms_links();
        reset_console_list();
        reset_console_follow();
        fake_tick = 1000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
        alloc_comms_buffers();
        requests = bound_socket(SOCK_DGRAM, console_ip, comms_request_port);
    }
    void TearDown() override {
        if (requests > 0) ::close(requests);
        if (link > 0) ::close(link);
        reset_console_follow();
        reset_comms_links();
        reset_console_list();
        reset_peer_trust();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }
    void hear_console() {
        console_list[0].heard_tick = fake_tick;
        console_list[0].ip = console_ip;
        console_list[0].flags = hello_console;
    }
    // The link request the console was sent, with its flags; false when none came.
    bool took_request(uint16_t& flags) {
        if (!readable(requests, 200)) return false;
        uint8_t d[256];
        const ssize_t n = ::recv(requests, d, sizeof d, 0);
        return n > 0 && read_link_request(d, size_t(n), flags);
    }
    void pass_a_second() {
        fake_tick += 34;
        follow_console_tick();
    }
};

TEST_F(ConsoleFollowTest, TheChosenConsoleIsAskedForAVisualiserLinkAndKeptAlive) {
    hear_console();
    vis_choose_console(console_ip);
    follow_console_tick();
    uint16_t flags = 0;
    ASSERT_TRUE(took_request(flags));
    EXPECT_EQ(flags, link_visualiser);
    EXPECT_EQ(setup_value(opt_show_data_sync_ip), 0u);   // no connection yet

    // The console connects back; the next attempt takes it and follows that console.
    link = bound_socket(SOCK_STREAM, console_ip, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    to.sin_port = htons(comms_link_port);
    ASSERT_EQ(::connect(link, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    pass_a_second();
    EXPECT_EQ(setup_value(opt_show_data_sync_ip), console_ip);
    EXPECT_TRUE(any_link_is_console());

    // Once a second the keep-alive: the visualiser's link flags and a hello.
    pass_a_second();
    ASSERT_TRUE(readable(link, 500));
    uint8_t m[256];
    const ssize_t n = ::recv(link, m, sizeof m, 0);
    ASSERT_GE(n, 12);
    EXPECT_EQ(comms_message_type(m), comms_link_flags);
    EXPECT_EQ(get_u16(m + 10), link_visualiser);
    const uint32_t first = comms_header_length(m);
    ASSERT_GT(size_t(n), size_t(first) + 10);
    EXPECT_EQ(comms_message_type(m + first), comms_link_hello);

    // Stopping the sync drops the console's link, and its trust with it.
    ASSERT_TRUE(peer_is_trusted(console_ip));
    sync_off = true;
    pass_a_second();
    EXPECT_FALSE(any_link_is_console());
    EXPECT_EQ(setup_value(opt_show_data_sync_ip), 0u);
    EXPECT_FALSE(peer_is_trusted(console_ip));
}

// Who is asked, second by second: the operator's choice while it is heard or still within its 6 s
// of trying (past the window's 5 s firewall hint), else the first console heard; a choice never
// heard gives way after that to a console that is heard, and with none heard it stays.
TEST_F(ConsoleFollowTest, TheChoiceOrElseTheFirstConsoleHeardIsAsked) {
    const uint32_t other = make_ipv4(127, 10, 0, 3);
    const struct {
        bool heard;
        uint32_t chosen;
        uint32_t chosen_at_hint;   // the choice after 5 s
        uint32_t chosen_after;     // the choice after 8 s
        bool asked;                // the console at console_ip got link requests
    } cases[] = {
        {true, 0, 0, 0, true},                                  // heard, nothing chosen: followed of its own accord
        {false, 0, 0, 0, false},                                // nothing heard, nothing chosen: nobody asked
        {true, console_ip, console_ip, console_ip, true},       // chosen and heard: the choice stands
        {false, console_ip, console_ip, console_ip, true},      // chosen, nothing heard: asked, and kept
        {true, other, other, 0, true},                          // a choice never heard gives way to the one heard
    };
    for (const auto& c : cases) {
        reset_console_follow();
        reset_console_list();
        uint16_t flags = 0;
        while (took_request(flags)) {
        }
        if (c.heard) hear_console();
        if (c.chosen) vis_choose_console(c.chosen);
        follow_console_tick();
        const std::string which = std::string("heard ") + (c.heard ? "yes" : "no") + ", chosen " + std::to_string(c.chosen);
        for (int s = 1; s <= 8; ++s) {
            pass_a_second();
            if (c.heard) console_list[0].heard_tick = fake_tick;
            if (s == 5) {
                EXPECT_EQ(requested_console_ip, c.chosen_at_hint) << which;
            }
        }
        EXPECT_EQ(requested_console_ip, c.chosen_after) << which;
        EXPECT_EQ(took_request(flags), c.asked) << which;
        if (c.asked) {
            EXPECT_EQ(flags, link_visualiser) << which;
        }
        EXPECT_EQ(setup_value(opt_show_data_sync_ip), 0u);   // trusted only once its link is open
    }
}

// Choosing another console while one is followed drops the link and its trust, and starts the
// sync again; choosing the linked one changes nothing.
TEST_F(ConsoleFollowTest, ChoosingAnotherConsoleDropsTheFollowedOne) {
    hear_console();
    vis_choose_console(console_ip);
    follow_console_tick();
    link = bound_socket(SOCK_STREAM, console_ip, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    to.sin_port = htons(comms_link_port);
    ASSERT_EQ(::connect(link, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    pass_a_second();
    ASSERT_TRUE(any_link_is_console());

    vis_choose_console(console_ip);
    EXPECT_TRUE(any_link_is_console());
    sync_off = true;
    vis_choose_console(make_ipv4(127, 10, 0, 3));
    EXPECT_FALSE(sync_off);
    EXPECT_FALSE(any_link_is_console());
    EXPECT_EQ(setup_value(opt_show_data_sync_ip), 0u);
    EXPECT_FALSE(peer_is_trusted(console_ip));
    EXPECT_EQ(requested_console_ip, make_ipv4(127, 10, 0, 3));
}

}  // namespace
