// The console's wiring gives the fader surface the playbacks' real levels and sends command 41 to
// the DMX receivers; what it connects leaves the lists of unconnected hooks.
#include "apps/corvane-console/console_wiring.h"
#include "apps/corvane-console/engine_wiring.h"
#include "apps/corvane-console/pixel_map_wiring.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_types.h"
#include "core/engine/engine_events.h"
#include "core/input/console_services.h"
#include "core/input/base_task.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/files/settings_record.h"
#include "core/files/show_record_table.h"
#include "core/output/rdm_patching.h"
#include "core/input/shell_state.h"
#include "core/net/peer_trust.h"
#include "core/output/keldnet.h"
#include "core/output/output_seams.h"
#include "core/output/pixel_feed.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "core/output/universe_settings.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"
#include "core/show/grid_store.h"
// Last: Qt's keyword macros clash with the engine's field names.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/media/media_servers.h"
#include "console/windows/icon_cache.h"

#include <arpa/inet.h>

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <thread>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// No engine runs here: the posted commands are dropped.
void drop_engine_commands() {
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
    }
}

TEST(EngineWiring, FadersTakeAndSetTheStoredPlaybackLevels) {
    reset_playback_state();
    connect_engine_to_console();
    engine::reset_control_surface();
    playback_state.fader_level[3] = 128;
    engine::reset_all_faders();
    EXPECT_EQ(engine::control_surface().fader_table[3].requested, 128u);
    EXPECT_EQ(engine::control_surface().fader_table[4].requested, 0u);
    EXPECT_EQ(engine::get_fader_target(4), 4u);

    // After a load the faders' own positions become the playbacks' levels.
    engine::control_surface().fader_table[4].current = 200;
    engine::control_surface().fader_table[5].current = 255;
    engine::sync_all_faders();
    EXPECT_EQ(playback_state.fader_level[4], 200);
    EXPECT_EQ(playback_state.fader_level[5], 256);   // a fader at the top is full
    EXPECT_EQ(playback_state.fader_level[3], 0);     // fader 3 stands at 0
    drop_engine_commands();
    engine::reset_control_surface();
    reset_playback_state();
    engine::reset_engine_hooks();
}

TEST(EngineWiring, CommandFortyOneReachesTheReceiversTakeoverTimer) {
    connect_engine_to_console();
    reset_output_seams();
    output_engine.engine_tick = 4321;
    universe_input_monitor[6].takeover_timer = 0;
    universe_input_monitor[6].input_start_tick = 0;
    engine::engine_hooks().set_input_timestamp(6, 1);
    EXPECT_EQ(universe_input_monitor[6].takeover_timer, 4321u);
    EXPECT_EQ(universe_input_monitor[6].input_start_tick, 0u);
    engine::reset_engine_hooks();
}

// Core start opens the Keldnet socket once the address is known, whatever "Corvane Wings and
// Interfaces" says: that setting switches only the Keldnet stage.
TEST(EngineWiring, CoreStartOpensTheKeldnetSocketWithTheWingsSettingOff) {
    REQUIRE_PRIVATE_NETWORK();
    connect_engine_to_console();
    reset_keldnet_state();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    set_setup_value(opt_wings_and_interfaces, 0);
    EXPECT_EQ(call_hook(SubsystemHook::open_keldnet_socket), 1);
    EXPECT_NE(keldnet_state.socket, 0);
    reset_keldnet_state();
    reset_setup_values();
    engine::reset_engine_hooks();
}

// A group FX finds each member head's channel of a wave attribute in the patch, and a palette
// value falls back on the patch facts of a channel.
TEST(EngineWiring, AnFxCopyReadsHeadChannelsAndPatchFactsFromThePatch) {
    connect_engine_to_console();
    ASSERT_TRUE(allocate_channel_slots());
    static Personality three{};
    three.channel_count = 3;
    const uint32_t attributes[3] = {0, 5, 5};
    for (uint32_t k = 0; k < 3; ++k) {
        ChannelSlot& c = channel_slot_table[10 + k];
        c.personality = &three;
        c.head_offset = uint16_t(k);
        c.attribute = attributes[k];
    }
    channel_slot_table[11].patch_flags = patch_fine;
    const auto head_channel = engine::engine_hooks().head_channel;
    EXPECT_EQ(head_channel(10, 0), 10u);
    EXPECT_EQ(head_channel(10, 5), 12u);   // 11 is its fine channel
    EXPECT_EQ(head_channel(10, 7), 0u);    // no such attribute
    EXPECT_EQ(head_channel(11, 5), 0u);    // not a head's first channel
    EXPECT_EQ(head_channel(20, 0), 0u);    // not patched

    channel_slot_table[12].element = 2;
    channel_slot_table[12].default_value = 0x100 | 77;
    channel_slot_table[12].vdim_link = 10;
    engine::FxShowChannel info{};
    ASSERT_TRUE(engine::engine_hooks().channel_info(12, &info));
    EXPECT_EQ(info.attribute, 5);
    EXPECT_EQ(info.element, 2);
    EXPECT_EQ(info.head_first, 10u);
    EXPECT_EQ(info.home, 77);
    EXPECT_EQ(info.partner, 10u);
    EXPECT_FALSE(engine::engine_hooks().channel_info(20, &info));   // not patched
    reset_channel_slots();
    engine::reset_engine_hooks();
}

