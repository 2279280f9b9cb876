// Lamp, LED, fader and legend messages as the panels receive them, and the encoder acceleration.
#include "core/input/panel_lamps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/core_startup.h"
#include "core/input/formatting_settings.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_messages.h"
#include "core/input/panel_wings.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/tests/hook_recorder.h"
#include "core/platform/clock.h"
#include "core/input/engine_tick_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the front panel's serial link and the USB rows were sent, message by message.
std::vector<Bytes>& front_link = front_panel_link_messages();
std::vector<std::pair<int, Bytes>> usb_rows;

int record_usb(const HookArgs& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.text);
    usb_rows.emplace_back(a.a, Bytes(p, p + a.out_size));
    return 1;
}

struct PanelLamps : ::testing::Test {
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        clear_panel_hardware();
        shutdown_step = 0;
        for (uint32_t& w : wing_setup_word) w = 0;
        record_front_panel_link();
        set_subsystem_hook(SubsystemHook::write_usb_device, &record_usb);
        front_link.clear();
        usb_rows.clear();
        panel_hardware.front.flags = 1;   // a front panel said hello
    }
    void TearDown() override {
        shutdown_step = 0;
        clear_panel_hardware();
        reset_subsystem_hooks();
    }
};

TEST_F(PanelLamps, KeyLampsTakeOnlyTheirStatesAndSendChangesOnce) {
    struct Case {
        uint32_t key, state;
        int result;
        bool sent;
    };
    const Case cases[] = {
        {36, 1, 0, false},   // key 36 takes only 0
        {70, 0, 0, false},   // key 70 takes nothing
        {32, 2, 0, false},   // 32 to 35 take 0, 1, 4 and 6
        {32, 4, 1, true},
        {32, 4, 1, false},   // unchanged
        {5, 7, 1, true},
        {5, 8, 0, false},    // no state 8
        {71, 1, 0, false},
        {256 + 6, 2, 1, true},   // keys from 256 count from 0
    };
    for (const Case& c : cases) {
        front_link.clear();
        EXPECT_EQ(set_front_panel_key_lamp(c.key, c.state), c.result) << c.key << " " << c.state;
        EXPECT_EQ(!front_link.empty(), c.sent) << c.key << " " << c.state;
    }
    front_link.clear();
    set_front_panel_key_lamp(33, 6);
    ASSERT_EQ(front_link.size(), 1u);
    EXPECT_EQ(front_link[0], (Bytes{0x07, 0x82, 0xa1, 0x86}));
    front_link.clear();
    resend_key_lamps(true);
    EXPECT_EQ(front_link.size(), 71u) << "every cached lamp goes out again";
    EXPECT_EQ(front_link[32], (Bytes{0x07, 0x82, 0xa0, 0x84}));
}

TEST_F(PanelLamps, DuringShutDownEveryLampIsSentDark) {
    shutdown_step = 1;
    set_front_panel_key_lamp(3, 1);
    set_front_panel_rgb(0, 0xffffff);
    ASSERT_EQ(front_link.size(), 2u);
    EXPECT_EQ(front_link[0], (Bytes{0x07, 0x82, 0x83, 0x80}));
    EXPECT_EQ(front_link[1], (Bytes{0x14, 0x80, 0x80, 0x80, 0x80}));
}

TEST_F(PanelLamps, ColoursFadersAndLevelsInTheirMessages) {
    set_front_panel_rgb(2, 0xff8000);
    set_front_panel_rgb(2, 0xff8000);   // unchanged: nothing
    set_motor_fader(3, 300);
    set_motor_fader(3, 100);
    set_panel_display_level(2, 40);
    set_panel_display_level(4, 9);   // stored only
    set_panel_display_level(3, 200);  // above the panels' 7 bits: full
    EXPECT_EQ(front_link, (std::vector<Bytes>{{0x14, 0x82, 0xff, 0xc0, 0x80},
                                              {0x1c, 0x83, 0xff},
                                              {0x1c, 0x83, 0xb2},
                                              {0x06, 0xa8},
                                              {0x08, 0xff}}));
}

