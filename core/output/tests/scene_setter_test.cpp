#include "core/output/scene_setter.h"
#include "core/platform/tests/test_waits.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/serial_pty.h"
#include "core/platform/socket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The calls the received input reached, as "press(playback,button,pressed)" and the like.
std::vector<std::string> reached;

int record(const char* what, const HookArgs& a) {
    reached.push_back(std::string(what) + "(" + std::to_string(a.a) + "," + std::to_string(a.b) + "," +
                      std::to_string(a.c) + ")");
    return 1;
}

void record_input_hooks() {
    reached.clear();
    // The key handler reads the wings' setup words, which the stage's flags copy.
    for (int w = 0; w < 8; ++w) wing_setup_word[w] = scene_setter_settings.wing_flags[w];
    set_subsystem_hook(SubsystemHook::press_fader_button, [](const HookArgs& a) { return record("press", a); });
    set_subsystem_hook(SubsystemHook::set_fader_touch_state, [](const HookArgs& a) { return record("touch", a); });
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, [](const HookArgs& a) {
        reached.push_back("legend(" + std::to_string(a.a) + "," + a.text + ")");
        return 1;
    });
}

Bytes frame(uint8_t address, uint8_t type, const Bytes& data) {
    Bytes out(data.size() + scene_setter_frame_overhead);
    build_scene_setter_frame(out.data(), address, type, data.data(), data.size());
    return out;
}

// The console on 127.0.0.1/24; a listener on 127.0.0.255 takes its directed broadcasts. The
// operator's allow list names the scene setters at 127.0.0.2 and 127.0.0.7.
struct SceneSetterNetwork : ::testing::Test {
    int device = 0, listener = 0;
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        reset_peer_trust();
        allow_peer(make_ipv4(127, 0, 0, 2));
        allow_peer(make_ipv4(127, 0, 0, 7));
        console_role = 0;
        scene_setters = SceneSetters{};
        scene_setters.port = uint16_t(20000 + (::getpid() + 7) % 20000);
        scene_setter_settings = SceneSetterSettings{};
        scene_setter_settings.own_address = make_ipv4(127, 0, 0, 1);
        scene_setter_settings.subnet_mask = make_ipv4(255, 255, 255, 0);
        scene_setter_settings.wing_flags[0] = wing_scene_setters;   // addresses 1-6: slots 0-5
        scene_setter_settings.wing_base[0] = 1;
        scene_setter_settings.wing_flags[1] = wing_scene_setters;   // addresses 70-75: slots 6-11
        scene_setter_settings.wing_base[1] = 70;
        record_input_hooks();
        ASSERT_EQ(open_scene_setter_socket(), 1);
        listener = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        enable_socket_reuse(listener);
        ASSERT_TRUE(bind_socket(listener, make_ipv4(127, 0, 0, 255), scene_setters.port));
        set_socket_nonblocking(listener);
    }
    void TearDown() override {
        close_scene_setter_socket();
        close_socket(listener);
        close_socket(device);
        reset_subsystem_hooks();
        reset_peer_trust();
        for (uint32_t& w : wing_setup_word) w = 0;
    }
    void device_sends(unsigned b, unsigned c, unsigned d, const Bytes& bytes) {
        close_socket(device);
        device = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(device, make_ipv4(127, b, c, d), 0));
        ASSERT_EQ(send_datagram(device, make_ipv4(127, 0, 0, 1), scene_setters.port, bytes.data(), bytes.size()),
                  int(bytes.size()));
        EXPECT_TRUE(test_waits::wait_readable(scene_setters.socket));   // arrived for the next stage pass
    }
    void stage(uint32_t tick) {
        scene_setter_stage(tick);
    }
    // What the console sent since the last call.
    std::vector<Bytes> sent() {
        std::vector<Bytes> out;
        ::usleep(2000);
        uint8_t buffer[1500];
        uint32_t source = 0;
        int n = 0;
        while ((n = receive_datagram(listener, buffer, sizeof buffer, &source, nullptr)) > 0)
            out.emplace_back(buffer, buffer + n);
        return out;
    }
    void announce(uint8_t address) {
        device_sends(0, 0, 2, frame(address, ss_announce, {address, 1}));
        stage(10);
        sent();
        reached.clear();
    }
};

}  // namespace

