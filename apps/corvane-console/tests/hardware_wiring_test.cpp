// The console's panel links as its wiring connects them: a front panel on a pseudo-terminal as
// the serial link, and wings and loaders on fake FTDI devices that replay and record bytes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <unistd.h>

#include "apps/corvane-console/hardware_wiring.h"
#include "core/input/tests/halvard_banks.h"
#include "console/setup/setup_window.h"
#include "core/files/dmx_input_wings.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/input_events.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_firmware.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_link.h"
#include "core/input/panel_messages.h"
#include "core/input/panel_traffic.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/board_emulation.h"
#include "core/net/peer_trust.h"
#include "core/output/ftdi_wing_io.h"
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"
#include "core/output/universe_settings.h"
#include "core/output/tests/fake_ftdi.h"
#include "core/input/base_task.h"
#include "core/input/board_test.h"
#include "core/engine/engine_clock.h"
#include "core/platform/clock.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "core/remote/remote_ports.h"
#include "core/services/data_paths.h"
// The host a scene-setter slot belongs to.
static uint32_t scene_setter_host(size_t slot) { return scene_setter_table[slot].ip; }
static SceneSetterSlot& scene_setter_slot(size_t slot) { return scene_setter_table[slot]; }
// After the core headers: Qt's keywords would take their field names.
#include <QTemporaryDir>

namespace {

using H = SubsystemHook;

struct PanelLinks : ::testing::Test {
    QTemporaryDir folder;
    platform::ManualClock clock;
    FakeFtdi fake;
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        set_data_folder(folder.path());
        platform::set_clock(&clock);
        reset_engine_tick();
        reset_input_events();
        serial_port = SerialPortState{};
        serial_handle = -1;
        board_serial = BoardSerialLink{};
        ftdi_devices = FtdiDevices{};
        ftdi_wing_io = FtdiWingIo{};
        ftdi_end();
        for (uint32_t& word : wing_setup_word) word = 0;
        clear_panel_hardware();
        platform::set_ftdi_backend(&fake);
        connect_hardware_to_console();
        set_log_options(true, false);
        ASSERT_TRUE(open_console_log(1796634302, nullptr));
    }
    void TearDown() override {
        close_console_log();
        close_serial_port();
        clear_panel_hardware();
        platform::set_ftdi_backend(nullptr);
        platform::set_clock(nullptr);
        reset_subsystem_hooks();
        set_data_folder(QString());
    }
    void write_marker(const char* name, const std::string& text) {
        std::ofstream(data_path_utf8(name)) << text;
    }
    std::string log_text() {
        flush_console_log();   // plain and trace lines wait in the stream for a flush
        std::ifstream in(data_path_utf8(log_file_name()));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One base-task pass a little over a second after the last.
    void pass() {
        clock.advance_ms(1100);
        check_board();
    }
};

// What the console wrote to the pty: the bytes that come before it falls quiet for 20 ms, once
// the first of them arrived (a loaded machine may take a while to pass them across).
Bytes drain(int master, bool expect_bytes = true) {
    Bytes got;
    if (expect_bytes && !test_waits::wait_readable(master)) return got;
    uint8_t b[256];
    while (test_waits::wait_readable(master, 20)) {
        const ssize_t n = ::read(master, b, sizeof b);
        if (n <= 0) break;
        got.insert(got.end(), b, b + n);
    }
    return got;
}

TEST_F(PanelLinks, FrontPanelOnTheSerialLinkStartsOnHelloAndTakesLamps) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    write_marker("boardserial", std::string(name) + "\n");

