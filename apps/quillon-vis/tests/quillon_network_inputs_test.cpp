// The visualiser hears sACN and Pathport where a universe listens on them: the socket opens with
// the universe setup, and a console's levels land in the frame the rooms read. Real sockets, in a
// private network namespace, unicast to the loopback address from another loopback host. Once no
// universe listens on a protocol its socket is closed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <thread>

#include "apps/quillon-vis/quillon_wiring.h"
#include "core/files/settings_record.h"
#include "core/services/data_paths.h"
#include "core/output/output_seams.h"
#include "core/output/pathport.h"
#include "core/output/pathport_codec.h"
#include "core/output/sacn.h"
#include "core/output/sacn_codec.h"
#include "core/output/shownet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/net/comms_message.h"
#include "core/net/vis_link.h"
#include "core/input/core_startup.h"
#include "core/platform/socket.h"
#include "core/programmer/playback_seam.h"
#include "core/show/layout_items.h"
#include "vis/render_config.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/zovr_receiver.h"

// Last: the Qt headers define keywords the core's headers use as names.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(QuillonNetworkInputs, AUniverseListeningOnSacnOrPathportShowsTheLevelsSentToIt) {
    REQUIRE_PRIVATE_NETWORK();
    connect_quillon_program();
    output_engine.ip_address = make_ipv4(127, 0, 0, 1);
    output_engine.subnet_mask = make_ipv4(255, 0, 0, 0);
    const uint32_t sender_ip = make_ipv4(127, 0, 0, 2);
    uint8_t levels[512] = {};
    levels[0] = 200, levels[1] = 17;
    struct Case {
        const char* protocol;
        uint32_t input_flag, output_flag;
        uint16_t input_address;   // the universe the protocol numbers
        uint16_t port;
        int (*socket)();
        size_t (*build)(uint8_t* out, uint16_t address, const uint8_t* levels, uint32_t sender);
    };
    const Case cases[] = {
        {"sACN", universe_sacn_input, universe_sacn_output, 4, sacn_port, [] { return sacn_state.socket; },
         [](uint8_t* out, uint16_t address, const uint8_t* v, uint32_t) {
             uint8_t cid[16] = {1, 2, 3};
             uint8_t packet[sacn_packet_size];
             const size_t n = build_sacn_packet(packet, cid, 100, 1, uint16_t(address + 1), v);
             std::copy(packet, packet + n, out);
             return n;
         }},
        {"Pathport", universe_pathport_input, universe_pathport_output, 4, pathport_port, [] { return pathport_state.socket; },
         [](uint8_t* out, uint16_t address, const uint8_t* v, uint32_t sender) {
             return build_pathport_dmx(out, 1, sender, address, v, 512);
         }},
    };
    UniverseTable& t = settings_record_state.universes;
    for (const Case& c : cases) {
        t.flags[2] = universe_output_enabled | c.input_flag;
        set_universe_input_address(t, 2, c.input_address);   // universe 3 listens
        EXPECT_EQ(quillon_vis_base_task(), 1) << "a pass reports itself done, whatever the rooms did";
        ASSERT_NE(c.socket(), 0) << c.protocol;

        uint8_t packet[1500];
        const size_t n = c.build(packet, c.input_address, levels, sender_ip);
        ASSERT_GT(n, 0u) << c.protocol;
        int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_NE(sender, 0);
        // From another host: the visualiser's own address never feeds its input.
        ASSERT_TRUE(bind_socket(sender, sender_ip, 0));
        uint8_t frame[3 * 512] = {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (frame[2 * 512] != 200 && std::chrono::steady_clock::now() < end) {
            send_datagram(sender, make_ipv4(127, 0, 0, 1), c.port, packet, n);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            quillon_vis_base_task();
            vis_hooks().read_dmx_frame(VisFrame::dmx_input, frame, sizeof frame);
        }
        close_socket(sender);
        EXPECT_EQ(frame[2 * 512], 200) << c.protocol;
        EXPECT_EQ(frame[2 * 512 + 1], 17) << c.protocol;
        EXPECT_EQ(frame[0], 0) << c.protocol;   // universe 1 listens to neither
        // No universe listens any more: the socket stays open, as it listens from the start,
        // and still while another universe only outputs on the protocol.
        const int open = c.socket();
        t.flags[2] = 0;
        t.flags[5] = universe_output_enabled | c.output_flag;
        quillon_vis_base_task();
        quillon_vis_base_task();
        EXPECT_EQ(c.socket(), open) << c.protocol;
        EXPECT_TRUE(udp_port_bound(c.port)) << c.protocol;
        t.flags[5] = 0;
    }
    reset_sacn_state();
    reset_pathport_state();
}

// The universe setup of the followed console routes its sACN output here: the visualiser's sACN
// socket joins the multicast group of every universe that now listens on sACN.
TEST(QuillonNetworkInputs, AConsolesUniverseSetupJoinsTheSacnGroupsOfItsUniverses) {
    REQUIRE_PRIVATE_NETWORK();
    connect_quillon_program();
    output_engine.ip_address = make_ipv4(127, 0, 0, 1);
    output_engine.subnet_mask = make_ipv4(255, 0, 0, 0);
    quillon_vis_base_task();
    const auto joined = [] {
        std::ifstream igmp("/proc/net/igmp");
        std::stringstream text;
        text << igmp.rdbuf();
        return text.str().find("0500FFEF") != std::string::npos;   // 239.255.0.5, sACN universe 5
    };
    ASSERT_FALSE(joined());
    const int universes = console_universe_count;
    console_universe_count = 3;
    std::vector<uint8_t> m(16 + 4 * 3, 0);
    put_u16(m.data() + 12, 3);
    put_u16(m.data() + 14 + 4 * 2, 4);       // universe 3: address 4 ...
    put_u16(m.data() + 16 + 4 * 2, 4);       // ... over sACN
    EXPECT_EQ(handle_universe_setup(m.data(), uint32_t(m.size())), 1);
    EXPECT_NE(sacn_state.socket, 0);
    EXPECT_TRUE(joined());
    console_universe_count = universes;
    UniverseTable& t = settings_record_state.universes;
    for (int u = 0; u < 3; ++u) t.flags[u] = t.second[u] = t.third[u] = 0;
    reset_sacn_state();
    reset_pathport_state();
}