TEST(SceneSetterFrames, FramesAndDisplayLinesAreLaidOutByteForByte) {
    EXPECT_EQ(frame(3, ss_lamp, {2, 7, 1}), (Bytes{'K', 'e', 'l', 'd', 'T', 'R', 'P', 3, 5, 0x40, 2, 7, 1, 0, 'd', 'l',
                                                   'e', 'K'}));
    struct Case {
        const char* text;
        const char* cells;
    } cases[] = {
        {"GO ALL", "GO    ALL   "},               // a short second word starts at column 6
        {"Thirteen char", "Thirteen cha"},        // cut to twelve
        {"Stage wash", "Stage wash  "},           // the second word is too long to move
        {"", "            "},
    };
    for (const Case& c : cases) {
        uint8_t out[14] = {};
        layout_scene_setter_line(out, 2, c.text, 1);
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 12), c.cells) << c.text;
        EXPECT_EQ(out[13], 1);
    }
}

TEST_F(SceneSetterNetwork, AnAnnouncedDeviceIsAcknowledgedAndAskedForItsState) {
    device_sends(0, 0, 2, frame(3, ss_announce, {9, 1}));
    stage(10);
    const std::vector<Bytes> out = sent();
    const std::vector<Bytes> expected = {frame(3, 24, {}), frame(3, 48, {}), frame(3, 56, {}), frame(3, 32, {}),
                                         frame(3, 40, {}), frame(9, ss_acknowledge, {0xAA, 0x55}), frame(3, 24, {}),
                                         frame(3, 48, {}), frame(3, 56, {}), frame(3, 32, {}), frame(3, 40, {})};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(scene_setter_table[2].address, 3);
    EXPECT_EQ(scene_setter_table[2].ip, make_ipv4(127, 0, 0, 2));
    EXPECT_EQ(scene_setter_table[2].online, 1);
}

TEST_F(SceneSetterNetwork, KeysOfPanelsAndOfTheWandReachTheirPlaybackButtons) {
    announce(3);
    announce(70);
    device_sends(0, 0, 2, frame(3, ss_key, {5, 0xFF}));
    stage(11);
    // Key 4 of slot 2 pressed: playback 10 + 8, the go button.
    EXPECT_EQ(reached, (std::vector<std::string>{"press(18,2,1)"}));
    reached.clear();
    device_sends(0, 0, 2, frame(70, ss_key, {5, 0xFF}));
    stage(12);
    // Key 9 (1 | 2 << 2) of slot 6 released: playback 10 + 24 + 1, the pause button.
    EXPECT_EQ(reached, (std::vector<std::string>{"press(35,1,0)"}));
}

TEST_F(SceneSetterNetwork, FadersRaiseOnlyChangesAndABadFaderNumberRegistersAgain) {
    announce(3);
    device_sends(0, 0, 2, frame(3, ss_fader, {2, 100}));
    stage(11);
    device_sends(0, 0, 2, frame(3, ss_fader, {2, 100}));
    stage(12);
    EXPECT_EQ(reached, (std::vector<std::string>{"touch(19,100,1)"}));   // slot 2 fader 1
    sent();
    reached.clear();
    device_sends(0, 0, 2, frame(3, ss_fader, {5, 100}));
    stage(13);
    EXPECT_TRUE(reached.empty());
    const std::vector<Bytes> out = sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], frame(3, ss_acknowledge, {0xAA, 0x55}));
    EXPECT_EQ(out.size(), 6u);
}

