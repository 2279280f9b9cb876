// Panel device rows, their messages and wing numbers, with the FTDI layer and the serial link
// replaced by recording functions that replay bytes per row.
#include "core/input/panel_devices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/input_events.h"
#include "core/input/panel_encoders.h"
#include "core/input/panel_firmware.h"
#include "core/input/panel_messages.h"
#include "core/input/panel_wings.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/platform/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = SubsystemHook;

std::map<int, std::vector<Bytes>> sent;      // by row
std::map<int, std::deque<uint8_t>> replies;  // by row; -1 the serial link
std::vector<int> closed_rows;
int ftdi_interface = 0;

int record_write(const HookArgs& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.text);
    sent[a.a].emplace_back(p, p + a.out_size);
    return 1;
}
int replay(std::deque<uint8_t>& from, const HookArgs& a) {
    const size_t n = std::min(from.size(), a.out_size);
    std::copy_n(from.begin(), n, reinterpret_cast<uint8_t*>(a.out));
    from.erase(from.begin(), from.begin() + long(n));
    return int(n);
}

struct PanelRows : ::testing::Test {
    platform::ManualClock clock;
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        reset_input_events();
        platform::set_clock(&clock);
        reset_engine_tick();
        clear_panel_hardware();
        for (uint32_t& w : wing_setup_word) w = 0;
        sent.clear();
        replies.clear();
        closed_rows.clear();
        ftdi_interface = 0;
        set_subsystem_hook(H::write_usb_device, &record_write);
        set_subsystem_hook(H::read_usb_device, [](const HookArgs& a) { return replay(replies[a.a], a); });
        set_subsystem_hook(H::read_front_panel_link, [](const HookArgs& a) { return replay(replies[-1], a); });
        set_subsystem_hook(H::write_front_panel_link, [](const HookArgs& a) {
            HookArgs row = a;
            row.a = -1;
            record_write(row);
            return int(a.out_size);
        });
        set_subsystem_hook(H::close_usb_device, [](const HookArgs& a) {
            closed_rows.push_back(a.a);
            return 1;
        });
        set_subsystem_hook(H::first_universe_on_ftdi_interface, [](const HookArgs&) { return ftdi_interface; });
        set_setup_value(opt_wings_and_interfaces, 2);
        panel_hardware.search_at_start = false;
    }
    void TearDown() override {
        clear_panel_hardware();
        for (uint32_t& w : wing_setup_word) w = 0;
        platform::set_clock(nullptr);
        reset_subsystem_hooks();
    }
    // A device the search opened into row, which then reports bytes; drain: the events it posted
    // are handled too.
    void device_reports(int row, uint16_t type, const Bytes& bytes, bool drain = true) {
        if (!panel_hardware.rows[row].present) panel_device_opened(row, type);
        replies[row].insert(replies[row].end(), bytes.begin(), bytes.end());
        poll_panel_device(row);
        if (drain) drain_input_events();
    }
    void identify_wing(int row, uint8_t identity) { device_reports(row, panel_named_wing, {0x20, uint8_t(0x80 | identity), 0x81}); }
};

TEST_F(PanelRows, TheSearchAtStartRunsInItsOwnStepAndOncePerPass) {
    static std::vector<std::string> steps;
    steps.clear();
    set_subsystem_hook(H::search_usb_devices, [](const HookArgs&) {
        steps.push_back(current_base_stage_name());
        return 0;
    });
    panel_hardware.search_at_start = true;
    begin_base_task("uw check wings");
    check_usb_panels();
    EXPECT_EQ(steps, std::vector<std::string>{"vosk_ser_search_usb"});
    EXPECT_STREQ(current_base_stage_name(), "uw check wings");
    end_base_task();
    clock.advance_ms(1100);
    check_usb_panels();   // rows not present search again once a second, outside the step
    EXPECT_EQ(steps, (std::vector<std::string>{"vosk_ser_search_usb", ""}));
}