TEST(LegendCells, ShortWordsSplitIntoTwoLines) {
    struct Case {
        const char* text;
        const char* cells;   // '_' a blank cell
    };
    const Case cases[] = {
        {"Pan Fine", "Pan___Fine__"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
        {"Colour wheel", "Colour_wheel"},   // more than 7 left after the space: kept as it is
        {"", "____________"},
    };
    for (const Case& c : cases) {
        uint8_t cells[12];
        legend_cells(c.text, cells);
        std::string shown;
        for (uint8_t b : cells) shown += b == 0xa0 ? '_' : char(b & 0x7f);
        EXPECT_EQ(shown, c.cells) << c.text;
        for (uint8_t b : cells) EXPECT_TRUE(b & 0x80);
    }
}

TEST_F(PanelLamps, LegendsGoToTheWingsRowAndAWexleyTopsToTheWingBelow) {
    panel_hardware.rows[4].present = true;
    panel_hardware.rows[4].device_type = panel_wing;
    panel_hardware.rows[4].wing = 0;
    panel_hardware.wings[0].row = 4;
    wing_detected_state[0] = 1;
    wing_setup_word[0] = 0x08 | 0x40;
    wing_setup_word[1] = 0x80;
    set_setup_value(opt_wings_and_interfaces, 2);
    set_wing_encoder_legend(0, 2, "Pan Fine", 1);
    set_wing_encoder_legend(0, 2, "Pan Fine", 1);   // unchanged
    set_wing_encoder_legend(1, 3, "Tilt", 0);
    set_wing_lamp(1, 5, 1);
    ASSERT_EQ(usb_rows.size(), 3u);
    EXPECT_EQ(usb_rows[0].first, 4);
    EXPECT_EQ(usb_rows[0].second, (Bytes{0x3c, 0x82, 'P' | 0x80, 'a' | 0x80, 'n' | 0x80, 0xa0, 0xa0, 0xa0, 'F' | 0x80,
                                         'i' | 0x80, 'n' | 0x80, 'e' | 0x80, 0xa0, 0xa0, 0x81}));
    EXPECT_EQ(usb_rows[1].second[1], 0x80 | (3 + 24)) << "a Wexley Top's legend is 24 higher";
    EXPECT_EQ(usb_rows[2].second, (Bytes{0x37, 0x82, 0x80 | (5 + 64), 0x81})) << "and its lamps 64 higher";
}

// What the remote panels were given: (panel, lamp or line, state or flag, text).
struct RemoteCall {
    int panel, index, value;
    std::string text;
    bool operator==(const RemoteCall& o) const {
        return panel == o.panel && index == o.index && value == o.value && text == o.text;
    }
};
std::vector<RemoteCall> remote_calls;

TEST_F(PanelLamps, RemotePanelWingsAndTheWingOneCopyGetLegendsAndLamps) {
    remote_calls.clear();
    set_subsystem_hook(SubsystemHook::remote_panel_set_legend, [](const HookArgs& a) {
        remote_calls.push_back({a.a, a.b, a.c, a.text});
        return 1;
    });
    set_subsystem_hook(SubsystemHook::remote_panel_set_lamp, [](const HookArgs& a) {
        remote_calls.push_back({a.a, a.b, a.c, ""});
        return 1;
    });
    wing_setup_word[2] = 0x10;   // wing 3: six remote panels of four buttons
    set_wing_encoder_legend(2, 9, "Front wash", 1);
    wing_setup_word[0] = 0x100;  // wing 1's first four playbacks copied to remote panel 0
    formatting_settings.big_text_mode = 1;
    set_wing_encoder_legend(0, 3, "Spot", 0);
    formatting_settings.big_text_mode = 0;
    struct Case {
        uint32_t function, state;
        RemoteCall lamp;
    } const lamps[] = {
        {0, 2, {0, 2, 2, ""}},    // flash: the button's own lamp, its state
        {1, 2, {0, 10, 1, ""}},   // GO running shows lit
        {2, 1, {0, 6, 1, ""}},
        {3, 1, {0, 14, 1, ""}},
    };
    for (const Case& c : lamps) set_wing_button_lamp(0, 2, c.function, c.state);
    set_wing_button_lamp(0, 4, 0, 1);   // only the first four are copied
    std::vector<RemoteCall> expected = {{2 * 6 + 2, 1, 1, "Front wash"}, {0, 3, 0, "SPOT"}};
    for (const Case& c : lamps) expected.push_back(c.lamp);
    EXPECT_EQ(remote_calls, expected);
    EXPECT_TRUE(usb_rows.empty()) << "no wing device serves these wings";
}

// The on-screen Halvard panel shows the Halvard-layout lamps and every wing's lamps, whichever was
// sent last.
TEST_F(PanelLamps, TheOnScreenHalvardPanelShowsTheWingsLamps) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    set_wing_button_lamp(0, 12, 0, 1);   // FLASH 13 of the Halvard section
    EXPECT_EQ(onscreen_wing_lamp_states()[12], 1);
    set_front_panel_key_lamp(2, 4);   // FLASH 3: Halvard-layout lamp 2
    EXPECT_EQ(onscreen_wing_lamp_states()[2], 4);
    wing_setup_word[3] = 0x800;
    set_wing_lamp(3, 20, 5);
    EXPECT_EQ(onscreen_wing_lamp_states()[20], 5);
    clear_halvard_lamp_cache();
    EXPECT_EQ(onscreen_wing_lamp_states()[12], 0);
}