    call_hook(H::init_panel_hardware);
    EXPECT_EQ(drain(master), (Bytes{0x02, 0x03, 0xaf, 0xcf})) << "the start sent at initialisation";
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string("Front panel serial link on ") + name + " open"), std::string::npos) << log;
    EXPECT_NE(log.find("Panel devices: USB none, front panel serial link open"), std::string::npos) << log;
    // The start-up's opening of the general serial port leaves the board's own device in place.
    EXPECT_EQ(open_serial_port(0), 0);
    EXPECT_GE(serial_handle, 0);
    EXPECT_EQ(drain(master, false), Bytes{});

    const uint8_t hello[] = {0x20, 0x81, 0x82};
    ASSERT_EQ(::write(master, hello, 3), 3);
    ASSERT_TRUE(test_waits::wait_readable(serial_handle));
    check_board();
    EXPECT_EQ(drain(master), (Bytes{0x0a, 0x80, 0x09, 0x05, 0x80, 0x80, 0x06, 0x80, 0x08, 0x80, 0x1c}));
    EXPECT_EQ(panel_hardware.front.version, 0x0102);
    EXPECT_TRUE(panel_hardware.front.flags & 1);

    // The rest of the console lights keys through the shell's hook.
    EXPECT_EQ(call_hook(H::set_key_lamp, 32, 4), 1);
    EXPECT_EQ(drain(master), (Bytes{0x07, 0x82, 0xa0, 0x84}));
    set_front_panel_rgb(3, 0xff8000);
    EXPECT_EQ(drain(master), (Bytes{0x14, 0x83, 0xff, 0xc0, 0x80}));

    // A key on the panel reaches the key handler once however often it is reported.
    const uint8_t key[] = {0x21, 0x85, 0xc0, 0x21, 0x85, 0xc0, 0x21, 0x85, 0x80};
    ASSERT_EQ(::write(master, key, sizeof key), ssize_t(sizeof key));
    ASSERT_TRUE(test_waits::wait_readable(serial_handle));
    check_board();
    const std::string traced = log_text();
    size_t presses = 0;
    for (size_t at = traced.find(",0001,0005,"); at != std::string::npos; at = traced.find(",0001,0005,", at + 1))
        ++presses;
    EXPECT_EQ(presses, 2u) << "one press and one release\n" << traced;
    ::close(master);
}

// The device search asks whether universe 1 drives another maker's FTDI interface from the
// console's own universe table (its thread's), never from the engine's copy.
TEST_F(PanelLinks, TheFtdiInterfaceQuestionReadsTheConsolesUniverseTable) {
    uint32_t& flags = settings_record_state.universes.flags[0];
    uint32_t& second = settings_record_state.universes.second[0];
    const uint32_t kept = flags, kept_second = second;
    flags |= universe_enttec_pro_family;
    EXPECT_EQ(call_hook(H::first_universe_on_ftdi_interface), 1);
    flags &= ~universe_enttec_pro_family;
    EXPECT_EQ(call_hook(H::first_universe_on_ftdi_interface), 0);
    second |= universe_usbdmx_family;   // "USBDMX" also sits straight on the FTDI device
    EXPECT_EQ(call_hook(H::first_universe_on_ftdi_interface), 1);
    second &= ~universe_usbdmx_family;
    EXPECT_EQ(call_hook(H::first_universe_on_ftdi_interface), 0);
    flags = kept, second = kept_second;
}

// A device the listing cannot read the serial number of is logged, except for the invalid handle
// the virtual COM port path gives its devices while that path is chosen.
TEST_F(PanelLinks, TheVirtualPortSettingQuietsOnlyTheInvalidHandle) {
    const struct {
        uint32_t setting;
        int status;
        bool logged;
    } cases[] = {
        {0, platform::ftdi_invalid_handle, true},
        {4, platform::ftdi_invalid_handle, false},
        {4, platform::ftdi_io_error, true},
    };
    const char* line = "FTDI Error reading serial number. Index:0";
    set_log_options(true, true);   // the FTDI errors are extended log lines
    for (const auto& c : cases) {
        set_setup_value(opt_wings_and_interfaces, c.setting);
        fake.devices = {device("", "Corvane Vantel Wing")};
        fake.devices[0].serial_status = c.status;
        const size_t before = log_text().size();
        call_hook(H::search_usb_devices, 0);
        flush_console_log();
        EXPECT_EQ(log_text().find(line, before) != std::string::npos, c.logged) << c.setting << " " << c.status;
        EXPECT_FALSE(fake.devices[0].opened);
    }
}

TEST_F(PanelLinks, WithoutTheMarkerTheSerialLinkStaysInMemory) {
    call_hook(H::init_panel_hardware);
    EXPECT_EQ(board_serial.board_serial_mode, 0);
    EXPECT_NE(log_text().find("front panel serial link off"), std::string::npos);
    write_marker("boardserial", "/etc/passwd\n");
    start_board_serial_link();
    EXPECT_EQ(serial_handle, -1) << "only a terminal device under /dev is opened";
}

