// The BOARD TEST window through its messages: the TEST view's items and their tested colours,
// the DEBUG view's decoded traffic rows, and a production test walked from the product choice to
// its results file.
// Before any Qt header: the engine records have members named like Qt keywords.
#include "core/engine/engine_command.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"
#include "core/output/artnet.h"
#include "core/output/artnet_codec.h"
#include <arpa/inet.h>

#include "console/windows/tests/window_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "console/setup/board_test_window.h"
#include "console/setup/production_test.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_traffic.h"
#include "core/input/status_line.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"
#include <cstring>

#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int board = board_test_window_id;

class BoardTestWindowTest : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(dir.isValid());
        kept = QDir::currentPath();
        QDir::setCurrent(dir.path());
        reset_board_test_state();
        panel_hardware.front = FrontPanelState{};
        panel_hardware.debug_options = 0;
        for (uint32_t& w : wing_setup_word) w = 0;
        for (uint32_t& w : wing_detected_state) w = 0;
        reset_panel_traffic();
        reset_board_test_window_state();
        reset_production_test();
        register_window_type(board, [](int id) { board_test_window_init(id); });
        board_test_active = true;
        open_window(board);
    }
    void TearDown() override {
        reset_production_test();
        reset_board_test_state();
        QDir::setCurrent(kept);
        WindowHarness::TearDown();
    }
    QTemporaryDir dir;
    QString kept;
};

TEST_F(BoardTestWindowTest, AButtonPressedAndReleasedCleanlyIsComplete) {
    title(board);
    EXPECT_EQ(console_window(board)->item_count, 254u);
    char name[60];
    ASSERT_EQ(board_test_item(5, name, sizeof name), 4);
    EXPECT_STREQ(name, "FLASH 6");
    const uint32_t columns = console_window(board)->columns;
    ASSERT_GT(columns, 0u);
    EXPECT_EQ(cell(board, 5 / columns, 5 % columns), "FLASH 6");
    EXPECT_EQ(board_test_item(5, nullptr, 0), 4);
    record_board_test(0, 5, 1);
    record_board_test(0, 5, 2);
    EXPECT_EQ(board_test_item(5, nullptr, 0), 7);
    title(board);
    EXPECT_EQ(cell_state(board, 5 / columns, 5 % columns), 4) << "a complete item has colour 4";
    // A press of 6, then 7 pressed and 6 released: 6 loses both halves.
    record_board_test(0, 6, 1);
    record_board_test(0, 7, 1);
    record_board_test(0, 6, 2);
    EXPECT_EQ(board_test_item(6, nullptr, 0), 4);
    EXPECT_EQ(board_test_item(133, nullptr, 0), 0) << "item 133 is never tested";
}

// A soft button acts on its click; the release after holding it is not a second press.
TEST_F(BoardTestWindowTest, TheTestButtonsActOnTheClickOnly) {
    ASSERT_FALSE(board_test_keys);
    post_window_message(board, message_command, command_held_released, 200);
    deliver();
    EXPECT_FALSE(board_test_keys) << "a release after a hold toggles nothing";
    press_button(board, 200);
    EXPECT_TRUE(board_test_keys) << "BUTTON TEST toggles on its click";
}

TEST_F(BoardTestWindowTest, TheDataViewSetsOnlyItsColumnsAndItemCount) {
    ConsoleWindow* w = console_window(board);
    w->kind = 0;
    w->row_height = w->row_height_nominal = 25;
    w->title_height = 7;
    board_test_set_view(board, board_view_data);
    EXPECT_EQ(w->columns, 2u);
    EXPECT_EQ(w->item_count, 0u);
    EXPECT_EQ(w->column_widths[0], 50);
    EXPECT_EQ(w->column_widths[5], 50);
    EXPECT_EQ(w->kind, 0) << "the layout kind stays";
    EXPECT_EQ(w->row_height, 25) << "the row height stays";
    EXPECT_EQ(w->title_height, 7) << "the item top stays";
}

TEST_F(BoardTestWindowTest, TheWingRowsFollowTheOnlyConnectedWingsLayout) {
    // A Wexley wing set up first but not connected, a standard wing connected second: the count
    // reads the first wing, the rows past the buttons follow the connected wing.
    wing_setup_word[0] = wing_setup_wexley;
    wing_detected_state[1] = 1;
    title(board);
    ASSERT_EQ(console_window(board)->item_count, 297u);
    WindowCell c{};
    board_test_cell_text(board, 270, &c);
    EXPECT_STREQ(c.text2, "W FADE 17") << "row 270 is wing fader item 427";
    board_test_cell_text(board, 200, &c);
    char name[60];
    ASSERT_EQ(board_test_item(302, name, sizeof name), 4);
    EXPECT_STREQ(c.text2, name) << "row 200 is wing button item 302";
}

