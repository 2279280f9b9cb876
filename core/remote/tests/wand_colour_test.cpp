// The wand's colour pick on the programmer of a small patch.
#include "core/remote/wand_remote.h"

// Before Qt, whose keywords clash with its field names.
#include "core/programmer/tests/programmer_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/heads/personality.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/show/selection.h"

namespace {

// The wand's colour pick reaches the selected heads: on their mixing attributes as sent, or, for
// heads that mix by hue and saturation, as hue, saturation and intensity.
class WandColourTest : public ProgrammerTest {};

TEST_F(WandColourTest, APickSetsTheMixOrTheHueOfTheSelectedHeads) {
    patch(1, 1, make_type("Mix", {0, 16, 17, 18}));
    patch(5, 2, make_type("Hue", {0, 16, 17}, person_hsi_mixing));
    select({1});
    std::string why;
    if (!enter_private_network(why)) GTEST_SKIP() << why;
    reset_peer_trust();
    allow_peer(inet_addr("127.0.0.1"));
    auto send = [](uint16_t type, std::vector<uint8_t> payload) {
        std::vector<uint8_t> bytes(wand_header_size + payload.size());
        std::copy(payload.begin(), payload.end(), bytes.begin() + wand_header_size);
        fill_wand_header(bytes.data(), type, 1, uint16_t(payload.size()));
        scramble_wand_message(bytes.data(), bytes.size(), 0x33);
        handle_wand_datagram(bytes.data(), bytes.size(), inet_addr("127.0.0.1"));
    };
    send(wand_hello, {0, 0, 0, 0, 0});
    send(wand_colour, {10, 20, 30});
    EXPECT_EQ(at(2).value, 10);
    EXPECT_EQ(at(3).value, 20);
    EXPECT_EQ(at(4).value, 30);

    deselect_all_heads();
    select({5});
    // Cyan, magenta, yellow 0, 255, 255: red, which is hue 0, full saturation, half lightness.
    send(wand_colour, {0, 255, 255});
    EXPECT_EQ(at(6).value, 0);
    EXPECT_EQ(at(7).value, 255);
    EXPECT_EQ(at(5).value, 127);
    reset_wand_remote();
    reset_peer_trust();
}

}  // namespace