TEST_F(PanelLinks, EnttecMarkerMakesTheWidgetReceive) {
    call_hook(H::init_panel_hardware);
    EXPECT_FALSE(enttec_marker_present());
    write_marker("enttec", "");   // after start-up: the next set-up of the widget sees it
    EXPECT_TRUE(enttec_marker_present());
}

// The trace lines of the wing key (5) and wing fader (6) handlers, in order.
std::vector<std::string> handler_calls(const std::string& log) {
    std::vector<std::string> calls;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::string code = line.size() > 13 ? line.substr(9, 4) : "";
        if (code == "0005" || code == "0006") calls.push_back(line.substr(9));
    }
    return calls;
}

TEST_F(PanelLinks, WingOnAFakeFtdiDeviceIsIdentifiedAndReplaysItsBytes) {
    set_setup_value(opt_wings_and_interfaces, 2);
    wing_setup_word[0] = 0x08;
    fake.devices.push_back(device("W1", "Corvane Fendral Wing"));
    call_hook(H::init_panel_hardware);
    ASSERT_TRUE(panel_hardware.rows[0].present);
    EXPECT_NE(log_text().find("Panel device 0 found: Corvane Fendral Wing"), std::string::npos);
    pass();
    ASSERT_FALSE(fake.devices[0].writes.empty());
    EXPECT_EQ(fake.devices[0].writes[0], (Bytes{0x02}));
    EXPECT_EQ(fake.devices[0].writes[1], (Bytes{0x03, 0xaf, 0xcf})) << "the start of an unidentified device";

    // The wing says who it is, then reports: a key pressed twice and released, and a fader at 0
    // reporting 16 (a glitch, dropped) and then 17.
    const Bytes identity = {0x20, 0xa1, 0x83};   // 0x21, version 3
    fake.devices[0].incoming.assign(identity.begin(), identity.end());
    pass();
    const Bytes replay = {0x41, 0x85, 0xc0, 0x41, 0x85, 0xc0, 0x41, 0x85, 0x80,
                          0x42, 0x90, 0x86, 0x42, 0x91, 0x86, 0x85 /* data without a command */};
    fake.devices[0].incoming.assign(replay.begin(), replay.end());
    pass();
    EXPECT_EQ(panel_hardware.rows[0].device_type, panel_wing);
    EXPECT_EQ(panel_hardware.rows[0].wing, 0);
    EXPECT_TRUE(wing_detected_state[0] & 1);
    EXPECT_EQ(handler_calls(log_text()),
              (std::vector<std::string>{"0005,0000,00000005,00000001,", "0005,0000,00000005,00000000,",
                                        "0006,0000,00000003,00000011,"}));
    // The wing's start went out after its identity.
    bool started = false;
    for (const Bytes& w : fake.devices[0].writes) started = started || w == Bytes{0x30};
    EXPECT_TRUE(started);
}

// A loader that answers the start command with its board code and erase and program with 'Y'.
struct LoaderFtdi : FakeFtdi {
    size_t program_bytes = 0;
    bool programming = false;
    std::vector<size_t> blocks;
    int write(platform::FtdiHandle h, const void* data, size_t length, size_t& written) override {
        const auto* p = static_cast<const uint8_t*>(data);
        auto& in = at(h).incoming;
        if (programming) {
            blocks.push_back(length);
            program_bytes += length;
            if (program_bytes >= 2500) {
                in.push_back('Y');
                programming = false;
            }
        } else if (p[0] == 0x5c && length == 5) {
            for (char c : std::string("KW748")) in.push_back(uint8_t(c));
        } else if (p[0] == 0x63 && length == 1) {
            in.push_back('Y');
        } else if (p[0] == 0x61 && length == 1) {
            programming = true;
        }
        return FakeFtdi::write(h, data, length, written);
    }
};