namespace {

// Wing 0 on USB row 4, present with the detected flags given.
void wing_on_row_4(uint32_t detected) {
    panel_hardware.rows[4].present = true;
    panel_hardware.rows[4].device_type = panel_wing;
    panel_hardware.rows[4].wing = 0;
    panel_hardware.wings[0].row = 4;
    wing_detected_state[0] = detected;
    set_setup_value(opt_wings_and_interfaces, 2);
}

}  // namespace

// The GO lamps of buttons 12 and up sit at button + 52 on a wing that reports the 76-lamp layout;
// a wing without it has none, and a wing set up as Remote Panels lights nothing on a row.
TEST_F(PanelLamps, GoLampsAboveTwelveLightOnlyOnTheSeventySixLampWing) {
    struct Case {
        uint32_t detected, setup;
        Bytes sent;
    } const cases[] = {
        {0x11, 0, {0x37, 0x82, 0x80 | (13 + 52), 0x81}},
        {0x01, 0, {}},
        {0x11, 0x10, {}},
    };
    for (const Case& c : cases) {
        clear_panel_hardware();
        usb_rows.clear();
        wing_on_row_4(c.detected);
        wing_setup_word[0] = c.setup;
        set_wing_button_lamp(0, 13, 1, 1);   // GO 14
        set_wing_button_lamp(0, 2, 1, 1);    // GO 3: lamp 14 on every row-served wing
        std::vector<Bytes> expected;
        if (!(c.setup & 0x10)) expected.push_back(Bytes{0x37, 0x82, 0x80 | 14, 0x81});
        std::vector<Bytes> sent;
        for (const auto& [row, m] : usb_rows) sent.push_back(m);
        if (!c.sent.empty()) expected.insert(expected.begin(), c.sent);
        EXPECT_EQ(sent, expected) << "detected " << c.detected << " setup " << c.setup;
    }
}

