// The visualiser messages on a console link (a socket pair here): the selection goes out when it
// changed, the view comes only from the console this one follows, and the source flags follow
// the visualiser links.
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/vis_link.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/vis_settings_seam.h"

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

const uint32_t vis_ip = make_ipv4(127, 10, 0, 5);

struct VisLinkTest : ProgrammerTest {
    int far_end = 0;
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {1, 2});
        for (uint32_t h = 0; h < 10; ++h) patch(1 + 2 * h, h + 1, spot);
        reset_setup_values();
        reset_peer_trust();
        reset_comms_links();
        reset_vis_link();
        vis_settings = VisSettings{};
        alloc_comms_buffers();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        comms_links[0].socket = pair[0];
        comms_links[0].ip = vis_ip;
        far_end = pair[1];
    }
    void TearDown() override {
        if (far_end) ::close(far_end);
        reset_comms_links();
        reset_peer_trust();
        reset_setup_values();
        vis_settings = VisSettings{};
        ProgrammerTest::TearDown();
    }
    std::vector<uint8_t> sent() {
        uint8_t b[4096];
        const ssize_t n = ::recv(far_end, b, sizeof b, MSG_DONTWAIT);
        return n > 0 ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>{};
    }
    void announce_visualiser() {
        ASSERT_TRUE(allow_peer(vis_ip));
        uint8_t m[12];
        stamp_comms_header(m, 12);
        build_link_flags(m, link_visualiser);
        dispatch_comms_message(0, m, 12);
    }
};

TEST_F(VisLinkTest, AVisualiserGetsTheSelectionWhenItChanges) {
    announce_visualiser();
    EXPECT_EQ(vis_settings.source_flags, 0x5);
    std::vector<uint8_t> m = sent();   // the empty selection at once
    ASSERT_EQ(m.size(), 16u);
    select({3, 7});
    check_selection_for_vis();
    m = sent();
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(comms_message_type(m.data()), comms_selection);
    EXPECT_EQ(get_u32(m.data() + 12), 2u);
    EXPECT_EQ(get_u32(m.data() + 16), 3u);
    EXPECT_EQ(get_u32(m.data() + 20), 7u);
    check_selection_for_vis();
    EXPECT_TRUE(sent().empty());   // unchanged: nothing
    drop_comms_link(0, nullptr);
    EXPECT_EQ(vis_settings.source_flags, 0);
}

TEST_F(VisLinkTest, TheViewComesOnlyFromTheFollowedConsole) {
    std::vector<uint8_t> m(44, 0);
    stamp_comms_header(m.data(), 44);
    put_u16(m.data() + 8, comms_vis_view);
    put_u32(m.data() + 12, vis_view_side);
    put_u16(m.data() + 42, 2);
    ASSERT_TRUE(allow_peer(vis_ip));
    dispatch_comms_message(0, m.data(), 44);   // trusted, but not the console followed
    EXPECT_EQ(vis_settings.camera_view, vis_view_top);
    set_setup_value(134, vis_ip);   // "Show data sync IP"
    dispatch_comms_message(0, m.data(), 44);
    EXPECT_EQ(vis_settings.camera_view, vis_view_side);
    EXPECT_TRUE(vis_settings.camera_view_changed);
    EXPECT_EQ(vis_settings.source_state, 2);
}

}  // namespace