TEST_F(SceneSetterNetwork, DevicesOutsideTheConsolesNetworkAreNotObeyed) {
    device_sends(0, 1, 5, frame(3, ss_announce, {3, 1}));   // 127.0.1.5 is not on 127.0.0.0/24
    stage(10);
    EXPECT_EQ(scene_setter_table[2].address, 0);
    announce(3);
    device_sends(0, 1, 5, frame(3, ss_key, {1, 0xFF}));
    stage(11);
    EXPECT_TRUE(reached.empty());
}

// A host of the console's network that the trust registry does not name can neither register a
// device nor work one; once the operator allows it, it registers like any other.
TEST_F(SceneSetterNetwork, OnlyHostsTheRegistryTrustsAreObeyed) {
    for (const Bytes& packet : {frame(3, ss_announce, {3, 1}), frame(3, ss_device_hello, {3}),
                                frame(3, ss_key, {5, 0xFF}), frame(3, ss_fader, {2, 100})}) {
        device_sends(0, 0, 9, packet);
        stage(10);
    }
    EXPECT_EQ(scene_setter_table[2].address, 0);
    EXPECT_TRUE(sent().empty()) << "an untrusted host is not even acknowledged";
    EXPECT_TRUE(reached.empty());
    allow_peer(make_ipv4(127, 0, 0, 9));
    device_sends(0, 0, 9, frame(3, ss_announce, {3, 1}));
    stage(11);
    EXPECT_EQ(scene_setter_table[2].ip, make_ipv4(127, 0, 0, 9));
    device_sends(0, 0, 9, frame(3, ss_key, {5, 0xFF}));
    stage(12);
    EXPECT_EQ(reached, (std::vector<std::string>{"press(18,2,1)"}));
    // Taken off the list, the host is refused again although it holds the slot.
    disallow_peer(make_ipv4(127, 0, 0, 9));
    reached.clear();
    device_sends(0, 0, 9, frame(3, ss_key, {5, 0xFF}));
    stage(13);
    EXPECT_TRUE(reached.empty());
}

// Another host of the console's network that claims a registered device's address neither works
// its keys and faders nor takes its slot.
TEST_F(SceneSetterNetwork, OnlyTheRegisteredHostWorksADevice) {
    announce(3);
    device_sends(0, 0, 7, frame(3, ss_key, {5, 0xFF}));
    stage(11);
    device_sends(0, 0, 7, frame(3, ss_fader, {2, 100}));
    stage(12);
    device_sends(0, 0, 7, frame(3, ss_faders, {9, 9, 9, 9}));
    stage(13);
    device_sends(0, 0, 7, frame(3, ss_announce, {3, 1}));
    stage(14);
    EXPECT_TRUE(reached.empty());
    EXPECT_EQ(scene_setter_table[2].ip, make_ipv4(127, 0, 0, 2));
    device_sends(0, 0, 2, frame(3, ss_key, {5, 0xFF}));
    stage(15);
    EXPECT_EQ(reached, (std::vector<std::string>{"press(18,2,1)"}));
}

TEST_F(SceneSetterNetwork, LampsAndTextsGoOutOnlyWhenTheyChange) {
    announce(3);
    EXPECT_EQ(set_scene_setter_lamp(2, 7, 1), 1);
    EXPECT_EQ(set_scene_setter_lamp(2, 7, 1), 1);
    EXPECT_EQ(set_scene_setter_text(2, 1, "GO ALL", 0), 1);
    EXPECT_EQ(set_scene_setter_text(2, 1, "GO ALL", 0), 1);
    EXPECT_EQ(sent(), (std::vector<Bytes>{frame(3, ss_lamp, {2, 7, 1}),
                                          frame(3, ss_text, {1, 'G', 'O', ' ', ' ', ' ', ' ', 'A', 'L', 'L', ' ', ' ',
                                                             ' ', 0})}));
    EXPECT_EQ(set_scene_setter_lamp(4, 0, 1), 0) << "slot 4 has no device";
    suspend_scene_setters(true);
    EXPECT_EQ(set_scene_setter_lamp(2, 7, 0), 0);
    EXPECT_EQ(sent(), (std::vector<Bytes>{frame(255, ss_suspend, {0x55, 0xAA})}));
}

