// The visualiser in the connected console: a head lit through the engine shows the engine's
// published levels at the next tick, and the engine's frame choice and the show's group changes
// reach the visualiser.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_tick.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/output/tests/artnet_loopback.h"
#include "core/output/tests/private_network.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/programmer.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/show_hooks.h"
#include "core/show/vis_settings_seam.h"
#include "core/files/settings_record.h"
#include "core/output/universe_settings.h"
#include "vis/console_levels.h"
#include "vis/dmx_image.h"
#include "vis/network_inputs.h"
#include "vis/fixture.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "console/windows/tests/test_icons.h"
#include "console/windows/tests/widget_test_application.h"

#include "core/net/peer_trust.h"
#include "core/remote/wyg_link.h"
#include "core/input/setup_options.h"
#include "console/media/capture_link.h"
#include "core/engine/engine_clock.h"
#include "core/remote/position_tracker.h"
#include "core/input/core_startup.h"
#include "core/files/tests/engine_queue_drain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <iterator>

#include <QDir>
#include <QImage>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "console/patch/patch_vis.h"
#include "console/shell/main_window.h"
#include "console/windows/icon_cache.h"
#include "console/windows/window_hooks.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_widgets.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/icon_library.h"
#include "core/files/icon_files.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/services/data_paths.h"
#include "core/platform/tests/test_waits.h"

namespace {

uint32_t input_bits_for_test() {
    return universe_artnet_input | universe_pathport_input | universe_sacn_input | universe_shownet_input;
}

class VisWiring : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        clear_layout_items();
        clear_group_table();
        connect_console_program();
    }
    void TearDown() override {
        while (vis_has_views()) vis_remove_view();
        clear_layout_items();
        clear_group_table();
        // Unpatched before their types go: no later test finds a channel of a freed type.
        reset_channel_slots();
        clear_personality_list();
        reset_vis_hooks();
        reset_show_hooks();
        engine::reset_engine_hooks();
        reset_subsystem_hooks();
        reset_base_stage_functions();
        reset_setup_values();
        EngineTest::TearDown();
    }
    void level(uint32_t channel, uint8_t value) {
        engine::EngineCommand c;
        c.type = engine::cmd_channel_test_level;
        c.args[0] = channel;
        c.args[1] = 0x100u | value;
        engine::post_engine_command(c);
    }
    void engine_tick() {
        clock.advance_ms(30);
        engine::engine_tick_once();
    }
};