// The RGB test keeps the LEDs it lit: the playbacks' key colours wait until it ends.
TEST_F(PanelLamps, TheRgbTestKeepsItsColoursFromThePlaybackKeyColours) {
    wing_on_row_4(1);
    set_all_rgb(0xff0000);
    front_link.clear();
    usb_rows.clear();
    set_panel_key_colour(3, 0x1f00);
    set_wing_key_colour(0, 2, 0x1f00);
    EXPECT_TRUE(front_link.empty());
    EXPECT_TRUE(usb_rows.empty());
    set_all_rgb(0);
    front_link.clear();
    usb_rows.clear();
    set_panel_key_colour(3, 0x1f00);
    set_wing_key_colour(0, 2, 0x1f00);
    EXPECT_EQ(front_link, std::vector<Bytes>{(Bytes{0x14, 0x83, 0x80, 0xff, 0x80})});
    ASSERT_EQ(usb_rows.size(), 1u);
    EXPECT_EQ(usb_rows[0].second, (Bytes{0x14, 0x82, 0x80, 0xff, 0x80}));
    // Without a front panel its key colours are not sent.
    panel_hardware.front.flags = 0;
    front_link.clear();
    set_panel_key_colour(4, 0x1f);
    EXPECT_TRUE(front_link.empty());
}

// Wing 0 in Halvard mode takes its lamp test as the Halvard section's device (0x07) unless the
// console runs as "Ostrel as Cv223".
TEST_F(PanelLamps, TheHalvardSectionsLampTestFollowsTheConsoleMode) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    for (uint32_t mode : {0u, 2u}) {
        usb_rows.clear();
        wing_on_row_4(1);
        set_setup_value(opt_console_mode, mode);
        set_all_wing_lamps(0, 8);
        ASSERT_EQ(usb_rows.size(), 80u) << mode;
        EXPECT_EQ(usb_rows[0].second[0], mode == 2 ? 0x37 : 0x07) << mode;
    }
}

// Forgetting the key lamps asks the playbacks for theirs; resending all sends the 71 cached.
TEST_F(PanelLamps, APanelResetReachesTheOnScreenPanelAndTheFrontPanel) {
    static std::vector<Bytes> onscreen;
    onscreen.clear();
    set_subsystem_hook(SubsystemHook::write_emulated_panel, [](const HookArgs& a) {
        const auto* p = reinterpret_cast<const uint8_t*>(a.text);
        onscreen.emplace_back(p, p + a.out_size);
        return int(a.out_size);
    });
    send_panel_reset();
    EXPECT_EQ(onscreen, std::vector<Bytes>{Bytes{0x09}});
    EXPECT_EQ(front_link, std::vector<Bytes>{Bytes{0x09}});
}

TEST_F(PanelLamps, ResendingKeyLampsForgetsThemOrSendsThemAll) {
    set_front_panel_key_lamp(5, 2);
    clear_recent_hook_calls();
    front_link.clear();
    resend_key_lamps(false);
    bool asked = false;
    for (const std::string& call : recent_hook_calls()) asked |= call.rfind("mark_playbacks_dirty", 0) == 0;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(front_link.empty());
    set_front_panel_key_lamp(5, 2);
    EXPECT_EQ(front_link.size(), 1u) << "a forgotten lamp goes out again";
    front_link.clear();
    resend_key_lamps(true);
    EXPECT_EQ(front_link.size(), 71u);
    // Sending them all marks them changed too, and keeps each lamp's state.
    front_link.clear();
    set_front_panel_key_lamp(5, 2);
    EXPECT_EQ(front_link, std::vector<Bytes>{(Bytes{0x07, 0x82, 0x85, 0x82})});
    resend_key_lamps(false);
    front_link.clear();
    resend_key_lamps(true);
    ASSERT_EQ(front_link.size(), 71u);
    EXPECT_EQ(front_link[5], (Bytes{0x07, 0x82, 0x85, 0x82})) << "a lamp asked again keeps its state";
}

