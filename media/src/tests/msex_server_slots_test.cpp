// The server's ten connection slots against real loopback peers (in a network namespace of their
// own): a peer that asks nothing is closed within seconds; a full server gives a new console the
// slot of the peer silent longest once that one has been silent for 10 s, refuses it before, and
// lets a trusted console in at once in place of an untrusted peer; one host dribbling bytes over
// many connections locks no console out.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "core/net/peer_trust.h"
#include "core/platform/clock.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "media/src/msex_client_codec.h"
#include "media/src/msex_server.h"

namespace {

constexpr uint16_t port = 4830;

int console_from(uint8_t last_octet, bool wait = true) {
    const int s = ::socket(AF_INET, SOCK_STREAM | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = make_ipv4(127, 0, 0, last_octet);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
    const int connected = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return connected == 0 || (!wait && errno == EINPROGRESS) ? s : -1;
}

// True when the server has closed this end's connection.
bool closed_by_server(int s) {
    char bytes[4096];
    ssize_t n;
    while ((n = ::recv(s, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
    }   // past the answers it had
    return n == 0;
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
        reset_peer_trust();
        for (int s : consoles) ::close(s);
        for (int slot = 0; slot < msex_connection_slots; ++slot) msex_close_connection(slot);
        platform::set_clock(nullptr);
    }
    // Until the server has taken the console's connection into a slot (true) or closed it.
    bool accept_one(int console) {
        bool accepted = false;
        test_waits::wait_until([&] { return (accepted = msex_accept_connection() != 0) || closed_by_server(console); });
        return accepted;
    }
    void serve_all() {
        for (int slot = 0; slot < msex_connection_slots; ++slot) msex_service_connection(slot);
    }
    // Connects a console and lets the server take it and answer its first request.
    int asking_console(uint8_t last_octet) {
        const int s = console_from(last_octet);
        if (s < 0 || !accept_one(s)) return -1;
        uint8_t request[64];
        const size_t length = msex::build_get_library_list(request, sizeof request);
        if (::send(s, request, length, 0) != ssize_t(length)) return -1;
        // Served once its answer is back.
        char byte;
        return test_waits::wait_until([&] {
            serve_all();
            return ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
        }) ? s : -1;
    }
};

// The consoles reach the server on its interface's address alone; a new interface moves the
// listener there.
TEST_F(MsexServerSlots, TheListenerIsOnTheServersInterfaceAndMovesWithIt) {
    const auto reaches = [](uint32_t address) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = address;
        const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        ::close(s);
        return connected;
    };
    const uint32_t first = make_ipv4(127, 0, 0, 2), second = make_ipv4(127, 0, 0, 1);
    const struct {
        uint32_t own, other;
    } moves[] = {{first, second}, {second, first}};
    for (const auto& m : moves) {
        citp_set_interface(m.own);
        ASSERT_TRUE(citp_server_listen());
        EXPECT_EQ(citp_server_port(), port);
        EXPECT_TRUE(reaches(m.own));
        EXPECT_FALSE(reaches(m.other)) << "the listener also takes connections on another address";
    }
    citp_set_interface(0);
}

TEST_F(MsexServerSlots, APeerThatAsksNothingIsClosedWithinSeconds) {
    consoles.push_back(console_from(10));
    ASSERT_TRUE(accept_one(consoles.back()));
    consoles.push_back(asking_console(11));
    ASSERT_GE(consoles.back(), 0);
    clock.advance_ms(4000);
    serve_all();
    EXPECT_EQ(msex_open_connections(), 2);
    clock.advance_ms(2000);
    serve_all();
    EXPECT_EQ(msex_open_connections(), 1);
    EXPECT_TRUE(closed_by_server(consoles[0]));
    EXPECT_FALSE(closed_by_server(consoles[1])) << "a console that asked keeps its connection while idle";
}

TEST_F(MsexServerSlots, AFullServerGivesANewConsoleTheSlotOfThePeerSilentLongest) {
    for (int i = 0; i < msex_connection_slots; ++i) {
        consoles.push_back(asking_console(uint8_t(10 + i)));
        ASSERT_GE(consoles.back(), 0) << i;
        clock.advance_ms(500);   // the first console is the one silent longest
    }
    // Within the idle time a newcomer is refused (it asks again later), and nobody loses a slot.
    consoles.push_back(console_from(30));
    ASSERT_GE(consoles.back(), 0);
    clock.advance_ms(4000);
    ASSERT_FALSE(accept_one(consoles.back()));
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_TRUE(closed_by_server(consoles.back()));
    // Once the first console has been silent 10 s, it gives way.
    clock.advance_ms(2000);
    consoles.push_back(console_from(31));
    ASSERT_TRUE(accept_one(consoles.back()));
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_TRUE(closed_by_server(consoles[0]));
    EXPECT_FALSE(closed_by_server(consoles[1]));
    // With nobody waiting, idle peers keep their slots.
    clock.advance_ms(120000);
    EXPECT_FALSE(msex_accept_connection());
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_FALSE(closed_by_server(consoles[1]));
}

TEST_F(MsexServerSlots, ATrustedConsoleGetsInPastBusyUntrustedPeers) {
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 40)));
    for (int i = 0; i < msex_connection_slots; ++i) {
        consoles.push_back(asking_console(uint8_t(10 + i)));
        ASSERT_GE(consoles.back(), 0) << i;
        clock.advance_ms(100);
    }
    consoles.push_back(console_from(40));
    ASSERT_TRUE(accept_one(consoles.back()));
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
    EXPECT_TRUE(closed_by_server(consoles[0])) << "the untrusted peer silent longest gives way";
    EXPECT_FALSE(closed_by_server(consoles.back()));
}