// A "Heads" wing fader drives each head's intensity: a dimmer's own, an LED's virtual dimmer that
// its red channel links to, else (no link) the head's first channel.
TEST(EngineWiring, AHeadsWingFaderDrivesAnLedsVirtualDimmer) {
    connect_engine_to_console();
    ASSERT_TRUE(allocate_channel_slots());
    static Personality dimmer{}, led{};
    std::fill(std::begin(dimmer.coarse_channel_of), std::end(dimmer.coarse_channel_of), no_channel_index);
    std::fill(std::begin(led.coarse_channel_of), std::end(led.coarse_channel_of), no_channel_index);
    dimmer.channel_count = 1;
    dimmer.coarse_channel_of[0] = 0;
    led.channel_count = 3;
    for (uint16_t k = 0; k < 3; ++k) led.coarse_channel_of[16 + k] = k;
    channel_slot_table[1].personality = &dimmer;
    for (uint32_t k = 0; k < 3; ++k) {
        channel_slot_table[10 + k].personality = &led;
        channel_slot_table[10 + k].head_offset = uint16_t(k);
        channel_slot_table[20 + k].personality = &led;
        channel_slot_table[20 + k].head_offset = uint16_t(k);
    }
    channel_slot_table[10].vdim_link = 40;
    channel_slot_table[40].personality = &dimmer;
    static uint32_t order[3] = {1, 10, 20};
    uint32_t* const saved_order = head_start_order;
    const uint32_t saved_count = patched_head_count;
    head_start_order = order;
    patched_head_count = 3;
    const auto channel_of = engine::engine_hooks().head_intensity_channel;
    EXPECT_EQ(channel_of(0), 1u);
    EXPECT_EQ(channel_of(1), 40u);
    EXPECT_EQ(channel_of(2), 20u);
    head_start_order = saved_order;
    patched_head_count = saved_count;
    reset_channel_slots();
    engine::reset_engine_hooks();
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A channel's network address comes from the console's own universe table: its universe's
// output or input port address, 0 when the universe has no network output or input.
TEST(EngineWiring, AChannelsNetworkAddressIsItsUniversesPortAddress) {
    connect_console_program();
    const UniverseTable saved = settings_record_state.universes;
    UniverseTable& t = settings_record_state.universes;
    t = UniverseTable{};
    t.flags[1] = universe_output_enabled | universe_artnet_output | universe_sacn_input;
    set_universe_output_address(t, 1, 0x105);
    set_universe_input_address(t, 1, 7);
    EXPECT_EQ(channel_output_address(512 + 3), 0x105u * 512 + 3);
    EXPECT_EQ(channel_input_address(512 + 3), 7u * 512 + 3);
    EXPECT_EQ(channel_output_address(3), 0u) << "universe 1 has no network output";
    EXPECT_EQ(channel_input_address(3), 0u);
    t.flags[1] = universe_output_enabled;   // DMX out only
    EXPECT_EQ(channel_output_address(512 + 3), 0u);
    t = saved;
    reset_subsystem_hooks();
    reset_base_stage_functions();
}

TEST(EngineWiring, ConnectedHooksLeaveTheUnconnectedLists) {
    engine::reset_engine_hooks();
    reset_output_seams();
    connect_console_program();
    std::vector<std::string> names;
    engine::list_unconnected_engine_hooks(names);
    for (const char* connected : {"set_input_timestamp", "group_heads", "head_channel", "channel_info", "set_playback_fader_level",
                                  "stored_playback_level", "set_channel_programmer_value", "select_head",
                                  "recording_allowed", "head_selection_empty", "vis_set_dmx_buffer", "vis_live_dmx_buffer",
                                  "takeover_peer_known", "feed_grids", "set_motor_fader", "poll_live_frames"})
        EXPECT_FALSE(listed(names, connected)) << connected;
    names.clear();
    list_unconnected_output_hooks(names);
    // The multi-console code answers for the console packets and whom to obey.
    for (const char* connected : {"is_linked_console", "handle_console_request", "record_console_reply"})
        EXPECT_FALSE(listed(names, connected)) << connected;
    engine::reset_engine_hooks();
    reset_subsystem_hooks();
    reset_base_stage_functions();
}

// The renderer sees a 3D grid's depth as its layer count, so a volume show plays every slice.
TEST(EngineWiring, TheStatusFlagsShowRdmDmxTestAndAnAddressNoInterfaceHolds) {
    connect_engine_to_console();
    console_settings.universe_count = 2;
    UniverseTable& t = settings_record_state.universes;
    t = UniverseTable{};
    t.flags[0] = universe_output_enabled | universe_artnet_output;
    // Loopback holds 127.0.0.1/8 on every machine; 10.99.99.99/8 is held by none in the test.
    struct Case {
        const char* address;
        const char* mask;
        uint32_t second_word;
        int rdm_mode;
        const char* flags;
    } cases[] = {
        {"127.0.0.1", "255.0.0.0", 0, 0, ""},
        {"10.99.99.99", "255.0.0.0", 0, 0, "Inv Net "},
        {"127.0.0.1", "255.0.0.0", 0x08, 0, "DMXTest "},
        {"127.0.0.1", "255.0.0.0", 0, 1, "RDM Readdr "},
        {"127.0.0.1", "255.0.0.0", 0, 2, "RDM Repatch "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        set_setup_value(opt_ip_address, inet_addr(c.address));
        set_setup_value(opt_subnet_mask, inet_addr(c.mask));
        t.second[1] = c.second_word;
        rdm_set_patch_mode(c.rdm_mode);
        char text[256] = "";
        format_status_flags(text);
        EXPECT_STREQ(text, c.flags);
    }
    rdm_set_patch_mode(0);
    t = UniverseTable{};
    reset_setup_values();
    reset_subsystem_hooks();
}

TEST(EngineWiring, AGridsDepthReachesThePixelMapsAsItsLayers) {
    connect_pixel_maps_to_console();
    for (const uint16_t depth : {uint16_t(0), uint16_t(1), uint16_t(3)}) {
        Grid* g = new_grid(7, 4, 2, 2);
        ASSERT_NE(g, nullptr);
        g->depth = depth;
        grid_table[7] = g;
        engine::PixelGridView view;
        ASSERT_TRUE(engine::engine_hooks().open_pixel_grid(7, &view));
        engine::engine_hooks().close_pixel_grid(7);
        EXPECT_EQ(view.layers, depth ? depth : 1) << depth;
        EXPECT_EQ(view.width, 4);
        grid_table[7] = nullptr;
        free_grid(g);
    }
    engine::reset_engine_hooks();
}

// A media item as a pixel-map source: the engine's ask for its icon is drawn into the instance's
// thumbnail picture and handed to the engine; an item without an icon is handed over as missing.
TEST(EngineWiring, AMediaItemsIconBecomesTheThumbnailPictureTheEngineAskedFor) {
    start_connected_console();
    constexpr uint32_t thumbnail = 2018, media_id = 128u << 24 | 5;
    QPixmap green(64, 64);
    green.fill(QColor(0, 255, 0));
    touch_icon_cache_entry(media_id)->icon = QIcon(green);
    engine::EngineCommand ask;
    ask.type = engine::ev_picture_request;
    ask.args[0] = thumbnail;
    ask.args[1] = media_id;
    ask.args[2] = engine::picture_load;
    engine::engine_event_handlers().picture_request(ask);
    engine::take_prepared_pictures();
    const engine::PixelPicture* pic = engine::pixel_picture(thumbnail);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, 64);
    EXPECT_EQ(pic->height, 64);
    EXPECT_EQ(pic->frame(0)[0] & 0xffffffu, 0x00ff00u);
    ASSERT_NE(picture_table[thumbnail], nullptr);

    ask.args[1] = 128u << 24 | 6;   // no icon cached
    engine::engine_event_handlers().picture_request(ask);
    engine::take_prepared_pictures();
    EXPECT_NE(engine::pixel_picture(thumbnail), nullptr);   // a failure installs nothing

    // Another show: the pictures go on both sides.
    run_show_table_clearers();
    EXPECT_EQ(picture_table[thumbnail], nullptr);
    engine::take_prepared_pictures();
    EXPECT_EQ(engine::pixel_picture(thumbnail), nullptr);
    engine::reset_pixel_pictures();
    engine::reset_engine_hooks();
}

// A grid's live picture of the embedded player: the first engine step that asks makes the player's
// buffered copy at that grid's size and reads black from it at once, before any picture came. The
// copy is kept for the run at that size: a later entry's grid of another size reads it as made.
TEST(EngineWiring, TheFirstEngineStepMakesTheEmbeddedCopyAndReadsBlack) {
    start_connected_console();
    reset_media_server_table();
    ASSERT_EQ(media_server_add(media_stelmar, "Stelmar", 0, 0, 0, media_flag_enabled, 0), 1);
    const int entry = int(media_server_last_added());
    auto engine_step = [entry](uint16_t* width, uint16_t* height) {
        std::vector<uint32_t> read;
        std::thread([&] {
            if (const uint32_t* p = engine::engine_hooks().media_live_pixels(entry, width, height))
                read.assign(p, p + size_t(*width) * *height);
            engine::engine_hooks().media_live_done();
        }).join();
        return read;
    };
    refresh_media_server_snapshots();   // as each base-task pass does
    uint16_t width = 8, height = 4;
    const std::vector<uint32_t> first = engine_step(&width, &height);
    ASSERT_EQ(first.size(), 32u) << "the first step reads at once";
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint32_t p) { return (p & 0xffffff) == 0; })) << "black";
    // The entry is emptied and filled again; its grid is smaller.
    reset_media_server_table();
    ASSERT_EQ(media_server_set_next_slot(uint32_t(entry)), 1);
    ASSERT_EQ(media_server_add(media_stelmar, "Stelmar", 0, 0, 0, media_flag_enabled, 0), 1);
    refresh_media_server_snapshots();
    width = 6, height = 3;
    EXPECT_EQ(engine_step(&width, &height).size(), 32u);
    EXPECT_EQ(width, 8) << "the size it was made at";
    EXPECT_EQ(height, 4);
    reset_media_server_table();
    engine::reset_engine_hooks();
}

