// The visualiser messages on a console link (a socket pair here): the selection goes out when it
// changed, the view comes only from the console this one follows, and the source flags follow
// the visualiser links.
#include "core/engine/palette_layout.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/vis_link.h"
#include "core/files/settings_record.h"
#include "core/input/core_startup.h"
#include "core/output/universe_settings.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"
#include "core/programmer/playback_preview.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/layout_items.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/vis_settings_seam.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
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
        comms_router_role = CommsRouterRole::console;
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
    std::vector<uint8_t> m = sent();   // the empty selection at once, then where the universes go
    ASSERT_GT(m.size(), 16u);
    EXPECT_EQ(comms_message_type(m.data()), comms_selection);
    EXPECT_EQ(comms_header_length(m.data()), 16u);
    EXPECT_EQ(comms_message_type(m.data() + 16), comms_universe_setup);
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
    EXPECT_EQ(vis_settings.camera_view, vis_view_per);
    set_setup_value(134, vis_ip);   // "Show data sync IP"
    dispatch_comms_message(0, m.data(), 44);
    EXPECT_EQ(vis_settings.camera_view, vis_view_side);
    EXPECT_EQ(vis_settings.source_state, 2);
}

// A source the followed console chose outlasts a held preview let go here: the S key's long
// press shows a playback and gives back the source it found, which is then the console's.
TEST_F(VisLinkTest, TheFollowedConsolesSourceOutlastsAPreviewLetGo) {
    set_setup_value(134, vis_ip);   // "Show data sync IP"
    ASSERT_TRUE(allow_peer(vis_ip));
    vis_settings.source_state = 2;        // a playback shown while S is held
    vis_settings.saved_source_state = 0;  // the output found before
    std::vector<uint8_t> m(44, 0);
    stamp_comms_header(m.data(), 44);
    put_u16(m.data() + 8, comms_vis_view);
    put_u16(m.data() + 42, 3);            // the console shows the next GO
    dispatch_comms_message(0, m.data(), 44);
    ASSERT_EQ(vis_settings.source_state, 3);
    preview_selected_playback(0xFFFF);    // S let go
    EXPECT_EQ(vis_settings.source_state, 3);
}

// A changed camera view or source goes to the visualiser links as the view message, which a
// console following this one reads back as the same view and source.
TEST_F(VisLinkTest, TheViewAndSourceGoToTheVisualisersAndReadBackTheSame) {
    send_vis_view_to_links();
    EXPECT_TRUE(sent().empty());   // no visualiser on the link yet
    announce_visualiser();
    sent();
    vis_settings.camera_view = vis_view_side;
    vis_settings.source_state = 3;
    send_vis_view_to_links();
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 44u);
    EXPECT_EQ(comms_message_type(m.data()), comms_vis_view);
    EXPECT_EQ(get_u32(m.data() + 12), uint32_t(vis_view_side));
    EXPECT_EQ(get_u16(m.data() + 40), vis_settings.source_flags);
    EXPECT_EQ(get_u16(m.data() + 42), 3);
    vis_settings.camera_view = vis_view_top;
    vis_settings.source_state = 0;
    set_setup_value(134, vis_ip);   // "Show data sync IP"
    dispatch_comms_message(0, m.data(), 44);
    EXPECT_EQ(vis_settings.camera_view, vis_view_side);
    EXPECT_EQ(vis_settings.source_state, 3);
}

