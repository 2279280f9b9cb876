// Training consoles, numbered show names and the typed times of the multi-console options.
#include "core/net/control_sync.h"
#include "core/engine/engine_command.h"
#include "core/net/setup_follow_ups.h"

#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/master_slave.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "core/engine/control_surface.h"
#include "core/programmer/level_format.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/level_commands.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"

#include "core/services/data_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct SetupFollowUpsTest : ProgrammerTest {
    void SetUp() override {
        ProgrammerTest::SetUp();
        console_settings.universe_count = 4;
        ASSERT_TRUE(allocate_channel_slots());
        reset_setup_values();
        reset_master_slave();
        std::memset(&settings_record_state.universes, 0, sizeof settings_record_state.universes);
    }
    void TearDown() override {
        reset_master_slave();
        reset_setup_values();
        current_show_name[0] = 0;
        ProgrammerTest::TearDown();
    }
};

uint16_t output_number(int u) { return table_output_address(settings_record_state.universes, u); }

TEST_F(SetupFollowUpsTest, TrainingConsoleTwoSendsAThreeUniversePatchOnUniversesThreeToFive) {
    Personality* dimmer = make_type("Dim", {1});
    patch(1, 1, dimmer);
    patch(1030, 2, dimmer);   // universe 3
    settings_record_state.universes.flags[7] = universe_output_enabled | universe_sacn_output | universe_hot_takeover;
    setup_training_console(2);
    EXPECT_EQ(setup_value(opt_ip_address), 2u | 2u << 24);   // 2.0.0.2
    EXPECT_EQ(setup_value(opt_subnet_mask), 0xffu);
    EXPECT_EQ(setup_value(opt_net_session_mode), 0u);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(output_number(u), 3 + u) << u;
        EXPECT_TRUE(settings_record_state.universes.flags[u] & universe_output_enabled) << u;
        EXPECT_TRUE(settings_record_state.universes.flags[u] & universe_artnet_output) << u;
    }
    // The universes the patch does not use keep their own numbers and send nothing.
    EXPECT_EQ(output_number(7), 7);
    EXPECT_EQ(settings_record_state.universes.flags[7] & ~0xffu, universe_artnet_output | universe_artnet_input);
}

TEST_F(SetupFollowUpsTest, NumberedShowNames) {
    EXPECT_EQ(show_file_number("show/x_009.shw"), 9);
    EXPECT_EQ(show_file_number("x_09.shw"), 0);
    EXPECT_EQ(show_file_number("abc.shw"), 0);
    std::strcpy(current_show_name, "show/x_009.shw");
    char next[160];
    ASSERT_EQ(next_show_file_name(next, sizeof next), 1);
    EXPECT_STREQ(next, "x_010");
    std::strcpy(current_show_name, "show/x_999.shw");
    EXPECT_EQ(next_show_file_name(next, sizeof next), 0);
    std::strcpy(current_show_name, "show/plain.shw");
    EXPECT_EQ(next_show_file_name(next, sizeof next), 0);
    char out[8];
    EXPECT_FALSE(set_show_file_number("show/x_009.shw", out, sizeof out, 10));   // does not fit
}

// The lower-numbered show files and their autosaves go; the show itself, newer numbers and
// other names stay.
TEST_F(SetupFollowUpsTest, OlderNumberedShowsAreRemoved) {
    char folder[] = "/tmp/cv-numbered-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string show = std::string(folder) + "/show/";
    ASSERT_EQ(mkdir(show.c_str(), 0700), 0);
    set_data_folder(QString::fromUtf8(folder));
    for (const char* name : {"x_007.shw", "x_007.sbk", "x_005.shw", "x_000.sbk", "x_009.shw", "y_002.shw", "x_006.txt"})
        std::fclose(std::fopen((show + name).c_str(), "w"));
    EXPECT_TRUE(remove_older_numbered_shows("show/x_007.shw"));
    auto here = [&show](const char* name) { return access((show + name).c_str(), F_OK) == 0; };
    for (const char* gone : {"x_005.shw", "x_000.sbk"}) EXPECT_FALSE(here(gone)) << gone;
    for (const char* kept : {"x_007.shw", "x_007.sbk", "x_009.shw", "y_002.shw", "x_006.txt"}) EXPECT_TRUE(here(kept)) << kept;
    EXPECT_FALSE(remove_older_numbered_shows("show/plain.shw"));
    set_data_folder(QString());
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}

