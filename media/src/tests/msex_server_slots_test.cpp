// The server's ten connection slots against real loopback peers (in a network namespace of their
// own): a full server keeps a new console waiting while its peers are heard from, and gives it
// the slot of the peer silent longest once that one has been silent for a minute.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "core/platform/clock.h"
#include "core/platform/socket.h"
#include "media/src/msex_server.h"

namespace {

constexpr uint16_t port = 4830;

int console_from(uint8_t last_octet) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = make_ipv4(127, 0, 0, last_octet);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    return ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? s : -1;
}

// True when the server has closed this end's connection.
bool closed_by_server(int s) {
    char byte;
    return ::recv(s, &byte, 1, MSG_DONTWAIT) == 0;
}

struct MsexServerSlots : ::testing::Test {
    platform::ManualClock clock;
    std::vector<int> consoles;
    void SetUp() override {
        platform::set_clock(&clock);
        MsexServerSettings settings;
        settings.first_port = port;
        settings.announce_address = make_ipv4(127, 0, 0, 1);
        settings.announce_port = 4899;
        settings.host_name = "slots";
        citp_server_reset(settings);
        ASSERT_TRUE(citp_server_listen());
    }
    void TearDown() override {
        for (int s : consoles) ::close(s);
        for (int slot = 0; slot < msex_connection_slots; ++slot) msex_close_connection(slot);
        platform::set_clock(nullptr);
    }
    bool accept_one() {
        for (int tries = 0; tries < 200; ++tries) {
            if (msex_accept_connection()) return true;
            ::usleep(5000);
        }
        return false;
    }
};

TEST_F(MsexServerSlots, ANewConsoleTakesTheSlotOfThePeerSilentForAMinute) {
    for (int i = 0; i < msex_connection_slots; ++i) {
        consoles.push_back(console_from(uint8_t(10 + i)));
        ASSERT_GE(consoles.back(), 0);
        ASSERT_TRUE(accept_one()) << i;
        clock.advance_ms(1000);   // the first console is the one silent longest
    }
    consoles.push_back(console_from(30));
    ASSERT_GE(consoles.back(), 0);
    // Within the minute the new console waits in the backlog.
    clock.advance_ms(40000);
    EXPECT_FALSE(msex_accept_connection());
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    // The first console has been silent 50 s, then more than a minute: it gives way.
    clock.advance_ms(20000);
    ASSERT_TRUE(accept_one());
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_TRUE(closed_by_server(consoles[0]));
    EXPECT_FALSE(closed_by_server(consoles[1]));
    // With nobody waiting, idle peers keep their slots.
    clock.advance_ms(120000);
    EXPECT_FALSE(msex_accept_connection());
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_FALSE(closed_by_server(consoles[1]));
}

}  // namespace