// The followed console's universe setup turns this console's universes into inputs of the same
// protocol and address; entries past this console's universes or the message are not read.
TEST_F(VisLinkTest, UniverseSetupFromTheFollowedConsoleMakesInputs) {
    set_setup_value(134, vis_ip);   // "Show data sync IP": the console followed
    ASSERT_TRUE(allow_peer(vis_ip));
    const int own = console_universe_count;
    UniverseTable& t = settings_record_state.universes;
    t = UniverseTable{};
    t.flags[3] = universe_output_enabled | universe_artnet_output;
    struct Entry {
        uint16_t address, code;
        uint32_t flags, second, third;
    };
    // code 1 Art-Net at 0x123, 2 Pathport, 3 ShowNet, 4 sACN at 0x7fff, 0 off, 5 nothing
    const Entry table[] = {
        {0x123, 1, 0x80100030, 0x20000000, 0x00010000}, {0x001, 2, 0x80800010, 0, 0},
        {0x0f0, 3, 0x80001000, 0xf0000000, 0}, {0x7fff, 4, 0x800040f0, 0xf0000000, 0x007f0000},
        {0x055, 0, 0, 0, 0}, {0x055, 5, 0, 0, 0},
    };
    std::vector<uint8_t> m(16 + 4 * (own + 3), 0);
    stamp_comms_header(m.data(), uint32_t(m.size()));
    put_u16(m.data() + 8, comms_universe_setup);
    put_u16(m.data() + 12, uint16_t(own + 3));   // more than this console has
    for (size_t i = 0; i < std::size(table); ++i) {
        put_u16(m.data() + 14 + 4 * i, table[i].address);
        put_u16(m.data() + 16 + 4 * i, table[i].code);
    }
    t.flags[4] = 0x1234;   // code 0 clears it
    dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(t.flags[i], table[i].flags) << i;
        EXPECT_EQ(t.second[i], table[i].second) << i;
        EXPECT_EQ(t.third[i], table[i].third) << i;
    }
    // The same setup again changes nothing.
    EXPECT_EQ(handle_universe_setup(m.data(), uint32_t(m.size())), 0);
    // A count past the message reads only what came.
    put_u16(m.data() + 12, 60000);
    EXPECT_EQ(handle_universe_setup(m.data(), 18), 0);
}

TEST_F(VisLinkTest, SnapshotDoneAndTheFocusLineReachTheVisualiserLayer) {
    static uint32_t icon = 0;
    static float line[7] = {};
    vis_link_hooks().reload_icon = [](uint32_t id) { icon = id; };
    vis_link_hooks().set_focus_line = [](uint32_t active, const float (&v)[6]) {
        line[0] = float(active);
        std::copy(v, v + 6, line + 1);
    };
    announce_visualiser();
    sent();
    std::vector<uint8_t> m(20, 0);
    stamp_comms_header(m.data(), 20);
    put_u16(m.data() + 8, comms_snapshot_done);
    put_u32(m.data() + 12, 0x0a00000b);
    dispatch_comms_message(0, m.data(), 20);
    EXPECT_EQ(icon, 0x0a00000bu);
    const float values[6] = {1.5f, -2, 3, 90, 45, 7.25f};
    send_focus_line_to_links(1, values);
    m = sent();
    ASSERT_EQ(m.size(), 40u);
    EXPECT_EQ(comms_message_type(m.data()), comms_focus_line);
    dispatch_comms_message(0, m.data(), 40);
    EXPECT_EQ(line[0], 1.0f);
    EXPECT_EQ(line[1], 1.5f);
    EXPECT_EQ(line[6], 7.25f);
    vis_link_hooks() = VisLinkHooks{};
}

}  // namespace

namespace {

// The stand-alone visualiser routes the link control, item sync and visualiser types only; the
// console's window and remote-input types are never its business.
TEST(VisualiserRouter, TakesTheVisualiserTypesAndNoWindowType) {
    const struct {
        uint16_t type;
        bool taken;
    } cases[] = {{comms_link_hello, true},        {comms_channel_words, true},   {comms_link_flags, true},
                 {comms_window_state, false},     {comms_window_action, false},  {comms_remote_input, false},
                 {comms_remote_dialog, false},    {comms_console_closing, false}, {comms_item_sync, true},
                 {comms_item_command, true},      {comms_vis_view, true},        {comms_universe_setup, true},
                 {comms_layout_item_move, true},  {comms_selection_copy, false}, {comms_focus_line, true},
                 {comms_programmer_sync, true},   {comms_wing_lamps, false}};
    for (const auto& c : cases) EXPECT_EQ(visualiser_router_takes(c.type), c.taken) << "type " << c.type;
}

}  // namespace