TEST_F(SetupFollowUpsTest, TypedSecondsNeverOverflowTheSixteenBitTick) {
    EXPECT_EQ(seconds_to_setting_ticks(2), 66);
    EXPECT_EQ(seconds_to_setting_ticks(5000), 65535);
    EXPECT_EQ(seconds_to_setting_ticks(-3), 0);
    EXPECT_EQ(seconds_to_setting_ticks(0.0 / 0.0), 0);
}

TEST_F(SetupFollowUpsTest, EqualProgInTheUsIsSetBackToNone) {
    set_setup_value(opt_country, 1);
    set_setup_value(opt_show_data_sync_type, 7);
    apply_net_option_follow_up(opt_show_data_sync_type);
    EXPECT_EQ(setup_value(opt_show_data_sync_type), 0u);
    // A session started by the option: no master known, so this console is master.
    set_setup_value(opt_country, 0);
    set_setup_value(opt_net_session_mode, 2);
    apply_net_option_follow_up(opt_net_session_mode);
    EXPECT_EQ(setup_value(opt_show_data_sync_type), 7u);
    EXPECT_EQ(ms_state, ms_master);
}

// A change of "Net session mode" sets "Ethernet remote protocol" to None, whatever the mode, and
// says nothing about it.
TEST_F(SetupFollowUpsTest, AChangeOfTheSessionModeSetsTheRemoteProtocolToNone) {
    const struct {
        uint32_t protocol, mode;
    } cases[] = {{1, 2}, {32771, 1}, {3, 0}, {0, 2}};
    for (const auto& c : cases) {
        set_setup_value(opt_ethernet_remote_protocol, c.protocol);
        set_setup_value(opt_net_session_mode, c.mode);
        clear_command_line_message();
        apply_net_option_follow_up(opt_net_session_mode);
        EXPECT_EQ(setup_value(opt_ethernet_remote_protocol), 0u) << c.protocol << " " << c.mode;
        const std::string said = current_command_line_message().text;
        EXPECT_EQ(said.find("Ethernet remote protocol"), std::string::npos) << said;
    }
}

// The sync address and type tell the engine where the universes this console controls go: to the
// master of a Slave Control console, nowhere once the type is None (and the channel flags again).
TEST_F(SetupFollowUpsTest, TheSyncAddressAndTypeTellTheEngineWhereTheControlledUniversesGo) {
    const uint32_t master = make_ipv4(127, 10, 0, 7);
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    set_setup_value(134, master);
    control_sync_state = control_universes;
    control_universe_flags[2] = 1;
    take_commands();
    apply_net_option_follow_up(134);
    std::vector<TakenCommand> posted = take_commands();
    const TakenCommand* peers = last_of(posted, engine::cmd_sync_universes);
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->command.args[1], master);
    EXPECT_EQ(peers->command.args[2], 1u << 2);
    set_setup_value(opt_show_data_sync_type, 0);
    apply_net_option_follow_up(opt_show_data_sync_type);
    posted = take_commands();
    EXPECT_EQ(count_of(posted, engine::cmd_channel_flags), 1);
    peers = last_of(posted, engine::cmd_sync_universes);
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->command.args[1], 0u);
    control_sync_state = control_nothing;
    control_universe_flags[2] = 0;
}

std::vector<std::string> follow_up_messages;

// One option typed, its follow-up, and what the settings hold afterwards.
struct NetworkCase {
    const char* name;
    uint32_t option, value;
    uint32_t check_option, expected;
};