TEST_F(PanelLinks, FirmwareGoesToTheLoaderInBlocksOfAThousand) {
    LoaderFtdi loader;
    platform::set_ftdi_backend(&loader);
    set_setup_value(opt_wings_and_interfaces, 2);
    wing_setup_word[0] = 0x08;
    loader.devices.push_back(device("W1", "Corvane Fendral Wing"));
    call_hook(H::init_panel_hardware);
    pass();
    const Bytes identity = {0x20, 0xa1, 0x83};
    loader.devices[0].incoming.assign(identity.begin(), identity.end());
    pass();
    ASSERT_EQ(panel_hardware.rows[0].device_type, panel_wing);

    const std::string file = folder.path().toStdString() + "/wing_KW748.bin";
    std::ofstream(file, std::ios::binary) << std::string(2500, '\x5a');
    const std::string wrong = folder.path().toStdString() + "/panel_KW726.bin";
    std::ofstream(wrong, std::ios::binary) << "x";
    EXPECT_EQ(start_panel_firmware_upgrade(0, wrong.c_str(), false), 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "KW748 firmware required for this product");
    EXPECT_EQ(start_panel_firmware_upgrade(0, "/no/such/KW748.bin", false), 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "Firmware not found");
    ASSERT_EQ(start_panel_firmware_upgrade(0, file.c_str(), false), 1);
    EXPECT_EQ(start_panel_firmware_upgrade(0, file.c_str(), false), 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "Upgrade in progress");
    const size_t first = recent_command_line_messages().size();
    for (int i = 0; i < 30 && panel_hardware.rows[0].firmware_state != 0; ++i) pass();
    EXPECT_EQ(panel_hardware.rows[0].firmware_state, 0);
    EXPECT_EQ(loader.blocks, (std::vector<size_t>{1000, 1000, 500}));
    std::vector<std::string> texts;
    const auto messages = recent_command_line_messages();
    for (size_t i = first; i < messages.size(); ++i) texts.push_back(messages[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Sent start upgrade", "Requested erase", "Sent firmware 1000",
                                               "Sent firmware 2000", "Sent all firmware data", "Programmed ok"}));
    EXPECT_EQ(loader.devices[0].writes.back(), (Bytes{0x78})) << "the loader is left at the end";
    platform::set_ftdi_backend(&fake);
}

}  // namespace

namespace {

// The board test's typed bytes for the front panel are captured by the front panel's link as it
// takes them, once, and only while the capture runs.
TEST_F(PanelLinks, TheFrontPanelLinkCapturesWhatItTakes) {
    call_hook(H::init_panel_hardware);
    board_test_active = true;
    for (const bool capture : {true, false}) {
        reset_panel_traffic();
        panel_traffic_ring.capture = capture;
        EXPECT_EQ(send_panel_hex_string("02 09"), 2);
        EXPECT_EQ(panel_traffic_ring.write_pos, capture ? 2 : 0);
        if (capture) {
            EXPECT_EQ(Bytes(panel_traffic_ring.bytes, panel_traffic_ring.bytes + 2), (Bytes{0x02, 0x09}));
        }
    }
    board_test_active = false;
    panel_traffic_ring.capture = true;
    reset_panel_traffic();
    emu_board_clear();
}

// Without a serial or USB front panel the core's board messages reach the board the on-screen
// panel plays: the start-up request is answered and lamps are kept.
TEST_F(PanelLinks, WithoutAFrontPanelTheEmulatedBoardTakesTheBoardMessages) {
    emu_board_clear();
    reset_panel_link();
    call_hook(H::init_panel_hardware);
    const uint8_t lamp[] = {0x07, 0x82, 0x80 | 12, 0x81};
    send_to_front_panel(lamp, 4);
    emu_board_tick();
    EXPECT_EQ(emu_board.key_lamp[12], 1);
    uint8_t out[64];
    const int n = emu_board_out_get(out, sizeof out);
    ASSERT_GE(n, 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x20, 0x80, 0x80}));
    emu_board_clear();
}

}  // namespace