// 200 connections from one host, each sending one byte of a CITP header every 2 s (and opened
// again when closed): a console already served keeps being served, and a new one gets a slot and
// its answer while the flood goes on.
TEST_F(MsexServerSlots, ManySlowConnectionsFromOneHostLockNoConsoleOut) {
    consoles.push_back(asking_console(50));
    ASSERT_GE(consoles.back(), 0);
    std::vector<int> flood(200, -1);
    const auto dribble = [&flood] {
        for (int& s : flood) {
            if (s >= 0 && ::send(s, "C", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) continue;
            if (s >= 0) ::close(s);
            s = console_from(60, false);
        }
    };
    // The new console asks as soon as it is connected; the one served before asks again later.
    struct Asking {
        int socket = -1;
        bool sent = false, answered = false;
    } newcomer, served;
    const auto ask = [](Asking& a) {
        if (a.socket < 0 || a.answered) return;
        pollfd p{a.socket, POLLOUT, 0};
        if (!a.sent && ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
            uint8_t request[64];
            const size_t length = msex::build_get_library_list(request, sizeof request);
            a.sent = ::send(a.socket, request, length, MSG_NOSIGNAL) == ssize_t(length);
        }
        char bytes[4096];
        if (a.sent && ::recv(a.socket, bytes, sizeof bytes, MSG_DONTWAIT) > 0) a.answered = true;
    };
    for (int pass = 0; pass < 200; ++pass) {
        if (pass % 20 == 0) dribble();
        if (pass == 30) consoles.push_back(newcomer.socket = console_from(51, false));
        if (pass == 150) served.socket = consoles.front();
        clock.advance_ms(100);
        citp_server_pass();
        ask(newcomer);
        ask(served);
        ::usleep(2000);
    }
    EXPECT_TRUE(newcomer.answered) << "a new console was locked out";
    EXPECT_TRUE(served.answered) << "the console served before was locked out";
    dribble();
    EXPECT_LE(msex_open_connections(), 2 + 3) << "one host holds more than its share of the slots";
    for (int s : flood)
        if (s >= 0) ::close(s);
}

// Every slot held by hosts never heard: a console that asked before gets one at once, in place of
// the one silent longest; a host never heard is refused.
TEST_F(MsexServerSlots, AConsoleHeardBeforeGetsInPastHostsNeverHeard) {
    const int first = asking_console(50);
    ASSERT_GE(first, 0);
    ::close(first);
    serve_all();
    ASSERT_EQ(msex_open_connections(), 0);
    for (int i = 0; i < msex_connection_slots; ++i) {
        consoles.push_back(console_from(uint8_t(70 + i)));
        ASSERT_TRUE(accept_one(consoles.back())) << i;
        clock.advance_ms(100);
    }
    consoles.push_back(console_from(90));
    ASSERT_FALSE(accept_one(consoles.back())) << "a host never heard took a slot";
    consoles.push_back(console_from(50));
    ASSERT_TRUE(accept_one(consoles.back()));
    EXPECT_TRUE(closed_by_server(consoles[0])) << "the peer silent longest gives way";
    EXPECT_FALSE(closed_by_server(consoles[1]));
    EXPECT_EQ(msex_open_connections(), msex_connection_slots);
}

// A media side whose output picture cannot be sent as R, G, B bytes (too big for a frame) and
// which has no picture for layer 1 yet: it counts what it is asked.
struct CountingMedia : MsexMedia {
    int asked[9] = {};
    uint32_t formats[9] = {};   // the code of the last picture asked for
    int elementCount(int) override { return 0; }
    bool elementInfo(int, int, msex::ElementDetails*) override { return false; }
    bool elementThumbnail(int, int, uint8_t*, size_t, size_t*, int*, int*) override { return false; }
    Picture streamImage(int source, uint32_t format, int, int, uint8_t*, size_t, size_t*, int*, int*) override {
        ++asked[source];
        formats[source] = format;
        return source == 8 ? Picture::refused : Picture::none;
    }
    void recordCommand(int, int, int, const char*) override {}
};

// The server started afresh with media as its media side, announcing to the loopback.
void serve_streams_of(CountingMedia& media) {
    MsexServerSettings settings;
    settings.first_port = port;
    settings.announce_address = make_ipv4(127, 0, 0, 1);
    settings.announce_port = 4899;
    settings.host_name = "streams";
    settings.media = &media;
    citp_server_reset(settings);
}

// A stream whose picture is refused ends at once: the picture is asked for once, not at every
// frame until the request's time-out; a source with no picture yet is still asked until then.
TEST_F(MsexServerSlots, ARefusedStreamEndsAtOnce) {
    CountingMedia media;
    serve_streams_of(media);
    msex_request_stream(8, msex::four_cc("RGB8"), 65535, 65535, 255);
    msex_request_stream(0, msex::four_cc("RGB8"), 20, 10, 255);
    for (int pass = 0; pass < 100; ++pass) {
        clock.advance_ms(50);
        citp_server_pass();
    }
    EXPECT_EQ(media.asked[8], 1);
    EXPECT_FALSE(msex_stream_alive(8));
    EXPECT_GE(media.asked[0], 50);
    EXPECT_TRUE(msex_stream_alive(0));
    citp_server_reset(MsexServerSettings{});
}

// A stream asked for in a code no encoder is named by is given as R, G, B bytes and goes on.
TEST_F(MsexServerSlots, AnUnknownStreamCodeGetsRgbBytes) {
    CountingMedia media;
    serve_streams_of(media);
    msex_request_stream(0, msex::four_cc("XYZW"), 20, 10, 255);
    EXPECT_EQ(media.asked[0], 1);
    EXPECT_EQ(media.formats[0], msex::four_cc("RGB8"));
    EXPECT_TRUE(msex_stream_alive(0));
    citp_server_reset(MsexServerSettings{});
}

// A peer repeating a refused request many times a second, at sizes of its choosing, has it refused
// unasked (so neither the media side nor the server says it again) for a while; then it is asked
// once more, and a request of that source for another kind of picture is asked at once.
TEST_F(MsexServerSlots, ARefusedRequestRepeatedIsNotAskedAgainForAWhile) {
    CountingMedia media;
    serve_streams_of(media);
    for (int request = 0; request < 100; ++request) {
        msex_request_stream(8, msex::four_cc("RGB8"), 65535 - request, 65535, 255);
        clock.advance_ms(50);
        citp_server_pass();
    }
    EXPECT_EQ(media.asked[8], 1) << "5 s of a refused request repeated";
    clock.advance_ms(6000);
    msex_request_stream(8, msex::four_cc("RGB8"), 65535, 65535, 255);
    EXPECT_EQ(media.asked[8], 2);
    clock.advance_ms(50);   // a source sends one frame a tick
    msex_request_stream(8, msex::four_cc("JPEG"), 60, 40, 255);
    EXPECT_EQ(media.asked[8], 3) << "another kind of picture of the source";
    citp_server_reset(MsexServerSettings{});
}

}  // namespace