TEST_F(PanelRows, WingsAreGivenInTurnAndAThirdDeviceIsClosed) {
    wing_setup_word[0] = wing_setup_word[1] = 0x08;
    identify_wing(0, 0x21);
    identify_wing(1, 0x21);
    EXPECT_EQ(panel_hardware.rows[0].wing, 0);
    EXPECT_EQ(panel_hardware.rows[1].wing, 1);
    identify_wing(2, 0x21);
    EXPECT_FALSE(panel_hardware.rows[2].present);
    EXPECT_EQ(panel_hardware.rows[2].stats.last_close_reason, close_no_wing);
    EXPECT_EQ(closed_rows, std::vector<int>{2});
}

// In Halvard mode wing 0 is the console's own section: devices start at wing 1, unless the console
// is an Ostrel as Cv223.
TEST_F(PanelRows, InHalvardModeWingDevicesSkipWingOneUnlessOstrelAsCv223) {
    set_subsystem_hook(H::panel_mode, [](const HookArgs&) { return 16; });
    for (const auto& [console_mode, wing] : {std::pair{0u, 1}, std::pair{2u, 0}}) {
        SCOPED_TRACE(console_mode);
        clear_panel_hardware();
        set_setup_value(opt_console_mode, console_mode);
        wing_setup_word[0] = wing_setup_word[1] = 0x08;
        identify_wing(0, 0x21);
        EXPECT_EQ(panel_hardware.rows[0].wing, wing);
    }
    set_setup_value(opt_console_mode, 0);
}

TEST_F(PanelRows, WithOneWingSetUpTheNewcomerTakesItOver) {
    wing_setup_word[0] = 0x08;
    identify_wing(0, 0x21);
    identify_wing(3, 0x21);
    EXPECT_FALSE(panel_hardware.rows[0].present);
    EXPECT_EQ(panel_hardware.rows[0].stats.last_close_reason, close_wing_taken);
    EXPECT_EQ(panel_hardware.rows[3].wing, 0);
    EXPECT_EQ(panel_hardware.wings[0].row, 3);
}

TEST_F(PanelRows, WexleyWingsGetOnlyWexleyWings) {
    wing_setup_word[0] = 0x08;
    wing_setup_word[1] = 0x08 | 0x40;
    identify_wing(0, 0x18);
    EXPECT_EQ(panel_hardware.rows[0].wing, 1);
    identify_wing(1, 0x21);
    EXPECT_EQ(panel_hardware.rows[1].wing, 0);
}

TEST_F(PanelRows, AWingSwitchToAnUnknownIdKeepsTheWing) {
    wing_setup_word[0] = wing_setup_word[1] = 0x08;
    identify_wing(0, 0x21);
    device_reports(0, panel_wing, {'E', 0x83});
    EXPECT_EQ(panel_hardware.rows[0].wing, 0) << "no wing IDs set: nothing happens";
    panel_hardware.wing_ids[1] = 3;   // switch position 2
    device_reports(0, panel_wing, {'E', 0x85});
    EXPECT_EQ(panel_hardware.rows[0].wing, 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "Wing ID not found");
    device_reports(0, panel_wing, {'E', 0x82});
    EXPECT_EQ(panel_hardware.rows[0].wing, 1);
    EXPECT_EQ(panel_hardware.wings[1].row, 0);
    EXPECT_TRUE(wing_detected_state[1] & 1);
}

// Moving to another wing asks the device for its state again only when the device registered as
// that wing's row is there.
TEST_F(PanelRows, AWingSwitchResendsOnlyWhenTheNewWingsRegisteredDeviceIsPresent) {
    for (const auto& [registered, asked] : {std::pair{0, true}, std::pair{6, false}}) {
        SCOPED_TRACE(registered);
        clear_panel_hardware();
        wing_setup_word[0] = wing_setup_word[1] = 0x08;
        identify_wing(0, 0x21);
        panel_hardware.wing_ids[1] = 3;   // switch position 2
        panel_hardware.wings[1].row = uint16_t(registered);
        sent.clear();
        device_reports(0, panel_wing, {'E', 0x82});
        EXPECT_EQ(panel_hardware.rows[0].wing, 1);
        EXPECT_EQ(panel_hardware.wings[1].row, 0);
        EXPECT_EQ(std::count(sent[0].begin(), sent[0].end(), Bytes{0x3a, 0x80}), asked ? 1 : 0);
    }
}

