#include "core/net/peer_trust.h"

#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"

#include <gtest/gtest.h>

namespace {

uint32_t fake_tick = 0;

struct PeerTrustTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        fake_tick = 100000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    }
    void TearDown() override {
        reset_peer_trust();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }
};

TEST_F(PeerTrustTest, NobodyIsTrustedByDefault) {
    EXPECT_FALSE(peer_is_trusted(make_ipv4(127, 10, 0, 2)));
    EXPECT_FALSE(peer_is_trusted(0));
}

TEST_F(PeerTrustTest, EachSourceOfTrust) {
    const uint32_t a = make_ipv4(127, 10, 0, 2), b = make_ipv4(127, 10, 0, 3), c = make_ipv4(127, 10, 0, 4),
                   d = make_ipv4(127, 10, 0, 5), e = make_ipv4(127, 10, 0, 6), f = make_ipv4(127, 10, 0, 8);
    set_setup_value(134, a);                    // "Show data sync IP"
    set_setup_value(opt_playback_sync_ip, b);
    set_remote_target(c);
    ASSERT_TRUE(allow_peer(d));
    set_setup_text_value(177, "127.10.0.6, 127.10.0.8;not-an-address");   // "Remote allow list"
    take_setup_allow_list();
    for (uint32_t ip : {a, b, c, d, e, f}) EXPECT_TRUE(peer_is_trusted(ip));
    EXPECT_FALSE(peer_is_trusted(make_ipv4(127, 10, 0, 7)));
    disallow_peer(d);
    EXPECT_FALSE(peer_is_trusted(d));
    set_setup_text_value(177, "127.10.0.8");
    take_setup_allow_list();
    EXPECT_FALSE(peer_is_trusted(e));
    EXPECT_TRUE(peer_is_trusted(f));
}

TEST_F(PeerTrustTest, AllowListIsBounded) {
    for (int i = 0; i < peer_allow_capacity; ++i) EXPECT_TRUE(allow_peer(make_ipv4(127, 20, 0, unsigned(i + 1))));
    EXPECT_FALSE(allow_peer(make_ipv4(127, 21, 0, 1)));
    EXPECT_TRUE(allow_peer(make_ipv4(127, 20, 0, 1)));   // already there
}

}  // namespace