TEST_F(SetupFollowUpsTest, NetworkOptionsBringTheirDefaults) {
    const NetworkCase cases[] = {
        {"10.x gets a class A mask", opt_ip_address, make_ipv4(10, 1, 2, 3), opt_subnet_mask, make_ipv4(255, 0, 0, 0)},
        {"2.x gets a class A mask", opt_ip_address, make_ipv4(2, 0, 0, 9), opt_subnet_mask, make_ipv4(255, 0, 0, 0)},
        {"192.x gets a /24 mask", opt_ip_address, make_ipv4(192, 168, 0, 5), opt_subnet_mask, make_ipv4(255, 255, 255, 0)},
        {"172.x keeps the mask", opt_ip_address, make_ipv4(172, 16, 0, 1), opt_subnet_mask, make_ipv4(255, 255, 0, 0)},
        {"playback sync port 0", opt_playback_sync_port, 0, opt_playback_sync_port, 6553},
        {"web server port 0", 88, 0, 88, 8080},
        {"wireless channel 0", 96, 0, 96, 5},
        {"managed wireless address", 93, 1, 94, make_ipv4(192, 168, 1, 20)},
        {"access point wireless mask", 93, 3, 95, make_ipv4(255, 255, 255, 0)},
        {"access point DHCP server", 93, 4, 152, 1},
        // No wireless adapter is supported here: the mode goes back to disabled.
        {"wireless mode without an adapter", 93, 2, 93, 0},
    };
    for (const NetworkCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_setup_values();
        set_setup_value(opt_subnet_mask, make_ipv4(255, 255, 0, 0));
        set_setup_value(c.option, c.value);
        apply_net_option_follow_up(c.option);
        EXPECT_EQ(setup_value(c.check_option), c.expected);
    }
}