// A KW812B playback panel serves wing 0, except on an Ostrel as Cv223, where it serves no wing.
TEST_F(PanelRows, AKw812bPlaybackPanelServesWingZeroUnlessOstrelAsCv223) {
    for (const auto& [console_mode, serves] : {std::pair{0u, true}, std::pair{2u, false}}) {
        SCOPED_TRACE(console_mode);
        clear_panel_hardware();
        sent.clear();
        set_setup_value(opt_console_mode, console_mode);
        panel_device_opened(4, panel_named_wing);
        std::snprintf(panel_hardware.rows[4].description, sizeof panel_hardware.rows[4].description, "KW812B panel");
        ASSERT_EQ(identify_by_description(4), 1);
        EXPECT_EQ(panel_hardware.rows[4].device_type, panel_kw812b);
        EXPECT_EQ(panel_hardware.rows[4].wing, serves ? 0 : panel_no_wing);
        EXPECT_EQ(panel_hardware.wings[0].row == 4, serves);
        EXPECT_EQ(std::count(sent[4].begin(), sent[4].end(), Bytes{0x30}), serves ? 1 : 0);
    }
    set_setup_value(opt_console_mode, 0);
}

// A firmware file that is not there is "not found"; one that is there is read whole and the upgrade
// starts.
TEST_F(PanelRows, AFirmwareUpgradeNeedsItsFile) {
    QTemporaryDir folder;
    const std::string there = folder.path().toStdString() + "/firmware.bin";
    std::FILE* f = std::fopen(there.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    std::fclose(f);
    const struct {
        std::string file;
        int result;
        const char* message;
    } cases[] = {{folder.path().toStdString() + "/missing.bin", 0, "Firmware not found"},
                 {there, 1, "Starting firmware update"}};
    for (const auto& c : cases) {
        clear_panel_hardware();
        panel_device_opened(3, panel_wing);
        EXPECT_EQ(start_panel_firmware_upgrade(3, c.file.c_str(), true), c.result) << c.file;
        EXPECT_EQ(recent_command_line_messages().back().text, c.message) << c.file;
    }
    clear_panel_hardware();
}

TEST_F(PanelRows, KeysOfEachDeviceTypeMapToTheConsolesKeys) {
    struct Case {
        uint16_t type;
        Bytes message;
        uint32_t key;
        uint8_t state;
    };
    const Case cases[] = {
        {panel_halvard_wing, {'!', 0x82, 0xc0}, 217, 0},   // the state is key / 128
        {panel_halvard_wing, {'!', 0x82, 0x81}, 217, 1},
        {panel_kw812a, {'!', 0x83, 0xc0}, 144, 1},
        {panel_kw812e, {'!', 0x85, 0xc0}, 139, 1},
        {panel_front, {'!', 0xa4, 0xc0}, 34, 1},           // 36 and 34 change places
        {panel_front, {'!', 0xb3, 0xc0}, 50, 1},           // 51 is 50 on kinds other than 3 and 4
    };
    for (const Case& c : cases) {
        clear_panel_hardware();
        panel_device_opened(4, c.type);
        device_reports(4, c.type, c.message);
        EXPECT_EQ(panel_hardware.front.key_state[c.key], c.state) << c.type << " " << c.key;
    }
}

TEST_F(PanelRows, AWingFaderRestingAtZeroIgnoresTheConvertersGlitch) {
    wing_setup_word[0] = 0x08;
    identify_wing(0, 0x21);
    device_reports(0, panel_wing, {'B', 0x90, 0x80});
    EXPECT_EQ(panel_hardware.wings[0].fader_value[0], 0) << "16 from rest";
    device_reports(0, panel_wing, {'B', 0x91, 0x80});
    EXPECT_EQ(panel_hardware.wings[0].fader_value[0], 17);
    device_reports(0, panel_wing, {'B', 0x90, 0x80});
    EXPECT_EQ(panel_hardware.wings[0].fader_value[0], 16) << "away from rest 16 is a real level";
}

TEST_F(PanelRows, ARepeatedModuleIdentityOnlyKeepsItAlive) {
    device_reports(5, panel_named_wing, {0x20, 0xc2, 0x81});   // a MIDI module
    EXPECT_EQ(panel_hardware.rows[5].device_type, panel_midi_module);
    clock.advance_ms(3000);
    device_reports(5, panel_midi_module, {0x20, 0xc2, 0x81}, false);
    EXPECT_EQ(input_events_waiting(), 0u);
    EXPECT_EQ(panel_hardware.rows[5].last_heard, current_engine_tick());
}

TEST_F(PanelRows, AFifthUsbModuleFindsNoSlot) {
    for (int row = 0; row < 5; ++row) device_reports(row, panel_named_wing, {0x20, 0xb0, 0x81});
    int taken = 0;
    for (const ModuleSlot& s : panel_hardware.usb_modules) taken += s.in_use && s.row < 5;
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(panel_hardware.rows[4].device_type, panel_usb_module);
    EXPECT_EQ(close_usb_module(4), 0);
    EXPECT_EQ(close_usb_module(0), 1);
}

TEST_F(PanelRows, AFrontPanelOfKindOneTakesLampsOneKeyLower) {
    device_reports(2, panel_named_wing, {0x20, 0x90, 0x81});   // identity 0x10: kind 1
    ASSERT_TRUE(panel_hardware.front.on_usb);
    ASSERT_EQ(panel_hardware.front.kind, 1u);
    sent.clear();
    const uint8_t lamp40[] = {0x07, 0x82, 0xa8, 0x81}, lamp51[] = {0x07, 0x82, 0xb3, 0x81};
    send_to_front_panel(lamp40, 4);
    send_to_front_panel(lamp51, 4);
    EXPECT_EQ(sent[-1].size(), 2u) << "the serial link takes both";
    EXPECT_EQ(sent[2], (std::vector<Bytes>{{0x07, 0x82, 0xa7, 0x81}}));
}

TEST_F(PanelRows, AnUnidentifiedDeviceBecomesAnInterfaceWhenUniverseOneUsesOne) {
    panel_device_opened(6, panel_named_wing);
    clock.advance_ms(4000);
    check_usb_panels();
    EXPECT_EQ(panel_hardware.rows[6].device_type, panel_named_wing);
    ftdi_interface = 1;
    check_usb_panels();
    EXPECT_EQ(panel_hardware.rows[6].device_type, panel_other_interface);
    sent.clear();
    const uint8_t b[] = {0x09};
    EXPECT_EQ(send_to_panel_device(6, b, 1), 0) << "never sent to";
    EXPECT_TRUE(sent[6].empty());
}

TEST_F(PanelRows, MidiBeatsReachTheRemoteTriggerOnlyWhenItTakesThem) {
    device_reports(5, panel_midi_module, {'p', 0x81, 0xf8}, false);   // a beat: 'x'
    EXPECT_EQ(input_events_waiting(), 0u);
    set_setup_value(109, 5);   // a MIDI beat trigger type
    device_reports(5, panel_midi_module, {'p', 0x81, 0xf8}, false);
    device_reports(5, panel_midi_module, {'p', 0x81, 0xf9}, false);   // not a beat
    EXPECT_EQ(input_events_waiting(), 1u);
    reset_input_events();
}

TEST_F(PanelRows, ModulesThatFallSilentAreClosedOthersStartedAgain) {
    device_reports(1, panel_named_wing, {0x20, 0xb0, 0x81});   // a USB module
    clock.advance_ms(1000);
    device_reports(1, panel_usb_module, {'l'});
    clock.advance_ms(6000);
    check_usb_panels();
    EXPECT_FALSE(panel_hardware.rows[1].present);
    EXPECT_EQ(panel_hardware.rows[1].stats.last_close_reason, close_no_keepalive);
}

TEST_F(PanelRows, SerialLinkEncodersAreDampedAndPowerNeedsTwoReports) {
    // +2, then +15 (dropped, but remembered), then +15 again (taken).
    replies[-1] = {'#', 0x82, 0x81, '#', 0x8f, 0x81};
    check_main_board();
    EXPECT_EQ(panel_hardware.front.encoder_total[1], 2);
    replies[-1] = {'#', 0x8f, 0x81};
    check_main_board();
    EXPECT_EQ(panel_hardware.front.encoder_total[1], 17);

    // A USB device: -3 then +10 on encoder 0 is dropped; after +2 it is taken.
    device_reports(3, panel_front, {'#', 0xfd, 0x80, '#', 0x8a, 0x80});
    EXPECT_EQ(panel_hardware.front.encoder_total[0], -3);
    device_reports(3, panel_front, {'#', 0x82, 0x80, '#', 0x8a, 0x80});
    EXPECT_EQ(panel_hardware.front.encoder_total[0], 9);

    device_reports(3, panel_front, {'.', 0xaa, 0x85}, false);
    EXPECT_EQ(input_events_waiting(), 0u) << "one power-fail report does nothing";
    device_reports(3, panel_front, {'.', 0x81, 0x81, '.', 0xaa, 0x85}, false);
    EXPECT_EQ(input_events_waiting(), 0u) << "another '.' message in between starts again";
    device_reports(3, panel_front, {'.', 0xaa, 0x85}, false);
    EXPECT_EQ(input_events_waiting(), 1u) << "the second in a row reports the failure";
    reset_input_events();
}

namespace {
int legend_refreshes = 0;
}  // namespace

// The front panel's hello: it is the front panel from now on and is brought up to date, the
// playbacks' lamps and legends included.
TEST_F(PanelRows, TheSerialHelloBringsTheFrontPanelUpToDate) {
    reset_panel_message_state();
    legend_refreshes = 0;
    set_subsystem_hook(H::update_all_playback_legends, [](const HookArgs&) { return ++legend_refreshes; });
    replies[-1] = {' ', 0x81, 0x82};
    check_main_board();
    EXPECT_EQ(panel_hardware.front.flags & 1, 1);
    EXPECT_EQ(panel_hardware.front.version, 0x0102);
    const std::vector<Bytes> expected = {{0x0a, 0x80}, {0x09}, {0x1c}};
    for (const Bytes& m : expected) EXPECT_NE(std::find(sent[-1].begin(), sent[-1].end(), m), sent[-1].end());
    EXPECT_EQ(legend_refreshes, 1);
    reset_panel_message_state();
}

// The grand master first resting at 0 asks a USB front panel for its zero once; the serial link's
// fader report does not (its pending message goes with the flash clock).
TEST_F(PanelRows, OnlyAUsbFrontPanelsGrandMasterAtZeroAsksForTheZero) {
    const Bytes grand_master_zero{0x0a, 0x80};
    panel_device_opened(2, panel_front);
    panel_hardware.front.row = 2;
    panel_hardware.front.on_usb = true;
    panel_hardware.front.flags |= 1;
    panel_hardware.front.gm_zero_pending = true;
    sent.clear();
    device_reports(2, panel_front, {'"', 0x80, 0x94});   // fader 10 at 0
    EXPECT_EQ(std::count(sent[2].begin(), sent[2].end(), grand_master_zero), 1);
    EXPECT_FALSE(panel_hardware.front.gm_zero_pending);

    clear_panel_hardware();
    reset_panel_message_state();
    panel_hardware.front.gm_zero_pending = true;
    sent.clear();
    replies[-1] = {'"', 0x80, 0x94};
    check_main_board();
    EXPECT_EQ(panel_hardware.front.fader_seen[10], 1);
    EXPECT_EQ(std::count(sent[-1].begin(), sent[-1].end(), grand_master_zero), 0);
    reset_panel_message_state();
}

TEST_F(PanelRows, AMidiModulesTimecodeTakesAStepBackOnlyWhenItPersists) {
    static std::vector<int> frames;
    frames.clear();
    set_subsystem_hook(H::module_timecode_frame, [](const HookArgs& a) {
        frames.push_back(a.a);
        return 1;
    });
    // 'm' frames, seconds, minutes, hours, one more byte: 01:02:03:04 is 1 h 2 min 3 s 4 frames.
    auto report = [&](uint8_t f, uint8_t s, uint8_t m = 0, uint8_t h = 0) {
        device_reports(5, panel_midi_module,
                       {'m', uint8_t(0x80 | f), uint8_t(0x80 | s), uint8_t(0x80 | m), uint8_t(0x80 | h), 0x80}, false);
    };
    report(0x05, 0x01);   // 1.05 s
    report(0x06, 0x01);
    for (int i = 0; i < 5; ++i) report(0x10, 0x00);   // 0.10 s, five times: a stale frame
    EXPECT_EQ(frames, (std::vector<int>{105, 106}));
    report(0x10, 0x00);   // the sixth is taken
    EXPECT_EQ(frames, (std::vector<int>{105, 106, 10}));
    report(0x10, 0x00, 0x00, 0x01);   // an hour on: taken, but too far to reach the engine
    EXPECT_EQ(frames.size(), 3u);
    report(0x04, 0x03, 0x02, 0x01);
    EXPECT_EQ(frames.size(), 3u) << "still more than 499 hundredths on";
    report(0x05, 0x03, 0x02, 0x01);
    EXPECT_EQ(frames.back(), 360000 + 2 * 6000 + 3 * 100 + 5);
    device_reports(3, panel_front, {'m', 0x85, 0x81, 0x80, 0x80, 0x80}, false);
    EXPECT_EQ(frames.size(), 4u) << "only a MIDI module reports timecode";
}

TEST_F(PanelRows, AnOstrelAsCv223KeepsThePlaybackPanelsFadersOffWingZero) {
    for (const bool ostrel : {false, true}) {
        clear_panel_hardware();
        set_setup_value(opt_console_mode, ostrel ? 2 : 0);
        panel_device_opened(4, panel_kw812b);
        panel_hardware.rows[4].wing = 0;
        device_reports(4, panel_kw812b, {'"', 0xc0, 0x94});   // fader 10 at 64: wing fader 0
        EXPECT_EQ(panel_hardware.wings[0].fader_value[0], ostrel ? 0 : 64) << ostrel;
    }
}

// A front panel with a module inside passes the timecode settings to the MIDI modules only when
// some timecode or MIDI setting is in use.
TEST_F(PanelRows, AModulePanelSendsTimecodeSettingsOnlyWhenTimecodeOrMidiIsUsed) {
    for (const bool decode_ltc : {false, true}) {
        clear_panel_hardware();
        set_setup_value(opt_timecode_generation, 0);
        set_setup_value(opt_timecode_decode, decode_ltc ? 0 : 2);
        set_setup_value(opt_midi_in_type, 0);
        set_setup_value(opt_midi_out_type, 0);
        identify_wing(1, 0x40);   // a MIDI and timecode module
        ASSERT_EQ(panel_hardware.rows[1].device_type, panel_midi_module);
        sent.clear();
        identify_wing(2, 0x68);
        ASSERT_EQ(panel_hardware.rows[2].device_type, panel_front_with_module);
        const bool decode_sent = std::any_of(sent[1].begin(), sent[1].end(), [](const Bytes& b) { return b[0] == 0x60; });
        EXPECT_EQ(decode_sent, decode_ltc);
    }
}

// A front panel that identifies itself mid-show gets the playbacks' lamps and legends: each kind
// of front-panel start asks for them, a module or a wing start does not.
TEST_F(PanelRows, AFrontPanelThatIdentifiesAsksForThePlaybackLampsAndLegends) {
    static int refreshes;
    set_subsystem_hook(H::mark_playbacks_dirty, [](const HookArgs&) { return ++refreshes, 0; });
    struct Case {
        uint8_t identity;
        const char* description;   // for a loader that names its board instead
        int expected;
    } cases[] = {{0x10, nullptr, 1}, {0x13, nullptr, 1}, {0x50, nullptr, 1}, {0x68, nullptr, 1},
                 {0x7f, "KW812A panel", 1},  {0x30, nullptr, 0}, {0x49, nullptr, 0}, {0x7f, "KW812C module", 0}};
    for (const Case& c : cases) {
        refreshes = 0;
        panel_device_opened(2, panel_named_wing);
        if (c.description) {
            std::snprintf(panel_hardware.rows[2].description, sizeof panel_hardware.rows[2].description, "%s",
                          c.description);
            ASSERT_EQ(identify_by_description(2), 1) << c.description;
        } else {
            device_reports(2, panel_named_wing, {0x20, uint8_t(0x80 | c.identity), 0x81});
        }
        EXPECT_EQ(refreshes, c.expected) << int(c.identity) << " " << (c.description ? c.description : "");
        close_panel_device(2, 1);
    }
}

// The Halvard wing's own window comes with its device and goes when the device closes.
TEST_F(PanelRows, AHalvardWingDeviceOpensAndClosesItsWindow) {
    static std::vector<int> window_calls;
    window_calls.clear();
    set_subsystem_hook(H::open_halvard_wing_window, [](const HookArgs& a) { return window_calls.push_back(a.a), 0; });
    panel_device_opened(3, panel_named_wing);
    std::snprintf(panel_hardware.rows[3].description, sizeof panel_hardware.rows[3].description, "KW847F wing");
    ASSERT_EQ(identify_by_description(3), 1);
    EXPECT_EQ(panel_hardware.rows[3].device_type, panel_halvard_wing);
    EXPECT_EQ(window_calls, std::vector<int>{1});
    close_panel_device(3, 9);
    EXPECT_EQ(window_calls, (std::vector<int>{1, 0}));
    EXPECT_EQ(panel_hardware.halvard_wing_row, -1);
    // Another board code closing leaves the window alone.
    panel_device_opened(4, panel_named_wing);
    std::snprintf(panel_hardware.rows[4].description, sizeof panel_hardware.rows[4].description, "KW812C module");
    ASSERT_EQ(identify_by_description(4), 1);
    close_panel_device(4, 9);
    EXPECT_EQ(window_calls, (std::vector<int>{1, 0}));
}

// The slow encoders count in 24ths only while a panel module with high-resolution encoders (the
// external KW812B wing) is connected: other boards leave the flag down, closing the module lowers it.
TEST_F(PanelRows, TheHighResolutionEncoderFlagFollowsTheExternalWingModule) {
    constexpr uint32_t halvard_wing_set_up = 0x800;
    wing_setup_word[1] = halvard_wing_set_up;
    const struct {
        int row;
        const char* description;
        bool raised;
    } boards[] = {{4, "KW812C module", false}, {5, "KW812B ExternalWing", true}};
    for (const auto& b : boards) {
        panel_device_opened(b.row, panel_named_wing);
        std::snprintf(panel_hardware.rows[b.row].description, sizeof panel_hardware.rows[b.row].description, "%s",
                      b.description);
        ASSERT_EQ(identify_by_description(b.row), 1) << b.description;
        EXPECT_EQ(panel_high_resolution_encoders, b.raised) << b.description;
    }
    close_panel_device(4, 9);
    EXPECT_TRUE(panel_high_resolution_encoders);   // the wing module is still there
    close_panel_device(5, 9);
    EXPECT_FALSE(panel_high_resolution_encoders);
}

TEST_F(PanelRows, AShutDownAskedByADeviceLeavesNoRestartOrDelayedShutDown) {
    for (const Bytes& message : {Bytes{'S', 0xaa}, Bytes{'T', 0xa5}}) {
        reset_base_task_state();
        shutdown_reset = true;
        delayed_shutdown_tick = 500;
        device_reports(3, panel_front, message, false);
        EXPECT_NE(shutdown_request, 0u);
        EXPECT_FALSE(shutdown_reset);
        EXPECT_EQ(delayed_shutdown_tick, 0u);
    }
    reset_base_task_state();
    shutdown_reset = false;
}

// "Console front panel version" in the system status names the USB front panel's device while
// one of kind 5 is identified; other kinds and no panel leave it empty.
TEST_F(PanelRows, TheSystemStatusNamesTheKindFiveFrontPanel) {
    const struct {
        uint8_t identity;
        const char* shown;
    } cases[] = {{0x13, "KW812F front"}, {0x10, ""}, {0x50, ""}};
    char text[256];
    for (const auto& c : cases) {
        panel_device_opened(2, panel_named_wing);
        std::snprintf(panel_hardware.rows[2].name, sizeof panel_hardware.rows[2].name, "KW812F front");
        device_reports(2, panel_named_wing, {0x20, uint8_t(0x80 | c.identity), 0x81});
        ASSERT_EQ(format_system_status(6, 1, text), 1);
        EXPECT_STREQ(text, c.shown) << int(c.identity);
        close_panel_device(2, 1);
        clear_panel_hardware();
        format_system_status(6, 1, text);
        EXPECT_STREQ(text, "") << "no panel";
    }
}

}  // namespace