TEST_F(BoardTestWindowTest, MakingTheWindowEndsAnyProductionTestRecord) {
    ProductionTest& p = production_test();
    p.running = true;
    p.test_code = 5;
    board_test_window_init(board);
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.test_code, 0);
}

TEST_F(BoardTestWindowTest, TheDebugViewListsTheCapturedMessagesDecoded) {
    const uint8_t sent[] = {2, 33, 0x85, 0xc1};
    append_panel_traffic(sent, 4);
    board_test_set_view(board, board_view_debug);
    EXPECT_EQ(title(board), "Debug options = 00000000");
    EXPECT_EQ(console_window(board)->item_count, 8u);
    EXPECT_EQ(cell(board, 0, 0), "0 Tx");
    EXPECT_EQ(cell(board, 0, 2), "Initialise");
    EXPECT_EQ(cell(board, 1, 0), "1 Rx");
    EXPECT_EQ(cell(board, 1, 1), "21 85 c1 ");
    EXPECT_EQ(cell(board, 1, 3), "Button 133 pressed");
    EXPECT_EQ(cell(board, 1, 2), "");
}

TEST_F(BoardTestWindowTest, ATypedPortOutsideOneToFifteenIsRefused) {
    board_test_set_view(board, board_view_debug);
    type_text("16");
    board_test_button_action(board, 401);
    EXPECT_EQ(message(), "Invalid port");
    type_text("3");
    board_test_button_action(board, 401);
    EXPECT_EQ(panel_hardware.debug_options, 3u * 256 + 4);
    // The TEST view leaves the port alone.
    board_test_set_view(board, board_view_test);
    type_text("5");
    board_test_button_action(board, 401);
    EXPECT_EQ(panel_hardware.debug_options, 3u * 256 + 4);
}