TEST_F(VisWiring, AnRgbHeadLitThroughTheEngineShowsItsLevelsAtTheNextTick) {
    ASSERT_EQ(patch_personality_at(1, 1, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    const uint32_t item = create_head_layout_item(1);
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    level(1, 255);
    level(2, 0);
    level(3, 128);
    engine_tick();
    vis_update_rooms();
    auto* head = dynamic_cast<Vis::Fixture*>(live->object(item));
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->elements.size(), 1u);
    EXPECT_FLOAT_EQ(head->elements[0].colour.x(), 1.0f);
    EXPECT_FLOAT_EQ(head->elements[0].colour.y(), 0.0f);
    EXPECT_FLOAT_EQ(head->elements[0].colour.z(), 128.0f / 255.0f);
}

// Focusing from the current position starts from the console's output, read at the tick also
// with no 3D view open (the stage plot alone focuses too), and not from a preview a view shows.
TEST_F(VisWiring, TheCurrentPositionOfAHeadIsItsOutputWithOrWithoutAView) {
    ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
    rebuild_patch_indexes();
    post_full_patch_to_engine();
    create_head_layout_item(1);
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    const uint32_t pan = vis_attribute_channels(1, attribute_pan).coarse;
    ASSERT_NE(pan, 0u);
    // The fine byte is the engine's own matter: the coarse one fixes the level to 1/256.
    const struct {
        bool view;
        uint8_t coarse;
    } cases[] = {{false, 0x40}, {true, 0xC0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        if (c.view) vis_add_view();
        level(pan, c.coarse);
        engine_tick();
        vis_update_rooms();
        EXPECT_NEAR(vis_output_attribute_level(1, attribute_pan), c.coarse / 255.0, 1.0 / 256);
    }
    // A view showing the preview frame: the current position is still the output.
    vis_set_dmx_buffer(engine::buffer_preview_output);
    engine_tick();
    vis_update_rooms();
    EXPECT_NEAR(vis_output_attribute_level(1, attribute_pan), 0xC0 / 255.0, 1.0 / 256);
    vis_set_dmx_buffer(engine::buffer_output);
}

// The "vis" stage of the connected console runs both of its owners: the rooms follow the engine,
// and the visualiser DMX link takes the companion's levels from a trusted peer.
TEST_F(VisWiring, TheVisStageRunsTheVisualiserDmxLinkAndTheTicksUpdateStepTheRooms) {
    REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(allocate_programmer());
    ASSERT_EQ(patch_personality_at(1, 1, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    const uint32_t item = create_head_layout_item(1);
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    settings_record_state.universes.flags[0] |= universe_wyg_output;
    reset_peer_trust();
    allow_peer(inet_addr("127.0.0.1"));
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));   // the console's interface
    run_base_stage(BaseStage::vis);   // opens the link's socket

    // Type 5 in the universe form: channel 1 of universe 1 at 200.
    uint8_t m[20] = {'Z', 'O', 'V', 'R', 1, 0, 5, 0};
    m[11] = 0x80;   // address form: universe 0
    m[12] = 1;      // one entry
    m[14] = 1;      // from channel 1
    m[16] = 1;      // offset 1
    m[18] = 200;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(wyg_link_port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(sendto(s, m, sizeof m, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(sizeof m));
    close(s);
    level(1, 255);
    engine_tick();
    test_waits::wait_until([] {
        run_base_stage(BaseStage::vis);
        return channel_slot_table[1].value == 200;
    });
    EXPECT_EQ(channel_slot_table[1].value, 200) << "the link's receive ran in the stage";
    EXPECT_EQ(live->object(item), nullptr) << "the rooms follow in their own step";
    EXPECT_EQ(call_hook(SubsystemHook::vis_update_rooms), 1);
    auto* head = dynamic_cast<Vis::Fixture*>(live->object(item));
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->elements[0].colour.x(), 1.0f) << "the rooms' pass ran in the update step";
    settings_record_state.universes.flags[0] &= ~universe_wyg_output;
    reset_wyg_link();
    reset_peer_trust();
    free_programmer();
}

TEST_F(VisWiring, AHeadSelectedInTheConsoleIsFocusedFromTheRoomThroughTheEngine) {
    REQUIRE_PRIVATE_NETWORK();
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    Listener peer("127.255.255.255", artnet_loopback_port);
    ASSERT_GT(peer.socket, 0);
    configure_universes(1, 0x80000000u | 0x01000000u);   // output on, Art-Net
    set_output_settings(0, 0);
    send_artnet_on_loopback();
    ASSERT_TRUE(allocate_programmer());
    ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
    rebuild_patch_indexes();
    post_full_patch_to_engine();
    const uint32_t item = create_head_layout_item(1);
    LayoutItem* placed = find_layout_item(item);
    ASSERT_NE(placed, nullptr);
    placed->y = 6;
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    engine_tick();
    vis_update_rooms();
    auto* head = dynamic_cast<Vis::MovingHeadFixture*>(live->object(item));
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->flags & 2);

    select_head_and_update(1, false);
    vis_update_rooms();
    EXPECT_TRUE(head->flags & 2);
    EXPECT_EQ(head->selectionNumber, 1u);
    EXPECT_TRUE(live->hasCvSelection);

    // Aim two metres forward of the point below the head.
    const QVector3D target = head->pivot + QVector3D(0, -head->pivot.y(), 2);
    const auto [pan, tilt] = head->panTiltForPoint(target, true, 0.5);
    ASSERT_GE(tilt, 0);
    ASSERT_LE(tilt, 1);
    live->focusSelection(target);
    while (peer.take(50)) {
    }
    for (int i = 0; i < 4; ++i) engine_tick();
    std::vector<uint8_t> last;
    while (auto packet = peer.take(200)) last = *packet;
    ASSERT_FALSE(last.empty()) << "no ArtDmx was sent";
    const std::string data = tshark_artdmx_fields(last, "cv-vis-focus");
    ASSERT_EQ(data.substr(0, 4), "512\t") << data;
    const AttributeChannels p = vis_attribute_channels(1, attribute_pan), t = vis_attribute_channels(1, attribute_tilt);
    ASSERT_NE(p.fine, 0u);
    ASSERT_NE(t.fine, 0u);
    const uint32_t pan16 = uint32_t(pan * 65535), tilt16 = uint32_t(tilt * 65535);
    auto byte = [&](uint32_t ch) { return std::stoi(data.substr(4 + 2 * (ch - 1), 2), nullptr, 16); };
    EXPECT_EQ(uint32_t(byte(p.coarse)), pan16 >> 8) << data;
    EXPECT_EQ(uint32_t(byte(t.coarse)), tilt16 >> 8) << data;
    // The fine bytes are in the programmer (the engine's output of fine channels is its own matter).
    EXPECT_EQ(slot_of(p.fine)->value, pan16 & 0xFF);
    EXPECT_EQ(slot_of(t.fine)->value, tilt16 & 0xFF);

    // A point the head cannot reach leaves it where it is, with the error on the command line.
    head->tiltRange = 10;
    live->focusSelection(head->pivot + QVector3D(0, 3, 0.5f));
    for (int i = 0; i < 3; ++i) engine_tick();
    std::vector<uint8_t> after(512);
    engine::read_published_frame(engine::PublishedFrame::output, 1, after.data(), 512);
    EXPECT_EQ(after[t.coarse - 1], tilt16 >> 8);
    EXPECT_EQ(after[p.coarse - 1], pan16 >> 8);
    bool told = false;
    for (const auto& m : recent_command_line_messages()) told = told || m.text.find(Vis::focus_failed_message) != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(VisWiring, NetworkInputsForTheMultiConsoleViewsReachTheEngineAsItsUniverseTable) {
    UniverseTable& console = settings_record_state.universes;
    console = UniverseTable{};
    console.flags[0] = universe_output_enabled | universe_sacn_output | 0x3;   // sACN out on port 3
    ASSERT_EQ(vis_enable_network_inputs(300, true), 1);
    for (uint32_t u : {0u, 1u, 199u}) {
        EXPECT_TRUE(console.flags[u] & universe_artnet_input) << u;
        EXPECT_FALSE(console.flags[u] & universe_sacn_input) << u;
    }
    // The 300 asked for stop at the table's 200 universes: nothing is written past its end.
    static_assert(std::size(UniverseTable{}.flags) == 200);
    EXPECT_TRUE(console.flags[0] & universe_output_enabled);   // the output stays as it was
    engine_tick();
    // The engine took the table from its command queue.
    EXPECT_TRUE(engine::engine_universe_flags(0) & universe_artnet_input);
    EXPECT_FALSE(engine::engine_universe_flags(0) & universe_sacn_input);
    EXPECT_EQ(console.flags[1] & 0xF0u, 0x10u);   // input port address 1

    ASSERT_EQ(vis_enable_network_inputs(2, false), 1);
    engine_tick();
    EXPECT_TRUE(engine::engine_universe_flags(0) & universe_sacn_input);
    EXPECT_FALSE(engine::engine_universe_flags(0) & universe_artnet_input);
    EXPECT_EQ(table_output_address(console, 0), 3);
    EXPECT_EQ(console.flags[0] & 0xF0u, 0x30u);   // its own output port as its input
    EXPECT_FALSE(console.flags[1] & input_bits_for_test());   // no network output: no input
}

TEST_F(VisWiring, GroupChangesOfTheShowReachTheLiveRoom) {
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    show_hooks().vis_update_group(12);   // no such group on the console: the room drops it
    EXPECT_EQ(live->groups.count(12), 0u);
    EXPECT_TRUE(subsystem_hook_connected(SubsystemHook::vis_reset_settings));
    vis_update_flags = 0;
    call_hook(SubsystemHook::vis_reset_settings);
    EXPECT_TRUE(vis_update_flags & layout_items_changed);
}

// The console's re-initialisation (a programming mode chosen, a show taken over) hands its
// visualiser settings to the open views at once, not only when a new show is loaded.
TEST_F(VisWiring, TheConsolesReInitialisationGivesTheOpenViewsItsVisualiserSettings) {
    const VisSettings kept = vis_settings;
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    vis_settings.render_options = 0x1400;
    vis_settings.beam_brightness = 0.25f;
    vis_settings.room_brightness = 0.75f;
    vis_settings.focus_base_type = 1;
    vis_settings.focus_base_palette = 12;
    vis_update_flags = 0;
    reinit_after_show_load(false);
    engine_tick();   // the engine takes what the re-initialisation posted
    EXPECT_EQ(settings->renderOptions, 0x1400u);
    EXPECT_EQ(settings->beamBrightness, 0.25f);
    EXPECT_EQ(settings->roomBrightness, 0.75f);
    EXPECT_EQ(settings->focusBaseType, 1u);
    EXPECT_EQ(settings->focusBasePalette, 12u);
    EXPECT_TRUE(vis_update_flags & layout_items_changed);
    EXPECT_FALSE(vis_update_flags & layout_new_show);
    settings.reset();
    vis_settings = kept;
}

TEST_F(VisWiring, ASnapshotTheVisualiserFinishesIsDrawnAnewFromItsFile) {
    widget_test_application();
    const uint32_t icon = 0x2A000007;
    cache_plain_icon(icon, Qt::red);
    ASSERT_FALSE(find_cached_icon(icon)->icon.isNull());
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    live->snapshotComplete(icon);
    // The cached picture is gone: the next paint reads the snapshot's file.
    ASSERT_NE(find_cached_icon(icon), nullptr);
    EXPECT_TRUE(find_cached_icon(icon)->icon.isNull());
    reset_icon_cache_entries();
}

// A snapshot arriving for the icon a fader button shows repaints the button: its face is written
// anew from the playback legends, so the new picture is drawn instead of the old one.
TEST_F(VisWiring, ASnapshotThatArrivesRepaintsTheFaderButtons) {
    widget_test_application();
    const uint32_t icon = 0x2A000008;
    cache_plain_icon(icon, Qt::red);
    PanelHost host;
    host.show();
    auto* fader = new SoftButton(&host, 300, soft_button_kind_fader);
    set_window_widget(300, fader);
    fader->setGeometry(0, 0, 80, 80);
    fader->show();
    host.watch(fader);
    set_soft_button_full(300, "PB1", "Cue", "", "", "", 0, int(icon), 0);
    QCoreApplication::processEvents();
    host.clear_paints();
    vis_get_room(vis_live_room)->snapshotComplete(icon);
    QCoreApplication::processEvents();
    EXPECT_GE(host.paints.size(), 1);
    set_window_widget(300, nullptr);
    reset_icon_cache_entries();
}

// A cue recorded while a 3D view is open asks the room for its snapshot under a new generated
// icon id; without a view, or with "Icon size" set to make no snapshots, the cue gets none. The
// picture a view draws lands in the show's icon folder, where the icon library reads it.
TEST_F(VisWiring, ARecordedCueAsksTheOpenViewForItsSnapshotIconAndThePictureIsStored) {
    widget_test_application();
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    QSignalSpy asked(live.get(), &Vis::Room::snapshotRequested);
    EXPECT_EQ(request_cue_snapshot_icon(0), 0u);   // no view
    vis_add_view();
    programmer_options.icon_size = 5;
    EXPECT_EQ(request_cue_snapshot_icon(0), 0u);
    programmer_options.icon_size = 0;
    const uint32_t icon = request_cue_snapshot_icon(0);
    EXPECT_EQ(icon & 0xFF000000u, 0x2A000000u);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toUInt(), icon);

    QTemporaryDir dir;
    set_show_folder_setting(dir.path() + "/show");
    ASSERT_NE(vis_hooks().write_snapshot_icon, nullptr);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(250, 120, 0));
    vis_hooks().write_snapshot_icon(icon, picture);
    IconEntry back;
    back.id = icon;
    IconLibrary::loadIcon(back, true);
    ASSERT_FALSE(back.icon.isNull());
    const QImage read = back.icon.pixmap(64, 64).toImage();
    EXPECT_EQ(qRed(read.pixel(32, 32)), 250);
    EXPECT_EQ(qGreen(read.pixel(32, 32)), 120);
    reset_icon_cache_entries();
    set_show_folder_setting(QString());
}

// Without a 3D view but with the Capture link up, a recorded cue's snapshot is asked of Capture's
// live view under the new icon id.
TEST_F(VisWiring, WithoutAViewARecordedCueAsksCaptureForItsSnapshot) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length), 0);
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "/shows/capture.shw");
    ASSERT_EQ(capture_connect(htonl(INADDR_LOOPBACK), ntohs(a.sin_port)), 1);
    const int link = ::accept(server, nullptr, nullptr);
    ::close(server);
    ASSERT_GE(link, 0);
    const uint32_t icon = request_cue_snapshot_icon(0);
    EXPECT_EQ(icon & 0xFF000000u, 0x2A000000u);
    reset_capture_link();
    current_show_name[0] = 0;
    drain_engine_queue();
    // The console's name, then the live-view status request (CAEX 0x100, 28 bytes).
    std::vector<uint8_t> stream;
    uint8_t chunk[512];
    for (ssize_t n; (n = ::read(link, chunk, sizeof chunk)) > 0;) stream.insert(stream.end(), chunk, chunk + n);
    ::close(link);
    ASSERT_GE(stream.size(), 24u);
    const size_t first = stream[8] | stream[9] << 8;
    ASSERT_EQ(stream.size(), first + 28);
    const uint8_t* status = stream.data() + first;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(status) + 16, 4), "CAEX");
    EXPECT_EQ(status[20] | status[21] << 8 | status[22] << 16, 0x100);
    EXPECT_EQ(status[8], 28);
}

