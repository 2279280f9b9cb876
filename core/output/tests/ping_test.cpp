#include "core/output/ping.h"
#include "core/output/output_seams.h"
#include "core/output/tests/private_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Ping, ChecksumOfOddAndEvenLengths) {
    const uint8_t even[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                            0x00, 0x00, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    EXPECT_EQ(icmp_checksum(even, sizeof even), 0xB861);
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(icmp_checksum(odd, sizeof odd), uint16_t(~(0x0102 + 0x0300)));
}

TEST(Ping, TimeStampFromTheEngineTick) {
    reset_output_seams();
    output_engine.engine_tick = 100;
    uint32_t s, ms;
    engine_time_stamp(&s, &ms);
    EXPECT_EQ(s, 3u);
    EXPECT_EQ(ms, 30u);   // 100 mod 33 = 1 tick
}

TEST(Ping, EchoRequestLayoutAndReplyCheck) {
    reset_output_seams();
    output_engine.engine_tick = 40;
    set_ping_identifier(0x1234);
    const uint16_t before = ping_sequence();
    uint8_t echo[icmp_echo_size];
    build_icmp_echo(echo);
    EXPECT_EQ(echo[0], 8);
    EXPECT_EQ(echo[1], 0);
    EXPECT_EQ(icmp_checksum(echo, sizeof echo), 0);   // a correct checksum sums to zero
    EXPECT_EQ(echo[4] << 8 | echo[5], 0x1234);
    EXPECT_EQ(echo[6] << 8 | echo[7], before);
    for (int p = 16; p < 64; ++p) EXPECT_EQ(echo[p], p - 8);

    // The reply: a 20-byte IP header, then the echo with type 0.
    uint8_t reply[84] = {0x45};
    std::memcpy(reply + 20, echo, sizeof echo);
    reply[20] = 0;
    EXPECT_EQ(parse_icmp_echo_reply(reply, sizeof reply, 0), 1u);   // same tick
    output_engine.engine_tick = 40 + 10;
    EXPECT_EQ(parse_icmp_echo_reply(reply, sizeof reply, 0), 300u);   // one-tick resolution
    set_ping_identifier(0x4321);   // another ping's reply
    EXPECT_EQ(parse_icmp_echo_reply(reply, sizeof reply, 0), 0u);
    set_ping_identifier(0x1234);
    EXPECT_EQ(parse_icmp_echo_reply(reply, 30, 0), 0u);   // too short to hold the stamps
    reply[20] = 8;
    EXPECT_EQ(parse_icmp_echo_reply(reply, sizeof reply, 0), 0u);
}

TEST(Ping, LoopbackAnswersAndBroadcastIsRefused) {
    REQUIRE_PRIVATE_NETWORK();
    reset_output_seams();
    EXPECT_EQ(ping_host(0xFFFFFFFF, nullptr, 1), 0u);
    EXPECT_EQ(ping_host(0, "255.255.255.255", 1), 0u);
    EXPECT_EQ(ping_host(0, "not a host.invalid", 1), 0u);
    const uint16_t before = ping_sequence();
    EXPECT_EQ(ping_host(0, "127.0.0.1", 1), 1u);
    EXPECT_EQ(uint16_t(ping_sequence() - before), 2);
    EXPECT_EQ(ping_host(inet_addr("127.0.0.1"), nullptr, 1), 1u);
}

}  // namespace
