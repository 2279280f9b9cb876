// A pixel-map head's grid out on the wire: the ArtDmx a peer socket on loopback reads carries the
// map's arithmetic value on every cell's red, green and blue channels.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/engine/engine_output.h"
#include "core/engine/tests/pixel_map_fixture.h"
#include "core/output/artnet_codec.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"

namespace engine_test {
namespace {

constexpr uint32_t artnet_output = 0x80000000u | 0x01000000u;   // output on, Art-Net on
constexpr uint16_t artnet_udp_port = 6454;

struct PixelMapArtDmx : PixelMapTest {
    void SetUp() override {
        PixelMapTest::SetUp();
        configure_universes(1, artnet_output);
        set_output_settings(0, 0);
    }
    // Inside the test's own network namespace: the socket opens there.
    void send_artnet_on_loopback() {
        es.settings.own_ip = 0x7f000001;        // 127.0.0.1
        es.settings.subnet_mask = 0xff000000;   // 255.0.0.0
        install_dmx_sender(SenderSlot::artnet, &artnet_engine_sender());
        reopen_network_outputs();
    }
    void TearDown() override {
        install_dmx_sender(SenderSlot::artnet, nullptr);
        PixelMapTest::TearDown();
    }
    // The slots of the last ArtDmx for universe 0 the peer took; empty when none came.
    static std::vector<uint8_t> last_universe_0(Listener& peer) {
        std::vector<uint8_t> last;
        while (auto p = peer.take(200)) {
            ArtnetDmxView v;
            if (parse_artnet_dmx(p->data(), p->size(), v) && v.port_address == 0) last.assign(v.slots, v.slots + v.slot_count);
        }
        return last;
    }
    // What the head's own channels send: the levels play_shape set.
    static std::vector<uint8_t> head_levels(uint8_t intensity) {
        std::vector<uint8_t> f(512, 0);
        f[control - 1] = intensity;
        for (uint32_t k : {1u, 2u, 3u, 4u, 6u, 8u, 10u}) f[control - 1 + k] = 128;
        f[control - 1 + 18] = 255;
        f[control - 1 + 29] = grid_number;
        return f;
    }
};

TEST_F(PixelMapArtDmx, TheWhiteShapeAtHalfTintReachesThePeerOnEveryCellAndIntensityZeroSendsNothing) {
    REQUIRE_PRIVATE_NETWORK();
    Listener peer("127.255.255.255", artnet_udp_port);
    ASSERT_GT(peer.socket, 0);
    send_artnet_on_loopback();
    make_grid(12, 4);
    patch_pixel_head();
    play_shape(255);
    steps(40);

    // tint 128 x intensity 255 >> 8 = 127; 2 x 255 x 127 = 64770, high byte 253.
    std::vector<uint8_t> expected = head_levels(255);
    for (uint32_t ch = 1; ch <= 12 * 4 * 3; ++ch) expected[ch - 1] = 253;
    EXPECT_EQ(last_universe_0(peer), expected);

    set_param(0, 0);
    steps(40);
    EXPECT_EQ(last_universe_0(peer), head_levels(0));
}

}  // namespace
}  // namespace engine_test