// The live room marks the console's trackers updated within the last 60 engine ticks, stale from
// 16 ticks on, with the tracker's name or else its number.
TEST_F(VisWiring, TheLiveRoomMarksTheRecentlyUpdatedTrackers) {
    reset_position_tracker();
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    const uint32_t was = engine::engine_tick.load();
    const auto take_at = [](uint32_t tick, const std::string& text) {
        engine::engine_tick.store(tick);
        take_cv_track_datagram(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    take_at(100, "7,7,7,2,Old\n");
    take_at(144, "4,5,6,1,\n");
    take_at(145, "1,2,3,0,Bob\n");
    engine::engine_tick.store(160);
    vis_update_rooms();
    engine::engine_tick.store(was);
    const struct {
        int index;
        bool active, stale;
        const char* label;
    } expected[] = {{0, true, false, "Bob"}, {1, true, true, "1"}, {2, false, false, ""}, {3, false, false, ""}};
    for (const auto& e : expected) {
        const Vis::TrackerMark& m = live->trackers[e.index];
        EXPECT_EQ(m.active, e.active) << e.index;
        if (!e.active) continue;
        EXPECT_EQ(m.stale, e.stale) << e.index;
        EXPECT_EQ(m.label.toStdString(), e.label) << e.index;
    }
    EXPECT_EQ(live->trackers[0].position, QVector3D(1, 2, 3));
    reset_position_tracker();
}

}  // namespace

// The PATCH window's visualiser button opens the visualiser as the main window's ShowVis does: its
// Visualiser menu follows at once (the window itself needs GL; the show stands in for it here).
TEST_F(VisWiring, ThePatchWindowsVisualiserButtonOpensItThroughTheMainWindow) {
    widget_test_application();
    static bool shown;
    shown = false;
    WindowHooks& w = window_hooks();
    const WindowHooks kept = w;
    w.show_visualiser = [] { shown = true; };
    w.visualiser_shown = [] { return shown; };
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    {
        CvMainWindow window(1, argv, nullptr, nullptr);
        auto entry = [&window](const char* text) -> QAction* {
            for (QAction* m : window.menuBar()->actions())
                if (m->menu())
                    for (QAction* a : m->menu()->actions())
                        if (a->text() == text) return a;
            return nullptr;
        };
        QAction* reset = entry("Reset Vis position");
        QAction* old = entry("Use old renderer");
        ASSERT_TRUE(reset && old);
        ASSERT_FALSE(reset->isEnabled());
        EXPECT_EQ(patch_vis_command(205, false), 1);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(reset->isEnabled());
        EXPECT_FALSE(old->isEnabled());
    }
    w = kept;
}