// The options other parts of the console act on reach them through their hooks.
TEST_F(SetupFollowUpsTest, OtherOptionsReachThePartsThatActOnThem) {
    static std::vector<std::pair<SubsystemHook, int>> calls;
    set_hook_call_observer([](SubsystemHook h, const HookArgs& a) { calls.emplace_back(h, a.a); });
    struct Case {
        const char* option;
        std::vector<SubsystemHook> hooks;
    };
    using H = SubsystemHook;
    const Case cases[] = {
        {"Country", {H::load_language_file}},
        {"Hide Vdims", {H::mark_all_windows_dirty}},
        {"Big text mode", {H::mark_all_windows_dirty, H::mark_playbacks_dirty}},
        {"Stomp playbacks", {H::engine_post_settings}},
        {"Colour scheme", {H::set_colour_scheme}},
        {"Icon size", {H::refresh_show_icons}},
        {"Serial baud rate", {H::open_serial_port}},
        // The remote port is open from start-up: neither option reopens it.
        {"Ethernet remote protocol", {}},
        {"Playback sync type", {H::engine_post_settings}},
        {"Hot takeover detect time", {H::engine_post_settings}},
        {"Remote tracker protocol", {H::engine_post_palette_list}},
        {"Screen 1 fixed number of boxs", {H::layout_soft_buttons, H::mark_all_windows_dirty}},
        {"Screen 2 fixed number of boxs", {H::layout_soft_buttons, H::mark_all_windows_dirty}},
        {"Layout buttons always active", {H::update_layout_buttons, H::set_full_screen_layout}},
        {"Console mode (advanced settings)", {H::apply_console_mode_to_panel}},
        {"Playback Go/Pause use Exec Grid 1", {}},   // set to 2 here: only switching it on makes the grid
        {"Macros", {}},   // no follow-up
        {"Message Window", {}},   // read where a message is shown; the engine does not keep it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        calls.clear();
        set_setup_value(setup_option_id(c.option), 2);
        apply_net_option_follow_up(setup_option_id(c.option));
        std::vector<SubsystemHook> seen;
        for (const auto& [hook, a] : calls) seen.push_back(hook);
        EXPECT_EQ(seen, c.hooks);
    }
    calls.clear();
    set_setup_value(setup_option_id("Playback Go/Pause use Exec Grid 1"), 1);
    apply_net_option_follow_up(setup_option_id("Playback Go/Pause use Exec Grid 1"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, H::create_default_exec_grid);
    calls.clear();
    set_setup_value(setup_option_id("Colour scheme"), 3);
    apply_net_option_follow_up(setup_option_id("Colour scheme"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, 3);   // the chosen scheme
    set_hook_call_observer(nullptr);
}

// A master set to "No function" lets go at once, wherever its fader stands: the stage does not
// stay dark under a grand or sub master left at 0. The crossfade master's new function takes the
// playbacks' rates at once: a rate master's from the fader, any other back to the normal rate.
TEST_F(SetupFollowUpsTest, AMastersNewFunctionTakesHoldWithoutAFaderMove) {
    engine::ControlSurface& cs = engine::control_surface();
    master_fader_moved(grand_master_fader, 0);   // "Grand Master": dark
    ASSERT_EQ(cs.grand_master_level, 0);
    set_setup_value(opt_grand_master_function, 4);
    apply_net_option_follow_up(opt_grand_master_function);
    EXPECT_EQ(cs.grand_master_level, 256);

    master_fader_moved(sub_master_fader, 0);   // "Playback Master"
    ASSERT_EQ(playback_fader_master_level, 0);
    set_setup_value(opt_sub_master_function, 3);
    apply_net_option_follow_up(opt_sub_master_function);
    EXPECT_EQ(playback_fader_master_level, 256);

    const struct {
        uint32_t function;
        uint16_t rate;
    } steps[] = {
        {2, uint16_t(dmx_to_rate_scale(64))},   // "Global Rate Master" takes the fader's 64
        {0, 256},                               // "Manual Cross-fade Master": the normal rate again
        {5, uint16_t(dmx_to_rate_scale(64))},   // "Cue Stack Global Rate Master"
        {3, 256},                               // "Busking Rate Master" scales no playback
    };
    master_faders.crossfade_master_position = 64;
    for (const auto& s : steps) {
        set_setup_value(opt_crossfade_master_function, s.function);
        apply_net_option_follow_up(opt_crossfade_master_function);
        EXPECT_EQ(global_speed_rate, s.rate) << s.function;
    }
}

// "Programmer overrides FX" reaches the engine with the programmer at once, not at its next edit.
TEST_F(SetupFollowUpsTest, TheProgrammerGoesToTheEngineWithItsNewFxMode) {
    patch(1, 1, make_type("Dim", {1}));
    set_channel_programmer_value(1, 100, nullptr);
    take_commands();
    set_setup_value(opt_programmer_overrides_fx, 1);
    apply_net_option_follow_up(opt_programmer_overrides_fx);
    EXPECT_EQ(programmer_options.programmer_overrides_fx, 1);
    EXPECT_EQ(count_of(take_commands(), engine::cmd_cue_copy), 1);
}

// A detect time is kept in ticks as typed (2 s is 66 ticks), without a word.
TEST_F(SetupFollowUpsTest, ADetectTimeIsKeptAsTyped) {
    follow_up_messages.clear();
    set_command_line_sink([](const CommandLineMessage& m) { follow_up_messages.push_back(m.text); });
    const struct {
        double seconds;
        uint32_t kept;
    } cases[] = {{0, 0}, {1, 33}, {2, 66}, {2.02, 67}, {3, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        follow_up_messages.clear();
        set_setup_value(129, seconds_to_setting_ticks(c.seconds));
        apply_net_option_follow_up(129);
        EXPECT_EQ(setup_value(129), c.kept);
        EXPECT_TRUE(follow_up_messages.empty());
    }
    set_command_line_sink(nullptr);
}

TEST_F(SetupFollowUpsTest, WirelessNeedsTheOperatorsKeyAndNeverShowsIt) {
    follow_up_messages.clear();
    set_command_line_sink([](const CommandLineMessage& m) { follow_up_messages.push_back(m.text); });
    // Encryption without a key: no key is made up, the operator is asked for one.
    set_setup_value(98, 2);
    apply_net_option_follow_up(98);
    EXPECT_STREQ(setup_text_value(opt_wireless_key), "");
    ASSERT_FALSE(follow_up_messages.empty());
    EXPECT_EQ(follow_up_messages.back(), "Enter a Wireless key for the encryption");
    // With a key set nothing is said, and the key appears in no message.
    set_setup_text_value(opt_wireless_key, "s3cret-key");
    follow_up_messages.clear();
    for (uint32_t option : {98u, 99u, 93u}) apply_net_option_follow_up(option);
    for (const std::string& m : follow_up_messages) EXPECT_EQ(m.find("s3cret"), std::string::npos) << m;
    // An empty SSID takes the host name, held to the setting's size.
    set_setup_text_value(97, "");
    apply_net_option_follow_up(93);
    EXPECT_LT(std::strlen(setup_text_value(97)), 161u);
    set_command_line_sink(nullptr);
}

// The tracker protocol's follow-up is the palette list alone: no protocol posts a word.
TEST_F(SetupFollowUpsTest, ChoosingATrackerProtocolSaysNothing) {
    const uint32_t id = setup_option_id("Remote tracker protocol");
    const struct {
        uint32_t protocol;
        bool said;
    } cases[] = {{1, false}, {2, false}, {0, false}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        follow_up_messages.clear();
        set_command_line_sink([](const CommandLineMessage& m) { follow_up_messages.push_back(m.text); });
        set_setup_value(id, c.protocol);
        apply_net_option_follow_up(id);
        set_command_line_sink(nullptr);
        const bool said = !follow_up_messages.empty();
        EXPECT_EQ(said, c.said) << c.protocol;
    }
}

}  // namespace

namespace {

std::vector<std::pair<int, std::vector<uint8_t>>> module_messages;

int record_module_message(const HookArgs& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.text);
    module_messages.emplace_back(a.a, std::vector<uint8_t>(p, p + a.out_size));
    return 1;
}

bool row_was_sent(int row, std::vector<uint8_t> message) {
    for (const auto& [r, m] : module_messages)
        if (r == row && m == message) return true;
    return false;
}

}  // namespace

// The console's audio interface (an audio module and the front panel that carries one) and its
// timecode/MIDI module hear of a SETUP change at once, not only when they next start.
TEST_F(SetupFollowUpsTest, ThePanelModulesTakeTheAudioTimecodeAndMidiOptionsAtOnce) {
    constexpr int audio_row = 3, midi_row = 5, front_row = 6;
    clear_panel_hardware();
    set_subsystem_hook(SubsystemHook::write_usb_device, &record_module_message);
    set_setup_value(opt_wings_and_interfaces, 2);
    PanelHardware& p = panel_hardware;
    p.rows[audio_row].present = true;
    p.rows[audio_row].device_type = panel_audio_module;
    open_audio_module(audio_row);
    p.rows[midi_row].present = true;
    p.rows[midi_row].device_type = panel_midi_module;
    open_midi_module(midi_row);
    p.rows[front_row].present = true;
    p.rows[front_row].device_type = panel_front;
    p.front = FrontPanelState{};
    p.front.flags = 1;
    p.front.on_usb = true;
    p.front.row = front_row;
    p.front.kind = 5;
    const std::vector<uint8_t> audio_on = {0x19, 0x81};
    struct Case {
        const char* option;
        uint32_t value;
        int row;
        std::vector<uint8_t> message;
        bool sent;
    };
    const Case cases[] = {
        {"Audio input", 2, audio_row, audio_on, true},   // Keldwyn audio interface
        {"Audio input", 2, front_row, audio_on, true},
        {"Audio input", 4, audio_row, audio_on, true},   // console inbuilt port
        {"Audio input", 5, audio_row, audio_on, false},  // the PC's sound card: nothing to switch on
        {"Audio input", 5, front_row, audio_on, false},
        {"Timecode decode", 1, midi_row, {0x61, 0x81}, true},   // MIDI timecode in
        {"Timecode frame type", 3, midi_row, {0x60, 0x80, 0x86}, true},   // Film 24
        {"MIDI in type", 1, midi_row, {0x63, 0x81}, true},
        {"MIDI in type", 1, audio_row, {0x63, 0x81}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.value) + " row " + std::to_string(c.row));
        set_setup_value(opt_timecode_decode, 2);   // None
        module_messages.clear();
        set_setup_value(setup_option_id(c.option), c.value);
        apply_net_option_follow_up(setup_option_id(c.option));
        EXPECT_EQ(row_was_sent(c.row, c.message), c.sent);
    }
    clear_panel_hardware();
    set_subsystem_hook(SubsystemHook::write_usb_device, nullptr);
}

// A new show data sync type starts from the programmer's next change: what the programmer
// changed before is not named to a master under the new type.
TEST_F(SetupFollowUpsTest, ANewSyncTypeForgetsTheChangesTheOldOneDidNotSend) {
    Personality* dimmer = make_type("Dim", {1});
    patch(1, 1, dimmer);
    channel_slot_table[1].selection_flags |= prog_control_changed;
    control_recalc_pending = true;
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    apply_net_option_follow_up(opt_show_data_sync_type);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & prog_control_changed);
    EXPECT_FALSE(control_recalc_pending);
}