// The consoles' DMX link listens on every address, whichever interface the visualiser chose:
// a console on the same machine reaches it through 127.0.0.1 too.
TEST(QuillonNetworkInputs, TheConsoleLinkListensOnEveryAddressWhateverTheInterface) {
    REQUIRE_PRIVATE_NETWORK();
    connect_quillon_program();
    // The passes go on until the link's socket is where it is wanted (it opens every 67 passes).
    const auto link_on = [](const std::string& wanted) {
        std::vector<std::string> found;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((found = listening_addresses(false, zovr_visualiser_port)) != std::vector<std::string>{wanted} &&
               std::chrono::steady_clock::now() < end)
            quillon_vis_base_task();
        std::string listed;
        for (const std::string& a : found) listed += a + " ";
        return listed;
    };
    for (const uint32_t chosen : {make_ipv4(127, 20, 0, 1), make_ipv4(127, 0, 0, 1)}) {
        use_quillon_interface(chosen, make_ipv4(255, 255, 255, 0));
        EXPECT_EQ(link_on("0.0.0.0:4912"), "0.0.0.0:4912 ") << chosen;
    }
}

// The stand-alone visualiser's rebuild tells the settings whether the show comes from a Pellix
// desk (console types 14 to 16), and its DMX cameras wait for a linked console.
TEST(QuillonWiring, APellixShowHidesTheSourceMenuAndCamerasWaitForALinkedConsole) {
    connect_quillon_program();
    ASSERT_NE(vis_hooks().show_is_pellix, nullptr);
    ASSERT_NE(vis_hooks().console_linked, nullptr);
    EXPECT_FALSE(vis_hooks().console_linked());   // no console link open
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    for (uint16_t type : {uint16_t(15), uint16_t(2)}) {
        playback_options.console_type = type;
        vis_update_flags |= layout_items_changed;
        vis_update_rooms();
        EXPECT_EQ(bool(settings->isPellix), type == 15) << type;
        EXPECT_EQ(bool(settings->showSourceMenu), type != 15) << type;
    }
    playback_options.console_type = 0;
    live.reset();
    settings.reset();
    reset_vis_hooks();
}

// The stand-alone visualiser's settings dialog is its 3D settings and its network tab: no tuning
// tabs, as it holds no tuning values of its own; its views draw with the defaults.
TEST(QuillonWiring, TheProgramHoldsNoTuningValuesSoItsSettingsShowNoTuningTabs) {
    Vis::vis_render_config().reset();
    connect_quillon_program();
    EXPECT_EQ(Vis::vis_render_config(), nullptr);
    reset_vis_hooks();
}

// A newly chosen interface moves the Pathport and ShowNet inputs with it at once, not on a later
// pass.
TEST(QuillonNetworkInputs, AChosenInterfaceReopensTheInputSocketsAtOnce) {
    REQUIRE_PRIVATE_NETWORK();
    connect_quillon_program();
    use_quillon_interface(make_ipv4(127, 0, 0, 1), make_ipv4(255, 0, 0, 0));
    close_socket(pathport_state.socket);
    close_socket(shownet_state.socket);
    ASSERT_EQ(pathport_state.socket, 0);
    ASSERT_TRUE(use_quillon_interface(make_ipv4(127, 0, 0, 1), make_ipv4(255, 255, 0, 0)));
    EXPECT_GT(pathport_state.socket, 0) << "Pathport's socket waited for a pass";
    EXPECT_GT(shownet_state.socket, 0) << "ShowNet's socket waited for a pass";
    EXPECT_TRUE(udp_port_bound(pathport_port));
    reset_pathport_state();
    reset_vis_hooks();
}

// A palette snapshot the visualiser draws becomes the icon file of the show's icons, and a console
// icon that a gobo or a form shows is read from the show's icon files as its texture picture.
TEST(QuillonWiring, ASnapshotIsWrittenAsTheShowsIconFileAndIconTexturesReadIt) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_network_inputs_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    connect_quillon_program();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_show_folder_setting(dir.path() + "/show");
    constexpr uint32_t icon = 0x2A000007;
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(250, 120, 0));
    ASSERT_NE(vis_hooks().write_snapshot_icon, nullptr);
    vis_hooks().write_snapshot_icon(icon, picture);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/show/icons/icon2a000007.mc2"));
    const QImage texture = vis_icon_image(icon);
    ASSERT_EQ(texture.size(), QSize(512, 512));
    EXPECT_EQ(qRed(texture.pixel(256, 256)), 250);
    EXPECT_EQ(qGreen(texture.pixel(256, 256)), 120);
    EXPECT_TRUE(vis_icon_image(0x2A000008).isNull());   // no such icon file
    set_show_folder_setting(QString());
    reset_vis_hooks();
}

}  // namespace