TEST_F(SceneSetterNetwork, WithoutASceneSetterWingTheStageNeitherReceivesNorSends) {
    announce(3);
    for (uint16_t& flags : scene_setter_settings.wing_flags) flags = 0;
    stage(500);
    EXPECT_NE(scene_setters.socket, 0) << "the port stays open";
    device_sends(0, 0, 2, frame(3, ss_key, {5, 0xFF}));
    stage(501);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(reached.empty());
    scene_setter_settings.wing_flags[0] = wing_scene_setters;
    stage(502);
    EXPECT_EQ(scene_setter_table[2].address, 3) << "the device stays registered";
    EXPECT_EQ(reached, (std::vector<std::string>{"press(18,2,1)"})) << "the waiting key is taken now";
    EXPECT_EQ(sent(), (std::vector<Bytes>{frame(255, ss_hello, {})}));
}

// Socket closed and no wing: the stage still opens the port, and takes nothing from it.
TEST(SceneSetterStage, TheStageOpensThePortWithoutAWing) {
    scene_setters = SceneSetters{};
    scene_setters.port = uint16_t(20000 + (::getpid() + 13) % 20000);
    scene_setter_settings = SceneSetterSettings{};
    scene_setter_settings.own_address = make_ipv4(127, 0, 0, 1);
    scene_setter_stage(1);
    EXPECT_NE(scene_setters.socket, 0);
    close_scene_setter_socket();
    scene_setters = SceneSetters{};
}