// The stand-alone visualiser's head pick goes to the console as type 39, which selects the head
// there when the link is a trusted visualiser's.
TEST_F(VisLinkTest, AChannelActionFromTheVisualiserSelectsTheHeadOnTheConsole) {
    announce_visualiser();
    sent();
    ASSERT_EQ(send_channel_action(5, 2), 1);
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(comms_message_type(m.data()), comms_channel_action);
    EXPECT_EQ(get_u32(m.data() + 12), 5u);
    EXPECT_EQ(get_u32(m.data() + 16), 2u);
    const uint32_t kept_channel_count = channel_count;
    channel_count = 512;
    dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_EQ(first_selected_channel(), 5u);
    channel_count = kept_channel_count;
}

// A layout item dragged (or turned) in the stand-alone visualiser moves on the console: type 42
// with the item, the three values and the turn and children bits; an unknown item changes nothing.
TEST_F(VisLinkTest, ALayoutItemMovedInTheVisualiserMovesOnTheConsole) {
    announce_visualiser();
    sent();
    LayoutItem* item = append_new_layout_item();
    item->id = 102901;
    item->x = 1.0f;
    item->y = 0.0f;
    const struct {
        uint32_t id;
        float values[3];
        bool turn, third;
        uint16_t flags;
        float x, y, rz;
    } cases[] = {
        {102901, {2.5f, -1.0f, 0.0f}, false, false, 2, 3.5f, -1.0f, 0.0f},
        {102901, {0.0f, 0.0f, 45.0f}, true, false, 3, 3.5f, -1.0f, 45.0f},
        {7, {9.0f, 9.0f, 9.0f}, false, false, 2, 3.5f, -1.0f, 45.0f},
        // The third option rides on moves only.
        {102901, {1.0f, 1.0f, 0.0f}, false, true, 6, 4.5f, 0.0f, 45.0f},
        {102901, {0.0f, 0.0f, -45.0f}, true, true, 3, 4.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(send_layout_item_move(c.id, c.values, c.turn, true, c.third), 1);
        const std::vector<uint8_t> m = sent();
        ASSERT_EQ(m.size(), 28u);
        EXPECT_EQ(comms_message_type(m.data()), comms_layout_item_move);
        EXPECT_EQ(get_u16(m.data() + 10), c.flags);
        EXPECT_EQ(get_u32(m.data() + 12), c.id);
        float values[3];
        std::memcpy(values, m.data() + 16, sizeof values);
        EXPECT_EQ(values[0], c.values[0]);
        EXPECT_EQ(values[2], c.values[2]);
        dispatch_comms_message(0, m.data(), uint32_t(m.size()));
        EXPECT_FLOAT_EQ(item->x, c.x) << c.id;
        EXPECT_FLOAT_EQ(item->y, c.y) << c.id;
        EXPECT_FLOAT_EQ(item->rz, c.rz) << c.id;
    }
    clear_layout_items();
}

// A focus made in the stand-alone visualiser reaches the console as a selection object (type 41):
// its (channel, byte) entries go into the programmer for the selected heads, position channels
// only (a focus holds no colour or level); none sends nothing.
TEST_F(VisLinkTest, AVisualisersFocusGoesIntoTheConsolesProgrammer) {
    Personality* moving = make_type("Moving", {1, 4, 5, 16});   // intensity, pan, tilt, colour
    patch(21, 11, moving);
    announce_visualiser();
    sent();
    EXPECT_EQ(send_selection_object(nullptr, 0), 0);
    EXPECT_TRUE(sent().empty());
    const PaletteEntry focus[] = {{23, 200, 0, 0}, {22, 90, 0, 0}, {24, 7, 0, 0}, {21, 255, 0, 0}};
    ASSERT_EQ(send_selection_object(focus, 4), 1);
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 32u);
    EXPECT_EQ(comms_message_type(m.data()), comms_selection_object);
    EXPECT_EQ(get_u32(m.data() + 12), 4u);
    EXPECT_EQ(get_u32(m.data() + 16), 23u | 200u << 24);
    EXPECT_EQ(get_u32(m.data() + 20), 22u | 90u << 24);
    const uint32_t kept_channel_count = channel_count;
    channel_count = 512;
    select({21});   // the moving head on channels 21-24
    dispatch_comms_message(0, m.data(), uint32_t(m.size()));
    channel_count = kept_channel_count;
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{22, 23}));
    EXPECT_EQ(uint8_t(programmer_entry(22).level), 90);
    EXPECT_EQ(uint8_t(programmer_entry(23).level), 200);
    Palette* none = nullptr;
    EXPECT_EQ(apply_palette_object(none), 0);
}