namespace {

// A wing set up as remote panels shows its legends and lamps on the scene setters of its slots.
TEST_F(PanelLinks, ARemotePanelWingsLegendsAndLampsReachItsSceneSetters) {
    scene_setters = SceneSetters{};
    scene_setter_slot(7).address = 8;   // wing 2's second panel has said hello
    wing_setup_word[1] = wing_scene_setters;
    set_wing_encoder_legend(1, 6, "Front wash", 0);
    EXPECT_STREQ(scene_setter_slot(7).lines[2], "Front wash");
    scene_setter_slot(0).address = 1;
    wing_setup_word[0] = wing_network_wand;
    set_wing_button_lamp(0, 1, 1, 2);
    EXPECT_EQ(scene_setter_slot(0).lamps[9], 1) << "wing 1's GO 2, running";
    wing_setup_word[0] = wing_setup_word[1] = 0;
    scene_setters = SceneSetters{};
}

// While SETUP holds the remote panels in address mode, a device registers in the slot its address
// names, outside the six addresses of the wing; otherwise that address has no slot.
TEST_F(PanelLinks, InAddressModeADeviceRegistersInTheSlotOfItsAddress) {
    reset_peer_trust();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    set_setup_value(opt_subnet_mask, inet_addr("255.255.255.0"));
    set_setup_text_value(opt_remote_allow_list, "127.0.0.2");
    wing_setup_word[0] = wing_scene_setters;   // addresses 1-6
    settings_record_state.wings[0].words[wing_entry_start] = 1;
    for (const uint16_t mode : {0, 1}) {
        SCOPED_TRACE(mode ? "address mode" : "normal mode");
        setup_state.remote_address_mode = mode;
        scene_setters = SceneSetters{};
        scene_setters.port = uint16_t(20000 + (::getpid() + 17) % 20000);
        run_base_stage(BaseStage::remote_ss);
        ASSERT_NE(scene_setters.socket, 0) << log_text();
        int device = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(device, inet_addr("127.0.0.2"), 0));
        uint8_t frame[32];
        const uint8_t body[2] = {30, 1};
        const size_t size = build_scene_setter_frame(frame, 30, ss_announce, body, sizeof body);
        send_datagram(device, inet_addr("127.0.0.1"), scene_setters.port, frame, size);
        close_socket(device);
        ASSERT_TRUE(test_waits::wait_readable(scene_setters.socket));
        run_base_stage(BaseStage::remote_ss);
        EXPECT_EQ(scene_setter_slot(30).address, mode ? 30 : 0);
        EXPECT_EQ(scene_setter_host(30), mode ? inet_addr("127.0.0.2") : 0u);
        close_scene_setter_socket();
    }
    setup_state.remote_address_mode = 0;
    wing_setup_word[0] = 0;
    settings_record_state.wings[0].words[wing_entry_start] = 0;
    reset_peer_trust();
}

// The console's scene-setter stage obeys the hosts of the operator's "Remote allow list": a
// device on the console's network that is not on it is refused and logged, one that is registers.
TEST_F(PanelLinks, SceneSettersAreTakenOnlyFromTheAllowList) {
    reset_peer_trust();
    set_log_options(true, true);   // refusals are extended log lines
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    set_setup_value(opt_subnet_mask, inet_addr("255.255.255.0"));
    set_setup_text_value(opt_remote_allow_list, "127.0.0.2");
    wing_setup_word[0] = wing_scene_setters;   // addresses 1-6
    settings_record_state.wings[0].words[wing_entry_start] = 1;
    scene_setters = SceneSetters{};
    scene_setters.port = uint16_t(20000 + (::getpid() + 11) % 20000);
    run_base_stage(BaseStage::remote_ss);
    ASSERT_NE(scene_setters.socket, 0) << log_text();
    for (const char* host : {"127.0.0.9", "127.0.0.2"}) {
        int device = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(device, inet_addr(host), 0));
        uint8_t frame[32];
        const uint8_t body[2] = {3, 1};
        const size_t size = build_scene_setter_frame(frame, 3, ss_announce, body, sizeof body);
        send_datagram(device, inet_addr("127.0.0.1"), scene_setters.port, frame, size);
        close_socket(device);
        ASSERT_TRUE(test_waits::wait_readable(scene_setters.socket));
        run_base_stage(BaseStage::remote_ss);
        EXPECT_EQ(scene_setter_host(2), std::string(host) == "127.0.0.2" ? inet_addr(host) : 0u) << host;
    }
    EXPECT_NE(log_text().find("Refused scene setter from untrusted 127.0.0.9"), std::string::npos) << log_text();
    close_scene_setter_socket();
    wing_setup_word[0] = 0;
    settings_record_state.wings[0].words[wing_entry_start] = 0;
    reset_peer_trust();
}