// The developer options: 207 with SHIFT and CTRL and the marker file switches wide hex and the
// developer display flag on, any other 207 both off; 211 with SHIFT toggles the flag.
TEST_F(BoardTestWindowTest, TheDeveloperButtonsSwitchTheDeveloperDisplayFlag) {
    board_test_set_view(board, board_view_debug);
    developer_display_flag = false;
    { std::FILE* f = std::fopen("hdb.txt", "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    set_key_down(key_shift, 1);
    set_key_down(key_ctrl, 1);
    board_test_button_action(board, 207);
    EXPECT_TRUE(panel_traffic_ring.wide_hex);
    EXPECT_TRUE(developer_display_flag);
    set_key_down(key_ctrl, 0);
    board_test_button_action(board, 207);
    EXPECT_FALSE(panel_traffic_ring.wide_hex);
    EXPECT_FALSE(developer_display_flag);
    board_test_button_action(board, 211);
    EXPECT_TRUE(developer_display_flag);
    board_test_button_action(board, 211);
    EXPECT_FALSE(developer_display_flag);
    set_key_down(key_shift, 0);
    board_test_button_action(board, 211);
    EXPECT_FALSE(developer_display_flag) << "211 without SHIFT does nothing";
}

// SEND MESSAGE takes the typed hex numbers as bytes and shows what went out, two digits each.
TEST_F(BoardTestWindowTest, SendMessageShowsTheBytesItSent) {
    board_test_set_view(board, board_view_debug);
    type_text("7 82 81 81");
    board_test_button_action(board, 210);
    EXPECT_EQ(message(), "Sent 07 82 81 81");
    type_text("2,");
    board_test_button_action(board, 210);
    EXPECT_EQ(message(), "Sent 02 00") << "a separator after the last number adds a 0 byte";
}

TEST_F(BoardTestWindowTest, AProductionTestWalksItsStepsIntoTheResultsFile) {
    static int beeps;
    beeps = 0;
    set_subsystem_hook(SubsystemHook::test_pass_beep, [](const HookArgs&) { return ++beeps; });
    press_button(board, 209);   // PROD TEST
    ProductionTest& p = production_test();
    ASSERT_TRUE(p.running);
    EXPECT_EQ(p.test_code, 1);
    answer(board, "9");   // Front Panel Vantor: 1 2 3 4 5 6 7 8 12 57 13
    EXPECT_EQ(p.test_code, 2);
    answer(board, "SN1");
    EXPECT_EQ(message(), "Serial number too short");
    EXPECT_EQ(p.test_code, 2);
    answer(board, "../../../tmp/x12345");
    EXPECT_EQ(p.test_code, 2) << "a serial that is no plain name is refused";
    EXPECT_FALSE(QFile::exists("/tmp/x12345_.txt"));
    answer(board, "SN12345678");
    EXPECT_EQ(p.test_code, 3);
    answer(board, "A");
    EXPECT_EQ(message(), "No name or initials entered");
    answer(board, "AB");
    EXPECT_EQ(p.test_code, 4);
    // Every button of the span tested, then the faders and the encoders.
    for (uint32_t i = 0; i < board_test_items; ++i) board_test_results[i] = 3;
    for (int code : {4, 5, 6}) {
        EXPECT_EQ(p.test_code, code);
        poll_production_test();   // the pass rule holds: the step advances by itself
    }
    for (int code : {7, 8, 12, 57}) {
        EXPECT_EQ(p.test_code, code);
        answer(board, code == 8 ? "N" : "Y");
    }
    EXPECT_EQ(p.test_code, 13);
    press_enter(board);
    EXPECT_FALSE(p.running);
    QFile f("systest/Front Panel Vantor_SN12345678.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("Keldwyn Ltd production test file\nDate: "));
    EXPECT_TRUE(text.contains("Product: Front Panel Vantor serial number SN12345678\nTester: AB\n"));
    EXPECT_TRUE(text.contains("====== LED 2 green test test: FAIL ======")) << text.toStdString();
    EXPECT_TRUE(text.contains("====== Lamp ramp test: PASS ======"));
    EXPECT_TRUE(text.endsWith(">>>>>>> Test FAILED (6/7) <<<<<<<<")) << text.toStdString();
    EXPECT_EQ(beeps, 6) << "one beep for each step that passed";
    set_subsystem_hook(SubsystemHook::test_pass_beep, nullptr);
}

TEST_F(BoardTestWindowTest, AnEmptyCheckPassesWithNoItems) {
    start_production_test(0, true);
    ProductionTest& p = production_test();
    p.test_code = 6;
    panel_hardware.front.flags = 1;
    panel_hardware.front.kind = 2;   // a front panel of type 2 has no encoders
    char status[40];
    EXPECT_TRUE(production_step_result(status, sizeof status));
    EXPECT_STREQ(status, "0/0");
}

uint32_t loopback_tick = 0;

// The serial port test with a loopback plug on the console's port (a pseudo-terminal whose far
// end the test plays): the probe is written about once a second until it comes back, then the
// step passes into the results file and the port is the console's again.
TEST_F(BoardTestWindowTest, TheSerialPortTestPassesOnceItsProbeComesBack) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const std::string link = (dir.path() + "/tty2").toStdString();
    ASSERT_EQ(::symlink(name, link.c_str()), 0);
    std::snprintf(serial_port.device_pattern, sizeof serial_port.device_pattern, "%s/tty%%i",
                  dir.path().toUtf8().constData());
    set_setup_value(opt_serial_com_port, 3);
    loopback_tick = 1000;
    set_engine_tick_source([] { return loopback_tick; }, nullptr);
    auto far_end_reads = [master] {
        std::string got;
        for (int i = 0; i < 200 && got.find('\n') == std::string::npos; ++i) {
            pollfd p{master, POLLIN, 0};
            char buffer[64];
            if (::poll(&p, 1, 20) == 1) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) got.append(buffer, size_t(n));
            }
        }
        return got;
    };

    press_button(board, 209);   // PROD TEST
    answer(board, "16");        // Select one test
    answer(board, "45");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 45);
    EXPECT_STREQ(select_dialog_state.prompt, "Connect serial loopback to serial port");
    EXPECT_EQ(scene_setters.suspended, 1) << "the wands wait while the test has the port";
    poll_production_test();
    const std::string probe = far_end_reads();
    EXPECT_NE(probe.find("lamp"), std::string::npos) << probe;
    // Nothing back yet: a second later the probe goes out again.
    loopback_tick += 34;
    poll_production_test();
    EXPECT_EQ(p.test_code, 45);
    const std::string again = far_end_reads();
    EXPECT_NE(again.find("lamp"), std::string::npos) << again;
    ASSERT_EQ(::write(master, again.data(), again.size()), ssize_t(again.size()));   // the plug's loop
    loopback_tick += 34;
    for (int i = 0; i < 100 && p.running; ++i) {
        poll_production_test();
        if (p.running) ::usleep(10000);
    }
    EXPECT_FALSE(p.running) << "the one test passed and the test ended";
    EXPECT_EQ(scene_setters.suspended, 0);
    QFile f("systest/onetest.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("====== Serial port test: PASS"));
    close_serial_port();
    ::close(master);
    set_engine_tick_source(nullptr, nullptr);
    reset_setup_values();
}