// In the visualiser the console's selection arrives on a link that never announced itself as a
// visualiser: it is taken from the console followed, and from no other trusted peer.
TEST_F(VisLinkTest, TheVisualiserTakesTheSelectionOnlyFromTheConsoleItFollows) {
    comms_router_role = CommsRouterRole::visualiser;
    const uint32_t kept_channel_count = channel_count;
    channel_count = 512;   // the console core's channel count, set at its start-up
    std::vector<uint8_t> m(20, 0);
    stamp_comms_header(m.data(), 20);
    put_u16(m.data() + 8, comms_selection);
    put_u32(m.data() + 12, 1);
    put_u32(m.data() + 16, 5);
    ASSERT_TRUE(allow_peer(vis_ip));
    dispatch_comms_message(0, m.data(), 20);   // trusted, but not the console followed
    EXPECT_EQ(count_selected_heads(), 0u);
    set_setup_value(134, vis_ip);   // "Show data sync IP"
    // An exclusion left on a channel outside the selection goes with the selection it replaces.
    channel_slot_table[9].selection_flags |= SEL_EXCLUDED;
    dispatch_comms_message(0, m.data(), 20);
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_EQ(first_selected_channel(), 5u);
    EXPECT_EQ(channel_slot_table[9].selection_flags & SEL_EXCLUDED, 0u);
    channel_count = kept_channel_count;
}

// A palette snapshot the console wants from a linked visualiser: type 37 with the icon and the
// argument goes to the visualiser links only; the visualiser draws it only for the console it
// follows (a console never does) and answers with type 38 on its links.
TEST_F(VisLinkTest, ASnapshotRequestReachesTheFollowingVisualiserWhichAnswersDone) {
    static uint32_t drawn_icon = 0, drawn_argument = 0;
    vis_link_hooks().draw_snapshot = [](uint32_t icon, uint32_t argument) {
        drawn_icon = icon;
        drawn_argument = argument;
    };
    EXPECT_EQ(request_vis_snapshot(0x2a000007, 3), 0);   // the link is no visualiser's yet
    EXPECT_TRUE(sent().empty());
    announce_visualiser();
    sent();
    ASSERT_EQ(request_vis_snapshot(0x2a000007, 3), 1);
    const std::vector<uint8_t> m = sent();
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(comms_message_type(m.data()), comms_snapshot_request);
    EXPECT_EQ(get_u32(m.data() + 12), 0x2a000007u);
    EXPECT_EQ(get_u16(m.data() + 16), 3u);

    const struct {
        CommsRouterRole role;
        uint32_t followed;
        bool drawn;
    } cases[] = {{CommsRouterRole::console, vis_ip, false},
                 {CommsRouterRole::visualiser, 0, false},
                 {CommsRouterRole::visualiser, vis_ip, true}};
    for (const auto& c : cases) {
        drawn_icon = drawn_argument = 0;
        comms_router_role = c.role;
        set_setup_value(134, c.followed);   // "Show data sync IP"
        dispatch_comms_message(0, m.data(), uint32_t(m.size()));
        EXPECT_EQ(drawn_icon, c.drawn ? 0x2a000007u : 0u) << int(c.role) << " " << c.followed;
        EXPECT_EQ(drawn_argument, c.drawn ? 3u : 0u);
    }
    ASSERT_EQ(send_snapshot_done(0x2a000007), 1);
    const std::vector<uint8_t> done = sent();
    ASSERT_EQ(done.size(), 20u);
    EXPECT_EQ(comms_message_type(done.data()), comms_snapshot_done);
    EXPECT_EQ(get_u32(done.data() + 12), 0x2a000007u);
    vis_link_hooks() = VisLinkHooks{};
}