// A remote-panel wing owns the six addresses from the start ID of its wing entry, a 32-bit word:
// 0 is a start like any other, and a start beyond the device addresses owns none of them.
TEST_F(PanelLinks, ARemotePanelWingOwnsTheSixAddressesFromItsStartId) {
    reset_peer_trust();
    set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
    set_setup_value(opt_subnet_mask, inet_addr("255.255.255.0"));
    set_setup_text_value(opt_remote_allow_list, "127.0.0.2");
    struct Case {
        int wing;
        uint32_t start;
        int slot;   // where address 3 registers, -1 nowhere
    };
    const Case cases[] = {{0, 0, 3}, {0, 1, 2}, {1, 0, 9}, {1, 2, 7}, {0, 0x10001, -1}, {0, 4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wing " + std::to_string(c.wing) + " from " + std::to_string(c.start));
        for (uint32_t& w : wing_setup_word) w = 0;
        wing_setup_word[c.wing] = wing_scene_setters;
        settings_record_state.wings[c.wing].words[wing_entry_start] = c.start;
        scene_setters = SceneSetters{};
        scene_setters.port = uint16_t(20000 + (::getpid() + 23) % 20000);
        run_base_stage(BaseStage::remote_ss);
        ASSERT_NE(scene_setters.socket, 0) << log_text();
        int device = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(device, inet_addr("127.0.0.2"), 0));
        uint8_t frame[32];
        const uint8_t body[2] = {3, 1};
        const size_t size = build_scene_setter_frame(frame, 3, ss_announce, body, sizeof body);
        send_datagram(device, inet_addr("127.0.0.1"), scene_setters.port, frame, size);
        close_socket(device);
        ASSERT_TRUE(test_waits::wait_readable(scene_setters.socket));
        run_base_stage(BaseStage::remote_ss);
        for (uint32_t slot = 0; slot < scene_setter_slot_count; ++slot)
            EXPECT_EQ(scene_setter_slot(slot).address, int(slot) == c.slot ? 3 : 0) << "slot " << slot;
        close_scene_setter_socket();
        settings_record_state.wings[c.wing].words[wing_entry_start] = 0;
    }
    for (uint32_t& w : wing_setup_word) w = 0;
    reset_peer_trust();
}

}  // namespace

namespace {

// The Halvard panel's page keys choose the bank the wing page status button mirrors: SHIFT steps
// the kind, the key alone the page of that kind.
TEST_F(PanelLinks, TheHalvardPageKeysChooseTheWingPageTheStatusButtonShows) {
    clear_halvard_banks();
    step_halvard_macro_bank(true, true);
    step_halvard_macro_bank(true, true);
    step_halvard_macro_bank(true, false);
    EXPECT_EQ(call_hook(H::halvard_wing_page_kind), 2);
    EXPECT_EQ(call_hook(H::halvard_wing_page, 2), 1);
    EXPECT_EQ(call_hook(H::halvard_wing_page, 0), 0);
    EXPECT_EQ(call_hook(H::halvard_wing_page, 9), 0) << "no kind 9";
    clear_halvard_banks();
}

// The "ostrelwing" marker stands for the wide panel module; a PC is never the console's own
// computer, so power commands stay away from the machine.
TEST_F(PanelLinks, ThePanelModuleIsThereWithItsMarkerAndThePcIsNoConsoleHardware) {
    EXPECT_EQ(call_hook(H::panel_module_detected), 0);
    panel_hardware.external_wing_override = true;
    EXPECT_EQ(call_hook(H::panel_module_detected), 1);
    EXPECT_EQ(call_hook(H::console_hardware_present), 0);
}

TEST_F(PanelLinks, AMidiModulesTimecodeReachesTheEngine) {
    engine::timecode_value = 0;
    engine::timecode_state = 0;
    call_hook(H::module_timecode_frame, 12345);
    EXPECT_EQ(engine::timecode_value.load(), 12345);
    EXPECT_TRUE(engine::timecode_state.load() & 0x1) << "a frame received";
    engine::timecode_state = 0;
}

}  // namespace

// A command half read from the serial line before the port is opened again (a changed serial
// setting) is forgotten: the first command on the new port is the one sent there.
TEST_F(PanelLinks, ReopeningTheSerialPortForgetsAHalfReadCommand) {
    static int page = 0;
    set_subsystem_hook(H::change_page, [](const HookArgs& a) { return page = a.b, 1; });
    set_setup_value(opt_serial_remote_protocol, 1);   // receive
    inject_serial_input("1", 1);
    EXPECT_EQ(receive_serial_remote_commands(), 0);
    call_hook(H::open_serial_port, 0);
    inject_serial_input("2P", 2);
    EXPECT_EQ(receive_serial_remote_commands(), 1);
    EXPECT_EQ(page, 2);
}