// The audio port test: quiet first with the connector out, then a sound on the first set.
TEST_F(BoardTestWindowTest, TheAudioPortTestWaitsForSilenceAndThenForASound) {
    if (!engine::engine_is_ready()) engine::engine_init();   // the levels arrive as the engine's command
    auto levels = [](int band, uint8_t level) {
        engine::EngineCommand c;
        uint8_t bands[engine::audio_band_count] = {};
        bands[band] = level;
        std::memcpy(&c.args[1], bands, sizeof bands);
        engine::engine_audio_levels(c);
    };
    levels(9, 100);   // a sound on the second set while the connector should be out
    press_button(board, 209);
    answer(board, "16");
    answer(board, "66");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 66);
    EXPECT_STREQ(select_dialog_state.prompt, "Remove audio connector");
    poll_production_test();
    EXPECT_EQ(p.sub_state, 0);
    levels(9, 20);
    poll_production_test();
    EXPECT_EQ(p.sub_state, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Connect audio");
    levels(9, 200);   // the second set does not count
    poll_production_test();
    EXPECT_EQ(p.sub_state, 1);
    levels(3, 90);
    poll_production_test();
    EXPECT_FALSE(p.running);
    QFile f("systest/onetest.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("====== Audio test: PASS"));
    engine::reset_audio_band_levels();
}

namespace {
std::vector<std::vector<uint8_t>> module_writes;
int record_module_write(const HookArgs& a) {
    if (a.a == 7) {
        const auto* p = reinterpret_cast<const uint8_t*>(a.text);
        module_writes.emplace_back(p, p + a.out_size);
    }
    return 1;
}
}  // namespace

// However the audio port test ends, passed or cancelled, the MIDI and timecode modules are sent
// their settings again.
TEST_F(BoardTestWindowTest, TheAudioPortTestEndsBySendingTheModulesTheirSettings) {
    if (!engine::engine_is_ready()) engine::engine_init();
    panel_hardware.rows[7].present = true;
    panel_hardware.rows[7].device_type = panel_midi_module;
    open_midi_module(7);
    set_subsystem_hook(SubsystemHook::write_usb_device, &record_module_write);
    set_setup_value(opt_timecode_decode, 1);   // EBU 25 read
    auto settings_sent = [] {
        for (const auto& m : module_writes)
            if (m.size() == 3 && m[0] == 0x60 && m[1] == 0x84) return true;
        return false;
    };
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "passed");
        press_button(board, 209);
        answer(board, "16");
        answer(board, "66");
        ProductionTest& p = production_test();
        ASSERT_EQ(p.test_code, 66);
        module_writes.clear();
        if (cancelled) {
            press_button(board, 210);   // cancel the run
        } else {
            poll_production_test();   // quiet with the connector out
            engine::EngineCommand c;
            uint8_t bands[engine::audio_band_count] = {};
            bands[3] = 90;
            std::memcpy(&c.args[1], bands, sizeof bands);
            engine::engine_audio_levels(c);
            poll_production_test();
        }
        EXPECT_FALSE(p.running);
        EXPECT_TRUE(settings_sent());
        engine::reset_audio_band_levels();
    }
    set_subsystem_hook(SubsystemHook::write_usb_device, nullptr);
    panel_hardware.rows[7] = PanelDeviceRow{};
    reset_setup_values();
}

// A network port: passes once another node has answered and then, the cable pulled, stayed
// silent for more than two seconds.
TEST_F(BoardTestWindowTest, TheNetworkPortTestPassesAfterAnAnswerAndThenSilence) {
    reset_artnet_state();   // no socket: the polls go nowhere
    loopback_tick = 5000;
    set_engine_tick_source([] { return loopback_tick; }, nullptr);
    auto node_answers = [] {
        uint8_t* r = artnet_node_list[0].reply;
        std::memset(r, 0, artnet_poll_reply_size);
        r[9] = 0x21;
        const uint32_t a = inet_addr("127.0.0.2");
        std::memcpy(r + poll_reply::address, &a, 4);
    };
    press_button(board, 209);
    answer(board, "16");
    answer(board, "31");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 31);
    EXPECT_STREQ(select_dialog_state.prompt, "Connect network cable to Network port 2");
    poll_production_test();
    EXPECT_EQ(p.sub_state, 0) << "no node has answered";
    node_answers();
    poll_production_test();
    EXPECT_EQ(p.sub_state, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Disconnect cable from Network port 2");
    loopback_tick += 60;
    node_answers();   // still connected
    poll_production_test();
    loopback_tick += 60;
    poll_production_test();
    EXPECT_EQ(p.sub_state, 1) << "60 ticks since the last answer";
    loopback_tick += 7;
    poll_production_test();
    EXPECT_FALSE(p.running);
    QFile f("systest/onetest.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("====== Network port 2 test: PASS"));
    set_engine_tick_source(nullptr, nullptr);
    reset_artnet_state();
}

}  // namespace