// A live frame on the wire: the renderer's first ask opens the receiver on the console's
// interface, and a trusted host's datagram to UDP 6550 becomes the slot's picture.
TEST(EngineWiring, ALiveFrameOnUdp6550ReachesTheRenderersSlot) {
    REQUIRE_PRIVATE_NETWORK();
    connect_pixel_maps_to_console();
    const uint32_t loopback = make_ipv4(127, 0, 0, 1);
    output_engine.ip_address = loopback;
    ASSERT_TRUE(allow_peer(loopback));
    engine::engine_tick = 500;
    uint16_t width = 0, height = 0;
    EXPECT_EQ(engine::engine_hooks().poll_live_frames(1, &width, &height), nullptr) << "nothing came yet";
    EXPECT_EQ(listening_addresses(false, 6550), std::vector<std::string>{"0.0.0.0%lo:6550"});

    // "KLLF", slot 1, width 2, height 1, 6 bytes: two pixels.
    const uint8_t datagram[] = {'K', 'L', 'L', 'F', 1, 0, 0, 0, 2, 0, 1, 0, 6, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(sender, 0);
    ASSERT_EQ(send_datagram(sender, loopback, 6550, datagram, sizeof datagram), int(sizeof datagram));
    const uint32_t* frame = nullptr;
    EXPECT_TRUE(test_waits::wait_until([&] {
        ++engine::engine_tick;
        return (frame = engine::engine_hooks().poll_live_frames(1, &width, &height)) != nullptr;
    }));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(frame[0], 0x102030u);
    EXPECT_EQ(frame[1], 0x405060u);
    EXPECT_EQ(engine::engine_hooks().poll_live_frames(0, &width, &height), nullptr) << "another slot holds nothing";
    // The engine's reset forgets the picture until its sender sends again.
    engine::engine_init();
    EXPECT_EQ(engine::engine_hooks().poll_live_frames(1, &width, &height), nullptr);
    close_socket(sender);
    stop_pixel_map_media();
    EXPECT_TRUE(listening_addresses(false, 6550).empty());
    engine::reset_engine_hooks();
    reset_peer_trust();
    output_engine.ip_address = 0;
}

}  // namespace