TEST_F(PanelLamps, TimecodeGoesToEveryMidiModuleAsDigitPairs) {
    panel_hardware.rows[7].present = true;
    panel_hardware.rows[7].device_type = panel_midi_module;
    open_midi_module(7);
    set_setup_value(119, 2);   // "Timecode generation" MIDI
    set_setup_value(115, 0);   // EBU 25
    send_timecode_to_modules(true, true, 12345607);
    send_timecode_to_modules(false, false, 0);
    ASSERT_EQ(usb_rows.size(), 3u);
    EXPECT_EQ(usb_rows[0].second, (Bytes{0x64, 0x84, 0x84, 0x80, 0x87, 0xd6, 0xb4, 0x92}));
    EXPECT_EQ(usb_rows[1].second, (Bytes{0x65, 0x81}));
    EXPECT_EQ(usb_rows[2].second, (Bytes{0x65, 0x80})) << "stopped";
}

TEST_F(PanelLamps, MidiBytesTravelAsNibblesAndTheLampTestCoversEveryWingLamp) {
    panel_hardware.rows[7].present = true;
    panel_hardware.rows[7].device_type = panel_midi_module;
    open_midi_module(7);
    const uint8_t note[] = {0x90, 0x3c, 0x7f};
    send_midi_to_modules(note, 3);
    EXPECT_TRUE(usb_rows.empty()) << "MIDI out is off";
    set_setup_value(122, 1);
    send_midi_to_modules(note, 3);
    ASSERT_EQ(usb_rows.size(), 1u);
    EXPECT_EQ(usb_rows[0].second, (Bytes{0x67, 0x86, 0x80, 0x89, 0x8c, 0x83, 0x8f, 0x87}));

    // Every byte of a long block goes out, 63 to a message.
    for (const int n : {20, 70}) {
        usb_rows.clear();
        std::vector<uint8_t> block(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) block[size_t(i)] = uint8_t(i + 1);
        send_midi_to_modules(block.data(), n);
        std::vector<uint8_t> got;
        for (const auto& row : usb_rows) {
            ASSERT_GE(row.second.size(), 2u);
            EXPECT_EQ(row.second[0], 0x67);
            EXPECT_EQ(size_t(row.second[1] & 0x7f), row.second.size() - 2);
            for (size_t i = 2; i + 1 < row.second.size(); i += 2)
                got.push_back(uint8_t((row.second[i] & 0x0f) | (row.second[i + 1] & 0x0f) << 4));
        }
        EXPECT_EQ(got, block) << n;
        EXPECT_EQ(usb_rows.size(), n > 63 ? 2u : 1u) << n;
    }

    usb_rows.clear();
    panel_hardware.rows[4].present = true;
    panel_hardware.rows[4].wing = 0;
    panel_hardware.wings[0].row = 4;
    wing_detected_state[0] = 0x11;   // present, the 76-lamp layout
    set_setup_value(opt_wings_and_interfaces, 2);
    show_lamp_test_pattern(9);   // the front panel shows state 4, the wings take the 9 itself
    size_t to_wing = 0;
    for (const auto& [row, m] : usb_rows) to_wing += row == 4 && m == Bytes{0x37, 0x82, m[2], 0x89};
    EXPECT_EQ(to_wing, 76u);
    EXPECT_EQ(front_link.size(), 71u);
}

struct Ticks : ::testing::Test {
    platform::ManualClock clock;
    void SetUp() override {
        reset_setup_values();
        platform::set_clock(&clock);
        clock.now_ms = 3000;   // a bucket boundary: both turns below land in one bucket
        reset_engine_tick();
        reset_panel_message_state();
    }
    void TearDown() override { platform::set_clock(nullptr); }
};

TEST_F(Ticks, FastTurnsOfAnEncoderCountMore) {
    EXPECT_EQ(accelerate_encoder(5, 20), 20);
    EXPECT_EQ(accelerate_encoder(5, 20), 40) << "sum 40 in the same bucket";
    EXPECT_EQ(accelerate_encoder(0, 30), 30) << "the first two encoders are never accelerated";
    clock.advance_ms(2000);
    EXPECT_EQ(accelerate_encoder(5, 20), 20) << "a second without turns starts afresh";
}

}  // namespace