TEST_F(SceneSetterNetwork, TheWandModeShowsLampsAndLegendsAndSendsItsKeys) {
    scene_setter_settings.wand_mode = true;
    device_sends(0, 0, 2, frame(64, ss_text, {2, 'G', 'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    stage(10);
    EXPECT_EQ(reached, (std::vector<std::string>{"legend(2,GO          )"}));
    sent();
    EXPECT_EQ(send_wand_key(11, true), 1);   // panel key 11 is wand key 9
    EXPECT_EQ(send_wand_key(4, true), 1);    // wand key 16
    EXPECT_EQ(send_wand_key(14, false), 1);  // wand key 12
    EXPECT_EQ(send_wand_key(24, true), 1);   // wand key 8
    EXPECT_EQ(send_wand_key(5, true), 0) << "not a wand key";
    EXPECT_EQ(send_wand_fader(2, 99), 1);
    EXPECT_EQ(sent(), (std::vector<Bytes>{frame(64, ss_key, {uint8_t(wand_key_swap(9)), 0x00}),
                                          frame(64, ss_key, {uint8_t(wand_key_swap(16)), 0x00}),
                                          frame(64, ss_key, {uint8_t(wand_key_swap(12)), 0xFF}),
                                          frame(64, ss_key, {uint8_t(wand_key_swap(8)), 0x00}),
                                          frame(64, ss_fader, {2, 99})}));
}

// The wand's lamps land on the console's own panel keys through the shell, which keeps their state.
TEST_F(SceneSetterNetwork, TheWandModeLightsItsPanelKeysThroughTheShell) {
    scene_setter_settings.wand_mode = true;
    set_subsystem_hook(SubsystemHook::set_key_lamp, [](const HookArgs& a) { return record("lamp", a); });
    struct Case {
        uint8_t key, state;
        int panel_key;
    };
    const Case cases[] = {{1, 1, 1}, {5, 2, 11}, {9, 1, 21}, {13, 3, 40}, {0, 0, 0}};
    for (const Case& c : cases) {
        reached.clear();
        device_sends(0, 0, 2, frame(64, ss_lamp, {2, c.key, c.state}));
        stage(10);
        EXPECT_EQ(reached, (std::vector<std::string>{"lamp(" + std::to_string(c.panel_key) + "," +
                                                     std::to_string(c.state) + ",0)"}))
            << int(c.key);
        EXPECT_EQ(key_lamp_state(c.panel_key), c.state) << int(c.key);
    }
}

// The port is bound on every interface: it opens, and hears the network, also when no interface
// holds the console's own address.
TEST(SceneSetterSocket, ThePortOpensWhenNoInterfaceHoldsTheConsolesAddress) {
    scene_setters = SceneSetters{};
    scene_setters.port = uint16_t(20000 + (::getpid() + 19) % 20000);
    scene_setter_settings = SceneSetterSettings{};
    scene_setter_settings.own_address = make_ipv4(10, 213, 77, 1);
    scene_setter_settings.subnet_mask = make_ipv4(255, 255, 255, 0);
    ASSERT_EQ(open_scene_setter_socket(), 1);
    int device = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(bind_socket(device, make_ipv4(127, 0, 0, 2), 0));
    const Bytes hello = frame(3, ss_announce, {3, 1});
    ASSERT_EQ(send_datagram(device, make_ipv4(127, 0, 0, 1), scene_setters.port, hello.data(), hello.size()),
              int(hello.size()));
    EXPECT_TRUE(test_waits::wait_readable(scene_setters.socket)) << "the port hears the loopback interface";
    close_socket(device);
    close_scene_setter_socket();
    scene_setters = SceneSetters{};
    scene_setter_settings = SceneSetterSettings{};
}

// The wand on the serial port, in both of its forms.
struct SerialWand : PortOnPty {
    void SetUp() override {
        PortOnPty::SetUp();
        reset_subsystem_hooks();
        scene_setters = SceneSetters{};
        scene_setter_settings = SceneSetterSettings{};
        record_input_hooks();
        set_setup_value(107, serial_wand);   // the key handler's own check
        ASSERT_EQ(open_serial_port(3), 1);
    }
    void TearDown() override {
        reset_subsystem_hooks();
        PortOnPty::TearDown();
    }
};

TEST_F(SerialWand, FramesAndCompactMessagesPressTheirKeys) {
    struct Case {
        uint16_t protocol;
        Bytes line;
        std::vector<std::string> expected;
    } cases[] = {
        // 01 05 00: key (1 | (3 - 1) << 2) = 9 pressed on slot 0: playback 11, the pause button.
        {serial_wand | serial_wand_compact, {0x01, 0x05, 0x00}, {"press(11,1,1)"}},
        // Filler bytes with the top bit set are skipped; a fader of 128 + 5.
        {serial_wand | serial_wand_compact, {0x80, 0x00, 0x42, 0xFF, 0x05}, {"touch(12,133,1)"}},
        // The frame's length byte counts the data and one more: key 5 becomes 9, pressed.
        {serial_wand, {'K', 'e', 'l', 'd', 'T', 'R', 'P', 64, 3, 0x84, 5, 0x00, 0, 'd', 'l', 'e', 'K'}, {"press(11,1,1)"}},
        // Noise before the frame is skipped to its 'K'; key 0 becomes 12, released.
        {serial_wand, {'x', 'K', 'K', 'e', 'l', 'd', 'T', 'R', 'P', 64, 3, 0x84, 0, 0xFF, 0, 'd', 'l', 'e', 'K'}, {"press(10,0,0)"}},
        // A frame without its end mark is thrown away.
        {serial_wand, {'K', 'e', 'l', 'd', 'T', 'R', 'P', 64, 3, 0x84, 5, 0x00, 0, 'x', 'l', 'e', 'K'}, {}},
    };
    for (const Case& c : cases) {
        scene_setters = SceneSetters{};
        scene_setter_settings.serial_remote_protocol = c.protocol;
        reached.clear();
        far_end_sends(reinterpret_cast<const char*>(c.line.data()), c.line.size());
        ASSERT_TRUE(test_waits::wait_readable(serial_handle));
        poll_serial_wand();
        EXPECT_EQ(reached, c.expected) << c.line.size();
    }
}
