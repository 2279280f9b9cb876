// SETUP through its window messages: options set on cells, the views, the universe count, users
// and passwords, and the save and load conversation, read back from the cells and the command line.
// Before any Qt header: the head records and the engine state have members named like Qt keywords.
#include "console/setup/setup_console_steps.h"
#include "console/setup/setup_system_steps.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/engine/control_surface.h"
#include "core/output/artnet.h"
#include "core/output/artnet_codec.h"
#include "core/output/scene_setter.h"

// One slot of the scene-setter table.
static SceneSetterSlot& scene_setter_slot(size_t i) { return scene_setter_table[i]; }

#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/show/channel_slots.h"

#include <QDir>
#include <atomic>
#include <iterator>
#include <thread>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "console/setup/setup_remote_steps.h"
#include "console/setup/setup_usb_save.h"
#include "console/setup/file_manager.h"
#include "console/windows/keyboard_dialog.h"
#include "core/files/head_type_exchange.h"
#include "core/files/small_status_files.h"
#include "core/engine/engine_clock.h"
#include "core/show/dimmer_curves.h"
#include "core/show/keypad_parse.h"
#include "core/show/object_store.h"
#include "core/files/show_file_hooks.h"
#include "core/services/file_operator.h"
#include <QCoreApplication>
#include <unistd.h>
#include <chrono>
#include "console/setup/setup_window.h"
#include "console/windows/boxs.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_redraw.h"
#include <QImage>
#include <QPixmap>
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/show_import.h"
#include "core/files/head_library_jobs.h"
#include "core/input/subsystem_hooks.h"
#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_views.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_firmware.h"
#include "core/net/control_sync.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programming_modes.h"
#include "core/services/data_paths.h"
#include "core/show/programmer_seam.h"
#include "console/windows/soft_button.h"
#include "console/windows/tests/soft_button_bank.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/files/status_file.h"
#include "core/output/engine_senders.h"
#include "core/output/remote_transport.h"
#include "core/remote/remote_ports.h"
#include "core/engine/engine_output.h"
#include "core/output/universe_settings.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/show_fixture.h"
#include "core/files/tests/test_archives.h"
#include "core/files/extras_archive.h"
#include <archive_entry.h>
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/touch_input.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/input/base_task.h"
#include "core/platform/socket.h"
#include "console/windows/confirm_dialog.h"
#include "core/input/status_line.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/net/show_grab.h"
#include "core/input/setup_options.h"
#include "core/input/system_status.h"
#include "core/services/data_paths.h"
#include "core/heads/personality.h"
#include "core/show/users.h"
#include "console/media/media_servers.h"
#include "console/media/capture_link.h"
#include "console/media/citp_discovery.h"
#include "media/src/msex_codec.h"
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr int setup = setup_window_id;
uint32_t current_fake_tick = 0;

class SetupWindowTest : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_setup_window_state();
        show_save_state = ShowSaveState{};
        current_show_name[0] = 0;
        engine::clear_engine_rings();
        engine::engine_init();
        register_window_type(setup, [](int id) { init_setup_window(id); });
        open_window(setup);
    }
    void TearDown() override {
        // The engine takes the universe tables SETUP and the show load posted, and hands the
        // blocks back to be freed, as the console's pass does.
        engine::drain_engine_commands();
        engine::process_engine_events();
        engine::clear_engine_rings();
        WindowHarness::TearDown();
    }
    ConsoleWindow& window() { return *console_window(setup); }
    // SET on a cell: the cursor on it, the text typed, SET mode and Enter.
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        window_scroll_to(setup, row * window().columns + column);
        command_mode = mode_set;
        answer(setup, text);
    }
    // SET with nothing typed: the first Enter asks for the value, the second one steps or toggles.
    void set_nothing_typed(uint32_t row, uint32_t column) {
        command_state.set_prompted = 0;
        set_cell(row, column, "");
        set_cell(row, column, "");
    }
    void set_or_step(uint32_t row, uint32_t column, const char* text) {
        if (text[0]) set_cell(row, column, text);
        else set_nothing_typed(row, column);
    }
    void show_view(int view) {
        post_window_message(setup, message_command, command_layout_value, view);
        deliver();
        redraw_window_for_test();
    }
    void redraw_window_for_test() { title(setup); }
};

// The window row of a named option in a Settings tab.
uint32_t row_of(const char* name, int tab) {
    return uint32_t(setup_option_index(setup_option_id(name)) - setup_settings_tab_rows(tab).first);
}
uint32_t programming_row() { return row_of("Programming", 0); }
uint32_t modifications_row() { return row_of("Modifications", 0); }

TEST_F(SetupWindowTest, OpensInTheSettingsViewWithItsTitleHeadersAndTabs) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/demo.shw");
    EXPECT_EQ(title(setup), "SETUP (show/demo.shw) Not saved yet");
    EXPECT_STREQ(window().column_titles[0], "Parameter");
    EXPECT_STREQ(window().column_titles[1], "Setting");
    EXPECT_EQ(window().tab_count, 12);
    EXPECT_STREQ(window().tab_texts[11], "All");
    EXPECT_EQ(cell(setup, 0, 0), "Country");
    EXPECT_EQ(cell(setup, modifications_row(), 0), "Modifications");
    EXPECT_EQ(cell(setup, modifications_row(), 1), "Enabled");
}

// The Settings view's columns keep their widths when drawn: short values leave the setting
// column as wide as it is laid out, so that longer ones on other tabs are not cut.
TEST_F(SetupWindowTest, TheSettingsColumnsKeepTheirLaidOutWidths) {
    const struct {
        uint32_t column;
        int width;
    } cases[] = {{0, 200}, {1, 230}};
    open_window(setup);
    title(setup);
    grab(setup);
    for (const auto& c : cases) EXPECT_GE(cell_rect(setup, 0, c.column).width(), c.width - 2) << c.column;
    EXPECT_EQ(cell_rect(setup, 0, 1).left(), cell_rect(setup, 0, 0).right() + 1);
}

TEST_F(SetupWindowTest, TheTitleWarnsOfAnOldSaveAndAFailingArchive) {
    reset_file_hook_recorder();
    file_hook_calls.tick_from_clock = false;
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/gig.shw");
    // The warning names what stops the archive, where that is known: the setting that keeps it
    // off, or the last fault a copy met.
    struct Case {
        uint32_t now, saved, archived, auto_backup, keep_archive;
        const char* fault;
        const char* title;
    };
    const Case cases[] = {
        {20000, 1, 1, 0, 1, "", "SETUP (show/gig.shw)"},
        {20001, 1, 1, 0, 1, "", "SETUP (show/gig.shw) last saved 10 mins ago"},
        {50000, 0, 0, 0, 1, "", "SETUP (show/gig.shw) Not saved yet"},
        {60010, 60000, 1, 0, 1, "", "SETUP (show/gig.shw)"},
        {60010, 60000, 1, 1, 1, "", "SETUP (show/gig.shw) Archive fail - last stored30 mins ago"},
        {60010, 60000, 0, 1, 1, "", "SETUP (show/gig.shw) Archive not working"},
        {60010, 60000, 0, 1, 0, "", "SETUP (show/gig.shw) Archive not working (Keep a backup archive is No)"},
        {60010, 60000, 1, 1, 1, "the disk is full",
         "SETUP (show/gig.shw) Archive fail - last stored30 mins ago (the disk is full)"},
        {60010, 60000, 0, 2, 1, "the show loaded with errors",
         "SETUP (show/gig.shw) Archive not working (the show loaded with errors)"},
    };
    for (const Case& c : cases) {
        file_hook_calls.engine_tick = c.now;
        show_save_state.last_save_text.tick = c.saved;
        show_save_state.last_backup_text.tick = c.archived;
        std::snprintf(show_save_state.backup_fault, sizeof show_save_state.backup_fault, "%s", c.fault);
        set_setup_value(opt_auto_backup, c.auto_backup);
        set_setup_value(opt_keep_backup_archive, c.keep_archive);
        EXPECT_EQ(title(setup), c.title) << c.now;
    }
    show_save_state = ShowSaveState{};
    file_hook_calls.tick_from_clock = true;
}

TEST_F(SetupWindowTest, DisabledModificationsRefuseEveryOtherRowButCanBeLifted) {
    set_cell(modifications_row(), 1, "1");   // "Disabled"
    EXPECT_EQ(cell(setup, modifications_row(), 1), "Disabled");
    set_cell(programming_row(), 1, "1");
    EXPECT_EQ(message(), "Modifications not allowed");
    EXPECT_EQ(cell(setup, programming_row(), 1), "Enabled");
    set_cell(modifications_row(), 1, "0");
    set_cell(programming_row(), 1, "1");
    EXPECT_EQ(cell(setup, programming_row(), 1), "Disabled");
}

TEST_F(SetupWindowTest, TheAllTabShowsEveryRowFromTheFirstHeading) {
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    EXPECT_EQ(cell(setup, 0, 0), "Mode settings");
    EXPECT_EQ(cell(setup, row_of("Extended logging", 11), 0), "Extended logging");
    EXPECT_EQ(window().item_count, uint32_t(setup_option_count) * 2);
}

// The options SETUP offers as lists, typed as a value on their row: the value is stored and the
// row shows its name; a value outside the list, or a choice's name, leaves the setting.
TEST_F(SetupWindowTest, ListOptionsTakeTheirValuesByNumber) {
    post_window_message(setup, message_command, command_column_header, 11);   // "All"
    deliver();
    struct Case {
        const char* option;
        const char* typed;
        uint32_t stored;
        const char* shown;
    };
    const Case cases[] = {
        {"Timecode decode", "6", 6, "TCNet"},
        {"Timecode decode", "None", 6, "TCNet"},   // a name: kept
        {"Timecode decode", "2", 2, "None"},
        {"Timecode decode", "7", 2, "None"},   // not in the list: kept
        {"Country", "1", 1, "US"},
        {"Country", "ru (russian)", 1, "US"},
        {"Country", "8", 8, "RU (Russian)"},
        {"Playback sync slave mode", "3", 3, "PB sync, multi control"},
        {"Hot takeover fade type", "1", 1, "Manual"},
        {"MIDI in type", "2", 2, "Requested chan only"},
        {"MIDI show control type", "2", 2, "Playback 1"},
        {"Serial remote protocol", "96", 96, "Wendric II"},
        {"Serial remote protocol", "5", 96, "Wendric II"},
        {"Ethernet remote protocol", "32771", 32771, "Keldwyn Rem (tx + rx no header)"},
    };
    for (const Case& c : cases) {
        const uint32_t row = row_of(c.option, 11);
        set_cell(row, 1, c.typed);
        EXPECT_EQ(setup_value(setup_option_id(c.option)), c.stored) << c.option << " " << c.typed;
        EXPECT_EQ(cell(setup, row, 1), c.shown) << c.option << " " << c.typed;
    }
    reset_setup_values();
}

// A 32-bit list whose values are not 0 to n-1 opens with the cursor on the stored value's choice.
TEST_F(SetupWindowTest, AListOpensOnTheStoredValuesChoice) {
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    struct Case {
        const char* option;
        uint32_t stored;
        uint16_t cursor;
    };
    const Case cases[] = {
        {"Visualiser", 9, 3}, {"Visualiser", 5, 2}, {"Visualiser", 7, 0}, {"Timecode backward jumps", 2, 2},
        {"Show file format", 2, 2},
    };
    for (const Case& c : cases) {
        set_setup_value(setup_option_id(c.option), c.stored);
        command_state.set_prompted = 0;
        set_cell(row_of(c.option, 11), 1, "");
        ASSERT_TRUE(select_dialog_open()) << c.option;
        EXPECT_EQ(select_dialog_state.cursor, c.cursor) << c.option << " " << c.stored;
        close_select_dialog();
    }
    reset_setup_values();
}

// A list marked as not stepping (type bit 0x200) keeps its value when SET finds nothing typed,
// and its list is asked for again.
TEST_F(SetupWindowTest, AListThatDoesNotStepAsksAgainWhenNothingIsTyped) {
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    // The window in front and its messages, as the console's window wiring gives them.
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return current_window_id(); });
    set_subsystem_hook(SubsystemHook::send_window_message,
                       [](const HookArgs& a) { return send_window_message(a.a, a.b, uint16_t(a.c), a.d); });
    const int index = setup_option_index(setup_option_id("Scroll bars"));
    const uint16_t type = setup_options[index].type;
    setup_options[index].type = uint16_t(type | 0x200);
    EXPECT_EQ(apply_setup_option(index, ""), item_op_quick_set);
    EXPECT_EQ(setup_value(setup_option_id("Scroll bars")), 0u);
    command_state.set_prompted = 0;
    set_cell(row_of("Scroll bars", 11), 1, "");   // the first Enter asks
    ASSERT_TRUE(select_dialog_open());
    close_select_dialog();
    set_cell(row_of("Scroll bars", 11), 1, "");   // the second finds nothing typed
    deliver();
    EXPECT_EQ(setup_value(setup_option_id("Scroll bars")), 0u);
    EXPECT_TRUE(select_dialog_open());
    close_select_dialog();
    setup_options[index].type = type;
    // Without the mark the same SET steps to the next choice.
    set_nothing_typed(row_of("Scroll bars", 11), 1);
    EXPECT_EQ(setup_value(setup_option_id("Scroll bars")), 1u);
    reset_setup_values();
    set_subsystem_hook(SubsystemHook::current_window_id, nullptr);
    set_subsystem_hook(SubsystemHook::send_window_message, nullptr);
}

// This computer's addresses as the program lists them: into the shared list, the configured one
// marked.
int two_local_addresses(uint32_t* addresses, int max) {
    const uint32_t listed[2] = {0x0500000a, 0x1401a8c0};   // 10.0.0.5, 192.168.1.20
    begin_select_choices();
    add_select_choice("10.0.0.5", listed[0], setup_value(opt_ip_address) == listed[0]);
    add_select_choice("192.168.1.20", listed[1], setup_value(opt_ip_address) == listed[1]);
    for (int i = 0; i < 2 && i < max; ++i) addresses[i] = listed[i];
    return 2;
}

// The console's own "IP address" is chosen from this computer's addresses; the other addresses
// are typed, and a typed address still works for the own one.
TEST_F(SetupWindowTest, TheOwnAddressIsChosenFromThisComputersAddresses) {
    set_local_address_lister(&two_local_addresses);
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    set_setup_value(opt_ip_address, 0x0500000a);
    command_state.set_prompted = 0;
    set_cell(row_of("IP address", 11), 1, "");
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Set \"IP address\"");
    ASSERT_EQ(select_dialog_state.count, 2);
    EXPECT_STREQ(select_dialog_state.choices[1].text, "192.168.1.20");
    EXPECT_EQ(select_dialog_state.cursor, 0) << "on the configured address";
    select_dialog_command(command_key, 0x800000 | '1');
    deliver();
    EXPECT_FALSE(select_dialog_open());
    EXPECT_EQ(setup_value(opt_ip_address), 0x1401a8c0u);
    EXPECT_EQ(cell(setup, row_of("IP address", 11), 1), "192.168.1.20");

    set_cell(row_of("IP address", 11), 1, "10.1.2.3");
    EXPECT_EQ(setup_value(opt_ip_address), 0x0302010au);
    command_state.set_prompted = 0;
    set_cell(row_of("Playback sync IP", 11), 1, "");
    EXPECT_FALSE(select_dialog_open()) << "typed on the keypad";
    EXPECT_TRUE(keyboard_dialog_state.open);
    close_keyboard_dialog();
    set_local_address_lister(nullptr);
    reset_setup_values();
}

// "Net session mode" chosen from its list on SETUP sets the session up: the sync and takeover
// rows take the session's values and are locked; back to "None" they are set free again.
TEST_F(SetupWindowTest, ANetSessionChosenOnSetupConfiguresTheSyncAndTakeoverRows) {
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    const uint32_t row = row_of("Net session mode", 11);
    command_state.set_prompted = 0;
    set_cell(row, 1, "");   // nothing typed: the list to choose from
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Set \"Net session mode\"");
    ASSERT_EQ(select_dialog_state.count, 3);
    EXPECT_STREQ(select_dialog_state.choices[0].text, "None");
    EXPECT_STREQ(select_dialog_state.choices[1].text, "Sync Manual Takeover");
    EXPECT_STREQ(select_dialog_state.choices[2].text, "Sync Auto Takeover");
    close_select_dialog();
    struct Case {
        const char* typed;
        const char* shown;
        const char* show_sync;
        const char* playback_sync;
        const char* takeover;
        bool locked;
    };
    const Case cases[] = {
        {"2", "Sync Auto Takeover", "Equal Prog", "Enhanced Playback", "Equal", true},
        {"1", "Sync Manual Takeover", "Equal Prog", "Enhanced Playback", "Manual", true},
        {"0", "None", "None", "None", "Manual", false},
    };
    for (const Case& c : cases) {
        set_cell(row, 1, c.typed);
        EXPECT_EQ(cell(setup, row, 1), c.shown) << c.typed;
        EXPECT_EQ(cell(setup, row_of("Show data sync type", 11), 1), c.show_sync) << c.typed;
        EXPECT_EQ(cell(setup, row_of("Playback sync type", 11), 1), c.playback_sync) << c.typed;
        EXPECT_EQ(cell(setup, row_of("Hot takeover mode", 11), 1), c.takeover) << c.typed;
        // A locked row refuses what is typed on it.
        set_cell(row_of("Playback sync type", 11), 1, "16");   // "Page"
        EXPECT_EQ(setup_value(opt_playback_sync_type), c.locked ? 7u : 16u) << c.typed;
    }
    reset_setup_values();
}

// The remote protocol and the playback sync type chosen on SETUP: their bits decide
// whether remote text goes out on the network.
TEST_F(SetupWindowTest, TheChosenRemoteProtocolAndSyncTypeDecideWhetherRemoteTextIsSent) {
    post_window_message(setup, message_command, command_column_header, 11);
    deliver();
    struct Case {
        const char* protocol;
        const char* sync_type;
        uint32_t protocol_value, sync_value;
        bool sent;
    };
    const Case cases[] = {
        {"Keldwyn Rem (tx no header)", "None", 32770, 0, true},
        {"Keldwyn Rem (rx no header)", "None", 32769, 0, false},
        {"Keldwyn Rem (tx + rx no header)", "Slave", 32771, 8, true},
        {"None", "Page", 0, 16, true},
        {"None", "Wings", 0, 39, true},
        {"None", "Slave", 0, 8, false},
        {"Keldwyn Rem (rx)", "Enhanced Playback", 1, 7, false},
    };
    for (const Case& c : cases) {
        set_cell(row_of("Ethernet remote protocol", 11), 1, std::to_string(c.protocol_value).c_str());
        set_cell(row_of("Playback sync type", 11), 1, std::to_string(c.sync_value).c_str());
        EXPECT_EQ(setup_value(opt_ethernet_remote_protocol), c.protocol_value) << c.protocol;
        EXPECT_EQ(setup_value(opt_playback_sync_type), c.sync_value) << c.sync_type;
        remote_transport = RemoteTransport{};
        send_remote_text("5G", 2, true);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(remote_transport.outgoing), remote_transport.fill),
                  c.sent ? "5G" : "")
            << c.protocol << " " << c.sync_type;
    }
    remote_transport = RemoteTransport{};
    reset_setup_values();
}

TEST_F(SetupWindowTest, TheWirelessKeyIsNeverShown) {
    set_setup_text_value(opt_wireless_key, "hunter22");
    post_window_message(setup, message_command, command_column_header, 6);
    deliver();
    const uint32_t key_row = row_of("Wireless key", 6);
    EXPECT_EQ(cell(setup, key_row, 0), "Wireless key");
    EXPECT_EQ(cell(setup, key_row, 1), "****");
    set_cell(key_row, 1, "correct horse");
    EXPECT_STREQ(setup_text_value(opt_wireless_key), "correct horse");
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(cell(setup, key_row, 1), "****");
    for (const CommandLineMessage& m : recent_command_line_messages())
        EXPECT_EQ(m.text.find("correct horse"), std::string::npos) << m.text;
}

TEST_F(SetupWindowTest, SimpleModeShowsTheWingsViewForMediaAndMonitors) {
    set_setup_value(setup_option_id("Console mode (advanced settings)"), 1);
    for (int asked : {3, 5}) {
        show_view(asked);
        EXPECT_EQ(setup_state.current_view, setup_view_wings) << asked;
        EXPECT_EQ(setup_state.last_system_view, setup_view_wings) << asked;
        EXPECT_STREQ(window().column_titles[0], "Wing") << asked;
    }
    set_setup_value(setup_option_id("Console mode (advanced settings)"), 0);
    show_view(3);
    EXPECT_STREQ(window().column_titles[0], "Server");
}

// The universe count is typed on the keypad, asked first or (with SHIFT) at once.
TEST_F(SetupWindowTest, TheUniverseCountIsAskedOnTheKeypad) {
    show_view(setup_view_dmx);
    press_button(setup, 204);   // SET UNIVERSES
    answer(setup, "Y");
    ASSERT_TRUE(keyboard_dialog_state.open);
    EXPECT_STREQ(keyboard_dialog_state.prompt,
                 ("Change number of universes, maximum " + std::to_string(console_universe_count)).c_str());
    EXPECT_NE(keyboard_dialog_state.keypad, 0);
    post_window_message(setup, message_command, command_cancel, 0);
    deliver();
    close_keyboard_dialog();
    set_key_down(key_shift, 1);
    press_button(setup, 204);
    set_key_down(key_shift, 0);
    ASSERT_TRUE(keyboard_dialog_state.open);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Change number of universes");
    EXPECT_NE(keyboard_dialog_state.keypad, 0);
    close_keyboard_dialog();
}

TEST_F(SetupWindowTest, TheUniverseCountMustLieWithinTheConsolesLimit) {
    show_view(setup_view_dmx);
    for (const char* typed : {"3", "201"}) {
        press_button(setup, 204);   // SET UNIVERSES
        answer(setup, "Y");
        answer(setup, typed);
        EXPECT_EQ(message(), "Universe must be between 4 and " + std::to_string(console_universe_count)) << typed;
        EXPECT_EQ(setup_state.step, 0) << typed;
    }
    EXPECT_EQ(shutdown_step, 0u);
}

// The user list offers the valid users only; a number typed for an unused entry logs nobody in.
TEST_F(SetupWindowTest, ANumberTypedForAnUnusedUserChangesNothing) {
    user_table[2].rights = user_super;
    user_table[5] = UserProfile{};
    press_button(setup, 402);   // Set User
    answer(setup, "5");
    EXPECT_EQ(current_user, 0);
    EXPECT_EQ(setup_state.step, 0);
    press_button(setup, 402);
    answer(setup, "2");
    EXPECT_EQ(current_user, 2);
}

TEST_F(SetupWindowTest, APasswordIsComparedExactlyAndNeverShown) {
    std::snprintf(user_table[2].name, sizeof user_table[2].name, "%s", "Ann");
    user_table[2].rights = user_super;
    show_view(setup_view_users);
    set_cell(1, 2, "Secret");
    EXPECT_EQ(cell(setup, 1, 2), "****");
    EXPECT_EQ(user_table[2].password_hash.find("Secret"), std::string::npos);
    EXPECT_STREQ(command_line_text, "");

    for (const char* wrong : {"secret", "SECRET", "Secre"}) {
        press_button(setup, 402);   // Set User
        answer(setup, "2");
        answer(setup, wrong);
        EXPECT_EQ(message(), "Incorrect password") << wrong;
        EXPECT_EQ(current_user, 0) << wrong;
    }
    press_button(setup, 402);
    answer(setup, "2");
    answer(setup, "Secret");
    EXPECT_EQ(message(), "Changed user");
    EXPECT_EQ(current_user, 2);
    EXPECT_EQ(cell(setup, 1, 0), "2");
}

TEST_F(SetupWindowTest, ButtonsRefusedInSimpleModeAndBelowTheProgrammerLevelSaySo) {
    struct Case {
        bool simple;
        uint32_t rights;   // of the current user 1; 0 for no user
        int view, button;
        const char* said;
    };
    const Case cases[] = {
        {true, 0, setup_view_dmx, 204, "Not supported in Simple Mode"},
        {true, 0, setup_view_wings, 205, "Not supported in Simple Mode"},
        {true, 0, setup_view_status, 208, "Not supported in Simple Mode"},
        {false, user_operator, setup_view_settings, 206, "Not supported at this user level"},
        {false, user_operator, setup_view_dmx, 210, "Not supported at this user level"},
    };
    for (const Case& c : cases) {
        set_setup_value(setup_option_id("Console mode (advanced settings)"), c.simple ? 1 : 0);
        user_table[1].rights = c.rights;
        current_user = c.rights ? 1 : 0;
        show_view(c.view);
        clear_recent_command_line_messages();
        press_button(setup, c.button);
        EXPECT_EQ(message(), c.said) << c.view << " " << c.button;
        EXPECT_EQ(setup_state.step, 0) << c.view << " " << c.button;
    }
}

TEST_F(SetupWindowTest, OnlyASuperUserEditsTheUsers) {
    user_table[1].rights = user_programmer;
    current_user = 1;
    show_view(setup_view_users);
    set_cell(2, 1, "Bob");
    // Whether the user may modify is asked first.
    EXPECT_EQ(message(), "Modifications not allowed");
    EXPECT_EQ(cell(setup, 2, 1), "");
    user_table[1].rights = user_super;
    set_cell(2, 1, "Bob");
    EXPECT_EQ(cell(setup, 2, 1), "Bob");
    // A long name keeps 15 bytes without splitting its last letter.
    set_cell(2, 1, "ABCDEFGHIJKLMN\xc3\xa9");
    EXPECT_STREQ(user_table[3].name, "ABCDEFGHIJKLMN");
}

TEST_F(SetupWindowTest, TheStatusViewListsTheStatusItemsOfItsTabAndRefreshesOnlyLiveTabs) {
    show_view(setup_view_status);
    post_window_message(setup, message_command, command_column_header, 1);   // "Show File"
    deliver();
    char label[256];
    format_system_status(setup_status_tabs[1].first, 0, label);
    EXPECT_EQ(cell(setup, 0, 0), std::string(label));
    EXPECT_EQ(window().item_count, uint32_t(setup_status_tabs[1].end - setup_status_tabs[1].first) * 2);
    EXPECT_EQ(setup_needs_refresh(), 0);
    post_window_message(setup, message_command, command_column_right_key, 0);   // next tab: "Show Data"
    post_window_message(setup, message_command, command_column_right_key, 0);   // "Interfaces"
    deliver();
    EXPECT_EQ(setup_state.current_tab, 3);
    EXPECT_EQ(setup_needs_refresh(), 1);
    // The tab is shared with the Settings view.
    show_view(setup_view_settings);
    EXPECT_EQ(cell(setup, 0, 0), setup_options[setup_settings_tab_rows(3).first].name);
}

TEST_F(SetupWindowTest, TheInterfacesUsbAndHardwareTabsShowAbsentDevicesAndTheOnesFound) {
    clear_panel_hardware();
    show_view(setup_view_status);
    auto tab = [&](int n) {
        post_window_message(setup, message_command, command_column_header, n);
        deliver();
    };
    auto value = [&](int item, int n) {
        return cell(setup, uint32_t(item - setup_status_tabs[n].first), 1);
    };
    tab(3);   // "Interfaces"
    EXPECT_EQ(value(38, 3), "0 --- 1 --- 2 --- 3 --- ");
    EXPECT_EQ(value(40, 3), "0 --- 1 --- 2 --- 3 --- ");
    EXPECT_EQ(value(41, 3), "-- -- -- -- -- -- -- -- -- -- ");
    EXPECT_EQ(value(42, 3), "-- -- -- -- -- -- -- -- -- -- ");
    tab(7);   // "USB Links"
    EXPECT_EQ(value(67, 7), "");
    tab(11);   // "Hardware"
    EXPECT_EQ(value(199, 11), "");
    EXPECT_EQ(value(203, 11), "");

    // A KW812A programming panel in row 1 that has said who it is, and a MIDI module without a
    // version in row 2 holding the first MIDI slot.
    PanelDeviceRow& panel = panel_hardware.rows[1];
    panel.present = panel.identity_received = true;
    panel.device_type = panel_kw812a;
    std::snprintf(panel.description, sizeof panel.description, "%s", "Board KW812A");
    std::snprintf(panel.name, sizeof panel.name, "%s", "V2.14");
    panel.identity_version = 3;
    PanelDeviceRow& midi = panel_hardware.rows[2];
    midi.present = midi.identity_received = true;
    midi.device_type = panel_midi_module;
    panel_hardware.midi_modules[0].in_use = 1;
    tab(3);
    EXPECT_EQ(value(40, 3), "0 Det 1 --- 2 --- 3 --- ");
    EXPECT_EQ(value(41, 3), "-- SPr MIDI -- -- -- -- -- -- -- ");
    EXPECT_EQ(value(42, 3), "-- 00 00 -- -- -- -- -- -- -- ");
    tab(7);
    EXPECT_EQ(value(67, 7), "");
    EXPECT_EQ(value(68, 7), "12 0s -1 0 0 3 SPr Sw V2.14");
    EXPECT_EQ(value(69, 7), "5 0s -1 0 0 0 SMidi ");
    tab(11);
    EXPECT_EQ(value(199, 11), "V2.14");
    EXPECT_EQ(value(200, 11), "");
    EXPECT_EQ(value(203, 11), "Fitted, no version info");
    clear_panel_hardware();
}

TEST_F(SetupWindowTest, CancellingAPendingSaveSaysTheShowWasNotSaved) {
    press_button(setup, 204);   // SAVE SHOW
    EXPECT_EQ(setup_state.step, 1);
    post_window_message(setup, message_command, command_cancel, 0);
    deliver();
    EXPECT_EQ(message(), "SHOW NOT SAVED");
    EXPECT_EQ(setup_state.step, 0);
}

// A SET on a section's title row has nothing to change and says so.
TEST_F(SetupWindowTest, SetOnARowWithoutASettingSaysNothingToSet) {
    show_view(setup_view_settings);
    int tab = -1, title = -1;
    for (int t = 0; t < setup_tab_count && title < 0; ++t)
        for (int row = setup_settings_tab_rows(t).first; row < setup_settings_tab_rows(t).end && title < 0; ++row)
            if (!setup_options[row].value) tab = t, title = row;
    ASSERT_GE(title, 0);
    post_window_message(setup, message_command, command_column_header, tab);
    deliver();
    set_cell(uint32_t(title - setup_settings_tab_rows(tab).first), 1, "1");
    EXPECT_EQ(message(), "Nothing to set");
}

// The option setter itself refuses a row without a setting quietly: the word is the SETUP window's.
TEST_F(SetupWindowTest, TheOptionSetterRefusesARowWithoutASettingQuietly) {
    int title = -1;
    for (int row = 1; row < setup_option_count && title < 0; ++row)
        if (!setup_options[row].value) title = row;
    ASSERT_GE(title, 0);
    clear_command_line_message();
    EXPECT_EQ(apply_setup_option(title, "1"), 0);
    EXPECT_EQ(apply_setup_option(setup_option_count, "1"), 0);
    EXPECT_EQ(current_command_line_message().text, "");
}

// Only a save still waiting for its name or answer is reported; the reduced-format question is not.
TEST_F(SetupWindowTest, CancellingTheReducedFormatQuestionEndsTheStepQuietly) {
    setup_state.step = 66;
    setup_state.step_stamp = 0;
    post_window_message(setup, message_command, command_cancel, 0);
    deliver();
    EXPECT_NE(message(), "SHOW NOT SAVED");
    EXPECT_EQ(setup_state.step, 0);
}

std::atomic<bool> library_job_may_end{false};
int held_library_job() {
    while (!library_job_may_end) std::this_thread::yield();
    return 1;
}

TEST_F(SetupWindowTest, ShowActionsWaitWhileTheHeadsLibraryExpands) {
    library_job_may_end = false;
    ASSERT_EQ(start_head_library_job(&held_library_job), 1);
    for (int button : {204, 208, 209}) {   // SAVE SHOW, LOAD SHOW, NEW SHOW
        close_select_dialog();
        press_button(setup, button);
        EXPECT_EQ(setup_state.step, 0) << button;
        EXPECT_TRUE(select_dialog_open()) << button;
        EXPECT_STREQ(select_dialog_state.prompt, "Please wait for the heads to expand.") << button;
    }
    close_select_dialog();
    library_job_may_end = true;
    ASSERT_TRUE(stop_head_library_job(2000));
    finish_head_library_job();
    press_button(setup, 204);
    EXPECT_EQ(setup_state.step, 1);
}

TEST_F(SetupWindowTest, TheHeadsActionsAskForTheUpdateAndRecreateTheIndexButNotWhileAJobRuns) {
    static int update_requests;
    update_requests = 0;
    set_subsystem_hook(SubsystemHook::request_head_library_update, [](const HookArgs&) { return ++update_requests; });
    library_job_may_end = false;
    ASSERT_EQ(start_head_library_job(&held_library_job), 1);
    run_setup_action(0x40045, 0, 0);
    EXPECT_EQ(update_requests, 0);
    EXPECT_STREQ(select_dialog_state.prompt, "Please wait for the heads to expand.");
    close_select_dialog();
    library_job_may_end = true;
    ASSERT_TRUE(stop_head_library_job(2000));
    finish_head_library_job();

    run_setup_action(0x40045, 0, 0);
    EXPECT_EQ(update_requests, 1);
    run_setup_action(0x40047, 0, 0);
    EXPECT_TRUE(head_library_job_busy() || finish_head_library_job() == 1) << "the index job was started";
    ASSERT_TRUE(stop_head_library_job(5000));
    finish_head_library_job();
    set_subsystem_hook(SubsystemHook::request_head_library_update, nullptr);
}

TEST_F(SetupWindowTest, TouchCalibrationStartsOnlyWhenConfirmedAndEndsOnCancel) {
    reset_touch_state();
    struct Case {
        const char* answer;
        bool calibrating;
        const char* message;
    };
    for (const Case& c : {Case{"N", false, "Not confirmed"},
                          Case{"Y", true, "Calibrate - press screen in bottom left, then top right, <-- to end"}}) {
        press_button(setup, 210);   // CAL TOUCH
        EXPECT_EQ(setup_state.step, 15);
        answer(setup, c.answer);
        EXPECT_EQ(touch_state.calibration_on, c.calibrating) << c.answer;
        EXPECT_EQ(message(), c.message);
    }
    post_window_message(setup, message_command, command_cancel, 0);
    deliver();
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_EQ(message(), "Exited calibrate mode");
    reset_touch_state();
}

// From outside SETUP (CTRL + SET): the first call asks, a second while the question waits is its
// yes, and a third ends the calibration.
TEST_F(SetupWindowTest, TheCalibrationCommandAsksThenConfirmsThenEnds) {
    reset_touch_state();
    calibrate_touchscreen_command();
    EXPECT_EQ(setup_state.step, 15);
    EXPECT_TRUE(confirm_dialog_state.open);
    EXPECT_FALSE(touch_state.calibration_on);
    calibrate_touchscreen_command();
    EXPECT_TRUE(touch_state.calibration_on);
    calibrate_touchscreen_command();
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_EQ(message(), "Exited calibrate mode");
    reset_touch_state();
}

// Every window closed while SETUP's question is still open (the start mode does so on the first
// passes, when the operator may already be answering): the answer still carries the step on.
TEST_F(SetupWindowTest, AQuestionStillOpenWhenEveryWindowClosesTakesItsAnswer) {
    reset_touch_state();
    press_button(setup, 210);   // CAL TOUCH
    ASSERT_TRUE(confirm_dialog_state.open);
    close_all_windows();
    deliver();
    EXPECT_FALSE(window_item_check(setup));
    EXPECT_TRUE(confirm_dialog_state.open);
    answer(setup, "Y");
    EXPECT_TRUE(touch_state.calibration_on);
    reset_touch_state();
}

// A reset or software change the operator declines leaves no restart behind: a later stop (a
// signal, the shut-down deadline) ends the program instead of starting it again.
TEST_F(SetupWindowTest, ADeclinedResetLeavesNoRestartForALaterStop) {
    for (const uint32_t action : {0x4003Fu, 0x40032u}) {   // "Change needs a restart", "change software"
        shutdown_reset = false;
        run_setup_action(action, 0, 0);
        ASSERT_TRUE(confirm_dialog_state.open) << std::hex << action;
        EXPECT_TRUE(shutdown_reset) << std::hex << action;
        answer(setup, "N");
        EXPECT_FALSE(confirm_dialog_state.open) << std::hex << action;
        EXPECT_FALSE(shutdown_reset) << std::hex << action;
        EXPECT_EQ(shutdown_request, 0u) << std::hex << action;
    }
}

// The DMX view's session buttons: take control and release it, each after a YES to its question,
// inhibit the outputs and release them again.
TEST_F(SetupWindowTest, TheDmxViewTakesAndReleasesControlAndInhibitsTheOutputs) {
    reset_master_slave();
    press_button(setup, 202);   // VIEW DMX I/O
    ASSERT_EQ(setup_state.current_view, setup_view_dmx);
    set_setup_value(opt_net_session_mode, 2);
    set_setup_value(opt_net_session_id, 5);
    set_setup_value(opt_show_data_sync_type, 7);
    set_setup_value(opt_hot_takeover_mode, 1);
    press_button(setup, 207);   // TAKE CONTROL
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Force Master?");
    answer(setup, "N");
    EXPECT_EQ(ms_state, ms_none);
    press_button(setup, 207);
    answer(setup, "Y");
    EXPECT_EQ(ms_state, ms_master);
    EXPECT_EQ(message(), "Took control");
    press_button(setup, 208);   // RELEASE CONTROL
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Force Slave?");
    answer(setup, "N");
    EXPECT_EQ(ms_state, ms_master);
    press_button(setup, 208);
    answer(setup, "Y");
    EXPECT_EQ(ms_state, ms_slave);
    EXPECT_EQ(message(), "Released control");
    // Every console's takeover mode: asked first, NO changes nothing.
    struct Step {
        const char* answer;
        const char* question;
        uint32_t mode_after;
        const char* said;
    };
    const Step steps[] = {
        {"N", "Set hot takeover mode all consoles to Inhibit", 1, "Not confirmed"},
        {"Y", "Set hot takeover mode all consoles to Inhibit", 4, "Inhibit outputs on all net consoles"},
        {"N", "Set hot takeover mode all consoles to Equal", 4, "Not confirmed"},
        // Back to "Equal" in an auto-takeover session.
        {"Y", "Set hot takeover mode all consoles to Equal", 1, "Uninhibit outputs on all net consoles"},
    };
    for (const Step& st : steps) {
        const uint32_t before = setup_value(opt_hot_takeover_mode);
        press_button(setup, 210);   // INHIBIT ALL / UNINHIB ALL
        ASSERT_TRUE(confirm_dialog_state.open) << st.question;
        EXPECT_STREQ(confirm_dialog_state.question, st.question);
        EXPECT_EQ(setup_value(opt_hot_takeover_mode), before);   // nothing before the answer
        answer(setup, st.answer);
        EXPECT_FALSE(confirm_dialog_state.open);
        EXPECT_EQ(setup_value(opt_hot_takeover_mode), st.mode_after) << st.question << " " << st.answer;
        EXPECT_EQ(message(), st.said);
    }
    reset_master_slave();
}

// SHIFT + ZONES on the DMX view sets the console up as one of the four training consoles; any
// other number, 0 too, cancels and leaves the network settings alone.
TEST_F(SetupWindowTest, TrainingConsoleTakesOneToFourAndCancelsOtherwise) {
    press_button(setup, 202);   // VIEW DMX I/O
    ASSERT_EQ(setup_state.current_view, setup_view_dmx);
    struct Case {
        const char* typed;
        uint32_t ip_after;
        const char* said;
    };
    const Case cases[] = {
        {"0", 0x0100000a, "Cancelled"},
        {"5", 0x0100000a, "Cancelled"},
        {"4", 2u | 4u << 24, "Set up console as Training 4"},
    };
    for (const Case& c : cases) {
        set_setup_value(opt_ip_address, 0x0100000a);
        set_key_down(key_shift, 1);
        press_button(setup, 206);
        set_key_down(key_shift, 0);
        ASSERT_TRUE(keyboard_dialog_state.open) << c.typed;
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter Console num (0 for cancel)");
        answer(setup, c.typed);
        EXPECT_FALSE(keyboard_dialog_state.open) << c.typed;
        EXPECT_EQ(setup_value(opt_ip_address), c.ip_after) << c.typed;
        EXPECT_EQ(message(), c.said) << c.typed;
        EXPECT_EQ(setup_state.step, 0);
    }
}

// RESYNC on the DMX view: a slave in step walks its counters past the master at once (and stays
// in step); one out of step fetches the show again.
TEST_F(SetupWindowTest, ResyncWalksTheCountersOrFetchesTheShowAgain) {
    press_button(setup, 202);   // VIEW DMX I/O
    ASSERT_EQ(setup_state.current_view, setup_view_dmx);
    struct Case {
        uint32_t sync_type, master, flags_before, flags_after;
        const char* said;
    };
    const Case cases[] = {
        {3, 0x0100000a, 0x6, 0x6, "Requesting resync..."},
        {3, 0x0100000a, 0x2, 0x22, "Requesting resync..."},
    };
    for (const Case& c : cases) {
        reset_master_slave();
        set_setup_value(opt_show_data_sync_type, c.sync_type);
        set_setup_value(134, c.master);   // "Show data sync IP"
        derive_sync_role();
        show_sync_flags = c.flags_before;
        setup_soft_buttons(setup);
        EXPECT_EQ(button_label(209).rfind("RESYNC", 0), 0u) << button_label(209);
        press_button(setup, 209);   // RESYNC
        EXPECT_EQ(show_sync_flags, c.flags_after) << c.sync_type << " " << c.flags_before;
        EXPECT_EQ(message(), c.said);
    }
    show_sync_flags = 0;
    reset_master_slave();
}

// The same button on a console that follows nobody grabs the show of a console of the list, once
// the erase is confirmed; a console the trust registry does not know gives nothing.
TEST_F(SetupWindowTest, GrabShowOffersTheConsolesHeardOnceTheEraseIsConfirmed) {
    reset_master_slave();
    for (ConsoleListEntry& e : console_list) e = ConsoleListEntry{};
    auto message = [] { return std::string(current_command_line_message().text); };
    press_button(setup, 202);   // VIEW DMX I/O
    EXPECT_EQ(button_label(209).rfind("GRAB", 0), 0u) << button_label(209);
    press_button(setup, 209);   // GRAB SHOW
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Erase current show from memory?");
    answer(setup, "N");
    EXPECT_EQ(message(), "Not confirmed");
    press_button(setup, 209);
    answer(setup, "Y");
    EXPECT_EQ(message(), "No other consoles found");
    console_list[2].heard_tick = 5;
    console_list[2].ip = make_ipv4(127, 10, 0, 7);
    std::snprintf(console_list[2].name, sizeof console_list[2].name, "Desk B");
    std::snprintf(console_list[2].show_name, sizeof console_list[2].show_name, "show/b.shw");
    press_button(setup, 209);
    answer(setup, "Y");
    ASSERT_TRUE(select_dialog_state.open);
    EXPECT_STREQ(select_dialog_state.prompt, "Select console to grab show from");
    EXPECT_EQ(select_dialog_state.count, 1);
    answer(setup, "2");
    EXPECT_FALSE(select_dialog_state.open);
    EXPECT_EQ(message(), "Grab show failed");   // Desk B is no trusted console
    EXPECT_EQ(setup_state.step, 0);

    // With SHIFT the console's settings come too: the status options are chosen after the console,
    // whose choice waits meanwhile.
    set_key_down(key_shift, 1);
    press_button(setup, 209);
    set_key_down(key_shift, 0);
    EXPECT_STREQ(confirm_dialog_state.question, "Grab show and console.  Erase current show from memory?");
    answer(setup, "Y");
    answer(setup, "2");
    ASSERT_TRUE(select_dialog_state.open);
    EXPECT_STREQ(select_dialog_state.prompt, "Select status options, then press DONE");
    EXPECT_EQ(setup_state.status_load_flags, 0xEFu);
    EXPECT_EQ(setup_state.step, 31);
    answer(setup, "");   // DONE
    EXPECT_FALSE(select_dialog_state.open);
    EXPECT_EQ(message(), "Grab show failed");   // the waiting choice, Desk B, is asked again
    EXPECT_EQ(grab_status, 8u);
    EXPECT_EQ(setup_state.step, 0);
    EXPECT_EQ(setup_state.load_with_settings, 0);
    console_list[2] = ConsoleListEntry{};
}

// A hot takeover with a manual fade asks on SETUP; only a YES lets the snapshot fade out.
TEST_F(SetupWindowTest, AManualTakeoverFadeWaitsForTheOperatorsYes) {
    for (const char* reply : {"N", "Y"}) {
        reset_master_slave();
        ASSERT_EQ(ask_clear_takeover_snapshot(setup), 1);
        EXPECT_EQ(message(), "Hot takeover.  Clear snapshot from programmer?");
        answer(setup, reply);
        EXPECT_EQ(takeover_fade_due_tick, reply[0] == 'Y' ? 1u : 0u) << reply;
        EXPECT_EQ(message(), reply[0] == 'Y' ? "Fading out programmer" : "Snapshot remains in programmer");
        EXPECT_EQ(setup_state.step, 0);
    }
    reset_master_slave();
}

// REMOTE CONTROL: the consoles of the list to choose from, the choice works that console, a NO
// ends it; a typed address with "x" works it at once, one without must answer first.
TEST_F(SetupWindowTest, RemoteControlWorksAConsoleOfTheListUntilTurnedOff) {
    for (ConsoleListEntry& e : console_list) e = ConsoleListEntry{};
    auto message = [] { return current_command_line_message().text; };
    run_setup_action(0x4001B, 0, 0);
    EXPECT_TRUE(confirm_dialog_state.open);
    answer(setup, "Y");
    EXPECT_EQ(message(), "No other consoles found");
    EXPECT_FALSE(remote_control_active);

    const uint32_t desk_b = make_ipv4(127, 10, 0, 7);
    console_list[3].heard_tick = 5;
    console_list[3].ip = desk_b;
    std::snprintf(console_list[3].name, sizeof console_list[3].name, "Desk B");
    console_list[4].heard_tick = 5;   // a console that may not be controlled is no choice
    console_list[4].ip = make_ipv4(127, 10, 0, 8);
    console_list[4].flags = 0x10;
    run_setup_action(0x4001B, 0, 0);
    answer(setup, "Y");
    ASSERT_TRUE(select_dialog_state.open);
    EXPECT_STREQ(select_dialog_state.prompt, "Select console to control");
    EXPECT_EQ(select_dialog_state.count, 1);
    answer(setup, "3");
    EXPECT_TRUE(remote_control_active);
    EXPECT_EQ(remote_target_ip(), desk_b);
    EXPECT_EQ(message(), "Waiting connection.  Quit or <-- to stop.");

    run_setup_action(0x4001B, 0, 0);
    answer(setup, "N");
    EXPECT_FALSE(remote_control_active);
    EXPECT_EQ(remote_target_ip(), 0u);
    EXPECT_EQ(message(), "Remote control turned off");

    struct Typed {
        const char* text;
        bool works;
        const char* said;
    };
    const Typed typed[] = {
        {"x127.10.0.9", true, "Waiting connection 127.10.0.9  Quit or <-- to stop."},
        {"127.10.0.9", false, "No answer from that console"},   // nothing answers a ping here
        {"x300.1.1.1", false, "Invalid IP address"},
        {"x127.10.0.9; rm -rf /", false, "Invalid IP address"},
    };
    for (const Typed& t : typed) {
        remote_control_active = false;
        set_remote_target_ip(0);
        set_command_line_text(t.text);
        run_setup_action(0x4001B, 0, 0);
        EXPECT_EQ(remote_control_active, t.works) << t.text;
        EXPECT_EQ(remote_target_ip() != 0, t.works) << t.text;
        EXPECT_EQ(message(), t.said) << t.text;
    }
    remote_control_active = false;
    set_remote_target_ip(0);

    // A multi-window client started with a console's address waits for that console at once.
    start_flags.multi_window = 1;
    multiwin_console_address = desk_b;
    prompt_remote_start();
    EXPECT_TRUE(remote_control_active);
    EXPECT_EQ(remote_target_ip(), desk_b);
    EXPECT_FALSE(confirm_dialog_state.open);
    start_flags = StartFlags{};
    multiwin_console_address = 0;
    remote_control_active = false;
    set_remote_target_ip(0);
    for (ConsoleListEntry& e : console_list) e = ConsoleListEntry{};
}

// QUIT on a multi-window client (chosen with MULTI W CLIENT) leaves the console it shows and asks
// nothing: the desk it runs on is not shut down.
TEST_F(SetupWindowTest, QuitOnAMultiWindowClientStopsTheRemoteControlWithoutAQuestion) {
    console_role = 0;
    press_button(setup, 201);   // VIEW SYSTEM
    show_view(setup_view_monitors);
    press_button(setup, 208);   // MULTI W CLIENT
    ASSERT_EQ(console_role, 3);
    remote_control_active = true;
    press_button(setup, 211);   // QUIT
    EXPECT_FALSE(confirm_dialog_state.open) << confirm_dialog_state.question;
    EXPECT_FALSE(remote_control_active);
    EXPECT_EQ(message(), "Stopped remote control");
    EXPECT_EQ(shutdown_request, 0u);
    console_role = 0;
    // Any other console asks before it shuts down.
    press_button(setup, 211);
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Stop show and shutdown desk?");
    answer(setup, "N");
}

// Each patched head as "start:channels:type".
std::string patch_summary() {
    std::string out;
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
        const Personality* p = head_personality(ch);
        if (!p || head_base_channel(ch) != ch) continue;
        out += std::to_string(ch) + ":" + std::to_string(head_channel_count(ch)) + ":" + p->short_name + " ";
    }
    return out;
}

class SetupShowFileTest : public SetupWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show");
        set_data_folder(dir.path());
        // As the program's wiring does: the patch and its head types travel in the show file.
        register_personality_records();
        register_patch_records();
        import_placement_start = 1;   // kept for the program's run: each test starts as a fresh one
        SetupWindowTest::SetUp();
    }
    void TearDown() override {
        clear_show_file_tables();
        set_data_folder(QString());
        SetupWindowTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(SetupShowFileTest, SavingAsTestWritesTheShowAndLoadingItBackGivesTheSamePatch) {
    reset_fixture_patch();
    const std::string before = patch_summary();
    ASSERT_EQ(before, "1:8:File test 1 9:8:File test 1 17:8:File test 1 25:8:File test 1 33:6:File test 2 39:6:File test 2 ");
    press_button(setup, 204);
    answer(setup, "test");
    const std::string saved = (dir.path() + "/show/test.shw").toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
    EXPECT_EQ(current_show_name, saved);
    EXPECT_EQ(message(), "Show saved test.shw in " + (dir.path() + "/show").toStdString());

    test_patch_reset(2048);
    ASSERT_EQ(patch_summary(), "");
    press_button(setup, 208);   // LOAD SHOW: nothing patched, so no question
    EXPECT_EQ(setup_state.step, 4);
    answer(setup, saved.c_str());
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(patch_summary(), before);
}

// The wings of the input watches waiting for the engine, in order (read in place: the
// commands stay queued).
#pragma push_macro("slots")
#undef slots
std::vector<uint32_t> queued_input_watches() {
    std::vector<uint32_t> wings;
    const engine::EngineRing& ring = engine::engine_command_queue;
    for (uint16_t i = ring.read_index; i != ring.write_index; i = uint16_t((i + 1) % engine::ring_slots))
        if (ring.slots[i].type == engine::cmd_input_watch) wings.push_back(ring.slots[i].args[0] & 0xffff);
    return wings;
}
#pragma pop_macro("slots")

TEST_F(SetupShowFileTest, TheWingsSavedWithAShowComeBackWhenItLoadsWithTheConsoleSettings) {
    // As the program's wiring does: the settings record travels in the show file and a loaded
    // one sets the wings.
    register_status_file_records();
    settings_record_hooks.apply_wing_settings = &apply_wing_entries;
    // Every wing cell an operator can set, row by row.
    const auto wing_summary = [this] {
        show_view(setup_view_wings);
        std::string out;
        for (uint32_t row = 1; row <= 16; ++row) {
            for (uint32_t column : {1u, 4u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) out += cell(setup, row, column) + "|";
            out += "\n";
        }
        return out;
    };
    for (int w = 0; w < panel_wing_count; ++w) panel_hardware.wing_ids[w] = 0;
    engine::reset_control_surface();
    console_settings.universe_count = 4;
    show_view(setup_view_wings);
    struct Edit {
        uint32_t row, column;
        const char* typed;
    };
    const Edit edits[] = {
        {1, 1, "0"},  {3, 1, "1"},  {3, 9, "12"}, {3, 8, "100"}, {3, 10, "7"}, {3, 11, "37"},
        {5, 1, "4"},  {5, 6, "16"}, {5, 7, "5"},  {6, 4, "2"},   {9, 1, "3"},  {9, 8, "40"},
        {11, 1, "8"}, {11, 12, "1"}, {13, 1, "0"}, {15, 1, "7"}, {16, 4, "17"},
    };
    for (const Edit& e : edits) set_cell(e.row, e.column, e.typed);
    const std::string before = wing_summary();
    ASSERT_NE(before.find("Wexley Top"), std::string::npos);
    ASSERT_NE(before.find("Groups"), std::string::npos);
    show_view(setup_view_settings);
    press_button(setup, 204);   // SAVE SHOW
    answer(setup, "wings");
    const std::string saved = (dir.path() + "/show/wings.shw").toStdString();
    ASSERT_EQ(message(), "Show saved wings.shw in " + (dir.path() + "/show").toStdString());

    struct Case {
        uint32_t unticked;   // status options left out of the load
        bool restored;
    };
    for (const Case c : {Case{0, true}, Case{1u << 1, false}}) {
        // A console whose wings were never set, on the panels and in the engine.
        engine::ControlSurface& surface = engine::control_surface();
        for (int w = 0; w < panel_wing_count; ++w) {
            wing_setup_word[w] = 0;
            settings_record_state.wings[w] = SettingsWingEntry{};
            panel_hardware.wing_ids[w] = 0;
            surface.wing_mode[w] = 0;
            surface.wing_fader_count[w] = 0;
        }
        const std::string fresh = wing_summary();
        ASSERT_NE(fresh, before);
        show_view(setup_view_settings);
        key_down[key_shift] = 1;
        press_button(setup, 209);   // LOAD SHOW+CON
        key_down[key_shift] = 0;
        answer(setup, "Y");
        EXPECT_EQ(setup_state.step, 49);
        answer(setup, saved.c_str());
        EXPECT_EQ(setup_state.step, 4);
        setup_state.status_load_flags &= ~c.unticked;
        engine::drain_engine_commands();
        answer(setup, "");   // DONE
        EXPECT_EQ(message(), "Console settings + show loaded");
        // Only the DMX-input wing gets its input watch from the loaded settings.
        EXPECT_EQ(queued_input_watches(), c.restored ? std::vector<uint32_t>{1} : std::vector<uint32_t>{}) << c.unticked;
        EXPECT_EQ(wing_summary(), c.restored ? before : fresh) << c.unticked;
        EXPECT_EQ(engine::control_surface().wing_fader_count[1], c.restored ? 12u : 0u);
        EXPECT_EQ((engine::control_surface().wing_mode[2] & 0xfe), c.restored ? 16 : 0);
    }
    // An ordinary load keeps the console's own wings.
    show_view(setup_view_wings);
    set_cell(1, 1, "2");
    const std::string own = wing_summary();
    show_view(setup_view_settings);
    press_button(setup, 208);
    answer(setup, saved.c_str());
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(wing_summary(), own);
    settings_record_hooks.apply_wing_settings = nullptr;
}

TEST_F(SetupShowFileTest, LoadingAShowUnpacksTheIconsArchivedBesideIt) {
    reset_fixture_patch();
    press_button(setup, 204);
    answer(setup, "icons");
    const std::string saved = (dir.path() + "/show/icons.shw").toStdString();
    ASSERT_TRUE(write_test_archive(show_extras_archive_path(saved.c_str()),
                                   {{"icons/icon2a000007.mc2", AE_IFREG, "icon", ""}}));
    const QString unpacked = dir.path() + "/show/icons/icon2a000007.mc2";
    QFile::remove(unpacked);
    test_patch_reset(2048);
    press_button(setup, 208);   // LOAD SHOW
    answer(setup, saved.c_str());
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_TRUE(QFile::exists(unpacked));
}

TEST_F(SetupShowFileTest, ErasingTheShowSaysWhenTheHeadEditorsChangesGoWithIt) {
    struct Case {
        uint32_t action;   // load show, load backup, new show
        bool patched, edited;
        const char* question;
    };
    const Case cases[] = {
        {0x4001F, true, false, "Load will erase current show from memory.  Is this ok?"},
        {0x4001F, true, true, "Load will erase current show, and lose Head Editor changes.  Is this ok?"},
        {0x4001F, false, true, "Load will erase current show, and lose Head Editor changes.  Is this ok?"},
        {0x4001E, true, false, "Load will erase current show from memory?"},
        {0x4001E, false, true, "Load will erase current show, and lose Head Editor changes?"},
        {0x40024, true, false, "Erase current show from memory (saved shows remain on disk) ?"},
        {0x40024, true, true, "Erase current show from memory, and lose Head Editor changes?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        if (c.patched) reset_fixture_patch();
        else test_patch_reset(2048);
        rebuild_patch_indexes();
        head_type_edited = c.edited;
        run_setup_action(c.action, 0, 0);
        ASSERT_TRUE(confirm_dialog_state.open);
        EXPECT_STREQ(confirm_dialog_state.question, c.question);
        answer(setup, "N");
        EXPECT_EQ(setup_state.step, 0) << "a NO goes no further";
        close_confirm_dialog();
    }
    head_type_edited = false;
}

TEST_F(SetupShowFileTest, TheMenusMediaDemoLoadAsksFirstWhenHeadsArePatched) {
    reset_fixture_patch();
    const std::string before = patch_summary();
    press_button(setup, 204);
    answer(setup, "stelmardemo");   // the demo in the show folder itself
    struct Case {
        bool patched;
        const char* answer;   // to the erase question; null: none is asked
        bool loaded;
    };
    for (const Case& c : {Case{false, nullptr, true}, Case{true, "N", false}, Case{true, "Y", true}}) {
        if (c.patched) reset_fixture_patch();
        else test_patch_reset(2048);
        rebuild_patch_indexes();   // the patched-head count the question depends on
        show_message("", false);
        run_setup_action(0x4001F, 1, 0);   // the main window's Load media demo show
        if (c.answer) {
            EXPECT_EQ(setup_state.step, 61);
            answer(setup, c.answer);
        }
        EXPECT_EQ(setup_state.step, 0);
        EXPECT_EQ(message(), c.loaded ? "Show loaded" : "") << c.patched;
        if (c.loaded) {
            EXPECT_EQ(patch_summary(), before);
        }
    }
}

TEST_F(SetupShowFileTest, TheWelcomeChoiceLoadsADemoFromTheShowFolderWhenTheDemosFolderLacksIt) {
    reset_fixture_patch();
    const std::string demo = (dir.path() + "/show/pixelmapdemo.shw").toStdString();
    ASSERT_EQ(save_show_file(demo.c_str(), 0), 1);
    test_patch_reset(2048);
    open_welcome_choice();
    EXPECT_EQ(setup_state.step, 55);
    answer(setup, "3");
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(current_show_name, demo);
    EXPECT_NE(patch_summary(), "");
    EXPECT_EQ(setup_state.step, 0);
}

TEST_F(SetupShowFileTest, HidingTheWelcomeChoiceTurnsTheDemoStartModeOff) {
    set_setup_value(opt_start_mode, 2);
    open_welcome_choice();
    answer(setup, "8");
    EXPECT_EQ(setup_value(opt_start_mode), 0u);
    EXPECT_EQ(setup_state.step, 56);
    answer(setup, "");
    EXPECT_EQ(setup_state.step, 0);
    // Below the programmer level any answer continues the last show.
    set_setup_value(opt_start_mode, 2);
    user_table[1].rights = user_operator;
    current_user = 1;
    open_welcome_choice();
    answer(setup, "8");
    EXPECT_EQ(setup_value(opt_start_mode), 2u);
}

TEST_F(SetupShowFileTest, TheWelcomeChoiceHidesTheConsolesScreenUntilItIsAnsweredOrCancelled) {
    static std::vector<int> layouts;
    layouts.clear();
    set_subsystem_hook(SubsystemHook::recall_window_layout, [](const HookArgs& a) { return layouts.push_back(a.a), 1; });
    QWidget screen;
    set_panel_widget(&screen);
    const struct {
        const char* answer;   // null: the choice is cancelled
        std::vector<int> layouts;
    } cases[] = {{"2", {1}}, {"6", {0}}, {"8", {0}}, {nullptr, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        layouts.clear();
        screen.show();
        open_welcome_choice();
        EXPECT_FALSE(screen.isVisible());
        if (c.answer) {
            answer(setup, c.answer);
        } else {
            setup_state.step_stamp = 0;   // not the dialog's own cancel
            send_window_message(setup, message_command, command_cancel, 0);
            EXPECT_EQ(setup_state.step, 0);
        }
        EXPECT_TRUE(screen.isVisible());
        EXPECT_EQ(layouts, c.layouts);
        if (setup_state.step == 56) answer(setup, "");
    }
    set_panel_widget(nullptr);
    set_subsystem_hook(SubsystemHook::recall_window_layout, nullptr);
}

TEST_F(SetupShowFileTest, AFailedSaveKeepsTheCurrentShowPath) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/kept.shw");
    QDir(dir.path()).rmdir("show");
    QFile blocker(dir.path() + "/show");   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    press_button(setup, 204);
    answer(setup, "other");
    EXPECT_EQ(message(), "Unable to save - check Hard Drive");
    EXPECT_STREQ(current_show_name, "show/kept.shw");
}

// SETUP's settings files, profiles, backups and new shows, with the settings record in the files.
class SetupFileStepsTest : public SetupShowFileTest {
protected:
    void SetUp() override {
        SetupShowFileTest::SetUp();
        register_status_file_records();
        settings_record_hooks.apply_wing_settings = &apply_wing_entries;
        for (int w = 0; w < panel_wing_count; ++w) wing_setup_word[w] = 0, settings_record_state.wings[w] = {};
        reset_fixture_patch();
    }
    void TearDown() override {
        settings_record_hooks.apply_wing_settings = nullptr;
        key_down[key_shift] = 0;
        SetupShowFileTest::TearDown();
    }
    void press(int button, bool shift = false) {
        key_down[key_shift] = shift ? 1 : 0;
        press_button(setup, button);
        key_down[key_shift] = 0;
    }
    // The show saved from SETUP under name; its path.
    std::string save_show(const char* name) {
        press(204);
        answer(setup, name);
        return (dir.path() + "/show/" + name + ".shw").toStdString();
    }
    std::string wing_type(int wing) {
        show_view(setup_view_wings);
        std::string t = cell(setup, uint32_t(2 * wing - 1), 1);
        show_view(setup_view_settings);
        return t;
    }
};

TEST_F(SetupFileStepsTest, AProfileBringsBackItsSettingsAndShowButNeverTheNetworkAddresses) {
    const std::string patch = patch_summary();
    const std::string show = save_show("base");
    show_view(setup_view_wings);
    set_cell(5, 1, "1");   // wing 3 takes DMX input
    show_view(setup_view_settings);
    set_setup_value(opt_ip_address, 0x0a00000a);
    set_setup_text_value(opt_remote_allow_list, "10.9.8.7");
    press(205, true);   // SAVE PROFILE
    answer(setup, "desk");
    EXPECT_EQ(message(), "Saved profile");
    const std::string profile = (dir.path() + "/show/desk.mpr").toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(profile)));
    {
        QFile saved(QString::fromStdString(profile));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_FALSE(saved.readAll().contains("10.9.8.7")) << "a profile in the show folder carries no allow list";
    }

    // Another console state: no wing, another address, nothing patched.
    wing_setup_word[2] = 0;
    settings_record_state.wings[2] = {};
    set_setup_value(opt_ip_address, 0x0b00000b);
    test_patch_reset(2048);
    press(210, true);   // LOAD PROFILE: nothing patched, so no question
    EXPECT_EQ(setup_state.step, 37);
    answer(setup, profile.c_str());
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(patch_summary(), patch);
    EXPECT_EQ(current_show_name, show);
    EXPECT_EQ(wing_type(3), "DMX Input");
    EXPECT_EQ(setup_value(opt_ip_address), 0x0b00000bu);
}

// A show load asked from outside SETUP runs SETUP's load step as an ordinary load of that path,
// even while a settings load waits for its options.
TEST_F(SetupFileStepsTest, AShowLoadFromOutsideIsAnOrdinaryLoadOfItsPath) {
    const std::string patch = patch_summary();
    const std::string show = save_show("remote");
    test_patch_reset(2048);
    ASSERT_NE(patch_summary(), patch);
    setup_state.load_with_settings = 1;
    std::snprintf(setup_state.pending_show_path, sizeof setup_state.pending_show_path, "%s", "elsewhere.shw");
    EXPECT_EQ(load_show_via_setup(show.c_str()), 1);
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(current_show_name, show);
    EXPECT_EQ(patch_summary(), patch);
    EXPECT_EQ(setup_state.step, 0);
    EXPECT_EQ(setup_state.pending_show_path[0], 0);
}

// A load asked from elsewhere after the operator last took a file from the removable drive is a
// load from the hard disk: no question to save it there, and it keeps its own name.
TEST_F(SetupFileStepsTest, ALoadFromOutsideAfterADriveChoiceIsNotTakenForOneFromTheDrive) {
    const std::string patch = patch_summary();
    const std::string show = save_show("remote");
    test_patch_reset(2048);
    FileManagerState& fm = file_manager_state();
    std::snprintf(fm.chosen_file, sizeof fm.chosen_file, "%s", "night.shw");
    fm.chosen_on_usb = 1;   // as the chooser leaves it after a choice on the drive
    EXPECT_EQ(load_show_via_setup(show.c_str()), 1);
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(setup_state.step, 0);
    EXPECT_STRNE(keyboard_dialog_state.prompt, "Enter name to save show to hard disk?");
    EXPECT_EQ(current_show_name, show);
    EXPECT_EQ(patch_summary(), patch);
    EXPECT_EQ(get_chosen_file(nullptr), 0);
}

// Shows are saved into the show folder: a folder that is not there is refused and the one before
// stays; an existing one is taken.
TEST_F(SetupFileStepsTest, AShowFolderThatIsNotThereIsRefused) {
    int row = -1;
    for (int i = 0; i < setup_option_count; ++i)
        if (std::strcmp(setup_options[i].name, "Show file path") == 0) row = i;
    ASSERT_GE(row, 0);
    const uint32_t id = setup_option_id("Show file path");
    const std::string before = setup_text_value(id);
    const std::string folder_before = show_dir_path();
    EXPECT_EQ(apply_setup_option(row, "nowhere"), 1);   // the SET is taken, the folder is not
    EXPECT_EQ(message(), "Show folder not found");
    EXPECT_EQ(setup_text_value(id), before);
    EXPECT_EQ(show_dir_path(), folder_before);
    ASSERT_TRUE(QDir(dir.path()).mkpath("tour"));
    EXPECT_EQ(apply_setup_option(row, "tour"), 1);
    EXPECT_EQ(QDir(QString::fromUtf8(show_dir_path())).canonicalPath(), QDir(dir.path() + "/tour").canonicalPath());
    set_setup_text_value(id, before.c_str());
    apply_setup_side_effects();
}

// The LTP level and the fader hysteresis are levels: what is typed is held to 0-255, and nothing
// typed sets 0.
TEST_F(SetupFileStepsTest, TheLevelOptionsAreHeldToALevel) {
    for (const char* name : {"Level above 0 to activate LTP", "Hysteresis on fader / encoder moves"}) {
        int row = -1;
        for (int i = 0; i < setup_option_count; ++i)
            if (std::strcmp(setup_options[i].name, name) == 0) row = i;
        ASSERT_GE(row, 0) << name;
        const uint32_t id = setup_option_id(name);
        const struct {
            const char* typed;
            uint32_t kept;
        } cases[] = {{"300", 255}, {"40", 40}, {"", 0}, {"-5", 0}, {"abc", 7}};
        for (const auto& c : cases) {
            set_setup_value(id, 7);
            EXPECT_EQ(apply_setup_option(row, c.typed), 1) << name << " [" << c.typed << "]";
            EXPECT_EQ(setup_value(id), c.kept) << name << " [" << c.typed << "]";
        }
    }
}

// A list option takes only its own values: another typed number, or a choice's label, is still a
// finished SET, and the stored choice stays.
TEST_F(SetupFileStepsTest, ATypedNumberThatIsNoChoiceLeavesTheListOptionAsItWas) {
    const int row = setup_option_index(setup_option_id("Scroll bars"));
    ASSERT_GE(row, 0);
    const SetupOption& o = setup_options[row];
    ASSERT_GE(o.choice_count, 2);
    const uint32_t id = o.id;
    const uint32_t first = o.choices[0].value, second = o.choices[1].value;
    set_setup_value(id, first);
    const struct {
        const char* typed;
        uint32_t kept;
    } cases[] = {{"999", first}, {o.choices[1].label, first}, {nullptr, second}};
    for (const auto& c : cases) {
        const std::string typed = c.typed ? c.typed : std::to_string(second);
        EXPECT_EQ(apply_setup_option(row, typed.c_str()), 1) << typed;
        EXPECT_EQ(setup_value(id), c.kept) << typed;
    }
    set_setup_value(id, first);
    // A plain number option: text that is no number leaves it as it was.
    int number_row = -1;
    for (int i = 1; i < setup_option_count && number_row < 0; ++i)
        if ((setup_options[i].type & 0x1ff) == setup_number && setup_options[i].value && setup_options[i].choice_count == 0)
            number_row = i;
    ASSERT_GE(number_row, 0);
    const uint32_t number_id = setup_options[number_row].id;
    const uint32_t before = setup_value(number_id);
    set_setup_value(number_id, 12);
    EXPECT_EQ(apply_setup_option(number_row, "twelve"), 1) << setup_options[number_row].name;
    EXPECT_EQ(setup_value(number_id), 12u) << setup_options[number_row].name;
    set_setup_value(number_id, before);
}

// Nothing typed, or text that is no number, leaves a number, time, mask, address or float option
// as it was, and the SET is still taken; nothing typed on a list whose stored value is none of
// its choices leaves that value too.
TEST_F(SetupFileStepsTest, NothingOrNoNumberTypedLeavesTheOptionAsItWas) {
    for (const uint16_t type : {setup_number, setup_ticks, setup_float, setup_mask32, setup_ipv4, setup_signed}) {
        int row = -1;
        for (int i = 1; i < setup_option_count && row < 0; ++i)
            if ((setup_options[i].type & 0x1ff) == type && setup_options[i].value && setup_options[i].choice_count == 0 &&
                !(setup_options[i].type & 0x200))
                row = i;
        if (row < 0) continue;
        const SetupOption& o = setup_options[row];
        const auto raw = [&] {
            uint32_t bits = 0;
            std::memcpy(&bits, o.value, type == setup_number || type == setup_ticks ? 2 : 4);
            return bits;
        };
        const uint32_t saved = raw();
        // A value no follow-up changes: a port, a time above the least kept, a float of 1.5.
        const uint32_t before = type == setup_float ? 0x3fc00000u : type == setup_ipv4 ? 0x0100007fu : 100u;
        std::memcpy(o.value, &before, type == setup_number || type == setup_ticks ? 2 : 4);
        // An address that is no address leaves it too, without a word.
        for (const char* typed : {"", "xyz", "10.1.2", "10.1.2.3.4"}) {
            if (type != setup_ipv4 && std::strchr(typed, '.')) continue;   // a number to the others
            clear_command_line_message();
            EXPECT_EQ(apply_setup_option(row, typed), 1) << o.name << " [" << typed << "]";
            EXPECT_EQ(current_command_line_message().text, "") << o.name << " [" << typed << "]";
            EXPECT_EQ(raw(), before) << o.name << " [" << typed << "]";
        }
        std::memcpy(o.value, &saved, type == setup_number || type == setup_ticks ? 2 : 4);
    }
    const int row = setup_option_index(setup_option_id("Scroll bars"));
    ASSERT_GE(row, 0);
    const uint32_t id = setup_options[row].id, before = setup_value(id);
    set_setup_value(id, 77);
    EXPECT_EQ(apply_setup_option(row, ""), 1);
    EXPECT_EQ(setup_value(id), 77u);
    set_setup_value(id, before);
}

// A start with a profile to choose asks on SETUP: no goes on without a profile and without a word,
// yes offers the profiles.
TEST_F(SetupFileStepsTest, TheStartUpProfileQuestionChoosesAProfileOrCancels) {
    const std::string show = save_show("base");
    press(205, true);   // SAVE PROFILE
    answer(setup, "desk");
    const std::string profile = (dir.path() + "/show/desk.mpr").toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(profile)));
    ask_select_new_profile();
    deliver();
    EXPECT_STREQ(confirm_dialog_state.question, "Select new profile?");
    answer(setup, "N");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(setup_state.step, 0);
    EXPECT_EQ(current_show_name, show);
    ask_select_new_profile();
    deliver();
    answer(setup, "Y");
    EXPECT_EQ(setup_state.step, 37);
    answer(setup, profile.c_str());
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_EQ(current_show_name, show);
}

// A start in EXECUTE that asks for a profile leaves the EXECUTE window's grid-size view to the
// profile step: the choice puts it there (and only when the console runs in EXECUTE).
int grid_size_calls = 0;
int record_grid_size(const HookArgs& a) {
    grid_size_calls += a.a == 1;
    return 1;
}
TEST_F(SetupFileStepsTest, AProfileChosenAtStartUpPutsTheExecuteWindowInItsGridSizeView) {
    save_show("base");
    const std::string profile = (dir.path() + "/show/desk.mpr").toStdString();
    set_subsystem_hook(SubsystemHook::set_exec_window_grid_size_mode, &record_grid_size);
    for (const uint32_t in_execute : {1u, 0u}) {
        // The option travels in the profile.
        set_setup_value(opt_run_in_execute, in_execute);
        press(205, true);   // SAVE PROFILE
        answer(setup, "desk");
        grid_size_calls = 0;
        ask_select_new_profile();
        deliver();
        answer(setup, "Y");
        ASSERT_EQ(setup_state.step, 37);
        answer(setup, profile.c_str());
        EXPECT_EQ(message(), "Show loaded");
        EXPECT_EQ(grid_size_calls, int(in_execute)) << in_execute;
        // No profile wanted: the grid-size view is still left to this step.
        grid_size_calls = 0;
        ask_select_new_profile();
        deliver();
        answer(setup, "N");
        EXPECT_EQ(grid_size_calls, int(in_execute)) << "no, " << in_execute;
    }
    set_subsystem_hook(SubsystemHook::set_exec_window_grid_size_mode, nullptr);
    set_setup_value(opt_run_in_execute, 0);
}

TEST_F(SetupFileStepsTest, ABackupIsCopiedIntoTheShowFolderAndLoadedButOnlyFromTheBackupFolder) {
    const std::string patch = patch_summary();
    const std::string saved = save_show("night");
    QDir(dir.path()).mkpath("backuparchive/mon");
    const QString backup = dir.path() + "/backuparchive/mon/night.shw";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(saved), backup));
    struct Case {
        std::string chosen;
        const char* message;
        std::string loaded_as;   // empty: nothing loaded
    };
    const Case cases[] = {
        {saved, "Not a backup file", ""},
        {(dir.path() + "/backuparchive/../show/night.shw").toStdString(), "Not a backup file", ""},
        {backup.toStdString(), "Show loaded", (dir.path() + "/show/mon/night.shw").toStdString()},
    };
    for (const Case& c : cases) {
        test_patch_reset(2048);
        current_show_name[0] = 0;
        press(208, true);   // LOAD BACKUP
        EXPECT_EQ(setup_state.step, 21);
        answer(setup, c.chosen.c_str());
        EXPECT_EQ(message(), c.message) << c.chosen;
        EXPECT_EQ(current_show_name, c.loaded_as) << c.chosen;
        EXPECT_EQ(patch_summary(), c.loaded_as.empty() ? "" : patch) << c.chosen;
    }
    EXPECT_TRUE(QFile::exists(dir.path() + "/show/mon/night.shw"));
}

// Playback sync and hot takeover are how this console stands among the others: settings imported
// from a file bring the rest of its options and leave those four as they were, also from a file
// of the older format whose options record still carries them.
TEST_F(SetupFileStepsTest, ImportedSettingsKeepTheConsolesSyncAndTakeoverSettings) {
    const uint32_t big_text = setup_option_id("Big text mode");
    const uint32_t own[] = {opt_playback_sync_type, opt_hot_takeover_fade_type, opt_hot_takeover_detect_time,
                            opt_hot_takeover_fade_time};
    set_setup_value(big_text, 2);
    for (uint32_t id : own) set_setup_value(id, 1);
    set_setup_value(opt_hot_takeover_detect_time, 200);
    press(206);   // SAVE SETTINGS
    answer(setup, "looks");
    QFile saved(dir.path() + "/show/looks.set");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray text = saved.readAll();
    saved.close();
    ASSERT_TRUE(text.contains("V,0055,"));
    QFile older(dir.path() + "/show/older.set");
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write(text.replace("V,0055,", "V,0024,"));
    older.close();

    for (const char* file : {"looks.set", "older.set"}) {
        set_setup_value(big_text, 0);
        const uint32_t now[] = {0, 2, 300, 150};
        for (size_t i = 0; i < std::size(own); ++i) set_setup_value(own[i], now[i]);
        test_patch_reset(2048);
        show_message("", false);
        press(207);   // IMPORT SETTINGS
        answer(setup, (dir.path() + "/show/" + file).toStdString().c_str());
        EXPECT_EQ(message(), "Settings loaded") << file;
        EXPECT_EQ(setup_value(big_text), 2u) << file;
        for (size_t i = 0; i < std::size(own); ++i) EXPECT_EQ(setup_value(own[i]), now[i]) << file << " " << own[i];
    }
}

TEST_F(SetupFileStepsTest, SettingsLoadFromAFileAndANewShowErasesOnlyWhenConfirmed) {
    const uint32_t big_text = setup_option_id("Big text mode");
    set_setup_value(big_text, 2);
    struct Save {
        const char* name;
        bool shift_and_ctrl;
        const char* file;
        bool written;
    };
    const Save saves[] = {
        {"looks", false, "looks.set", true},
        {"defaults", false, "defaults.set", false},   // the defaults only on purpose
        {"Defaults", true, "Defaults.set", true},
    };
    for (const Save& c : saves) {
        show_message("", false);
        press(206);   // SAVE SETTINGS (with SHIFT it would export)
        key_down[key_shift] = key_down[key_ctrl] = c.shift_and_ctrl ? 1 : 0;   // held while answering
        answer(setup, c.name);
        key_down[key_shift] = key_down[key_ctrl] = 0;
        EXPECT_EQ(QFile::exists(dir.path() + "/show/" + c.file), c.written) << c.name;
        EXPECT_EQ(message(), c.written ? "Settings saved" : "") << c.name;
    }
    const std::string options = (dir.path() + "/show/looks.set").toStdString();
    set_setup_value(big_text, 0);
    test_patch_reset(2048);
    press(207);   // IMPORT SETTINGS: nothing patched, so no question
    EXPECT_EQ(setup_state.step, 10);
    answer(setup, options.c_str());
    EXPECT_EQ(message(), "Settings loaded");
    EXPECT_EQ(setup_value(big_text), 2u);
    set_setup_value(big_text, 0);

    for (const char* reply : {"N", "Y"}) {
        reset_fixture_patch();
        press(209);   // NEW SHOW
        EXPECT_EQ(setup_state.step, 2);
        answer(setup, reply);
        EXPECT_EQ(patch_summary().empty(), reply[0] == 'Y') << reply;
    }
    // The erased show asks for its programming mode; nothing chosen is the normal one.
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Select programming mode (if unsure select Normal)");
    set_setup_value(setup_option_id("Fan mode"), 1);
    answer(setup, "");
    EXPECT_FALSE(select_dialog_open());
    EXPECT_EQ(setup_value(setup_option_id("Fan mode")), 0u);
    EXPECT_EQ(message(), "Programming erased.");
}

// A new show starts from the show folder's defaults.set when one was saved; without it the
// show's options start at 0, whatever the last show had.
TEST_F(SetupFileStepsTest, ANewShowTakesTheSavedDefaults) {
    const uint32_t big_text = setup_option_id("Big text mode");
    for (const bool saved : {false, true}) {
        QFile::remove(dir.path() + "/show/defaults.set");
        set_setup_value(big_text, 2);
        if (saved) {
            press(206);
            key_down[key_shift] = key_down[key_ctrl] = 1;
            answer(setup, "defaults");
            key_down[key_shift] = key_down[key_ctrl] = 0;
            ASSERT_TRUE(QFile::exists(dir.path() + "/show/defaults.set"));
        }
        set_setup_value(big_text, 1);
        reset_fixture_patch();
        static std::vector<std::string> status_names;
        status_names.clear();
        auto kept_status = show_file_hooks.save_status_file;
        show_file_hooks.save_status_file = [](const char* show) { status_names.emplace_back(show); };
        press(209);   // NEW SHOW
        answer(setup, "Y");
        show_file_hooks.save_status_file = kept_status;
        EXPECT_EQ(status_names, std::vector<std::string>{""}) << "the status file no longer names the old show";
        EXPECT_TRUE(patch_summary().empty());
        EXPECT_EQ(setup_value(big_text), saved ? 2u : 0u) << saved;
        answer(setup, "");   // the programming mode
    }
    set_setup_value(big_text, 0);
}

// The heads folder's user curves come back with every show SETUP starts, new or loaded, as at
// start-up: the old show's curves do not stay behind in their place.
TEST_F(SetupFileStepsTest, ANewOrLoadedShowTakesTheHeadsFoldersUserCurves) {
    reset_fixture_patch();
    const std::string saved = save_show("plain");   // a show without curves of its own
    QDir(dir.path()).mkpath("show/heads");
    const QString file = dir.path() + "/show/heads/dimmercurveuser1.csv";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 256; ++i) f.write("1\n");
        f.write("Warm\n");
    }
    for (const char* start : {"new", "load"}) {
        Curve* old = new_curve(1);
        ASSERT_NE(old, nullptr);
        std::snprintf(old->name, sizeof old->name, "Old show");
        free_curve(user_curve_table[1]);
        user_curve_table[1] = old;
        refresh_user_curve_names();
        if (std::strcmp(start, "new") == 0) {
            press(209);   // NEW SHOW
            answer(setup, "Y");
            answer(setup, "");   // the programming mode
        } else {
            press(208);   // LOAD SHOW
            answer(setup, saved.c_str());
            EXPECT_EQ(message(), "Show loaded");
        }
        ASSERT_NE(user_curve_table[1], nullptr) << start;
        EXPECT_STREQ(user_curve_table[1]->name, "Warm") << start;
        EXPECT_EQ(user_curve_table[1]->points[0], 256u) << start;
        EXPECT_STREQ(channel_curve_names[4].name, "Warm") << start;
    }
    QFile::remove(file);   // the curve stays with this test
}

// Cue 1 on the first head's first channel, played by stack 1 "Main" on page 1's first playback.
void add_cue_stack_and_page() {
    Cue* cue = new_cue(1, 1, 0);
    ASSERT_NE(cue, nullptr);
    std::snprintf(cue->name, sizeof cue->name, "Look");
    cue->entries[0] = {1, 200, 0, 0};
    cue_table[1] = cue;
    CueStack* stack = new_cue_stack(1);
    ASSERT_NE(stack, nullptr);
    std::snprintf(stack->name, sizeof stack->name, "Main");
    stack->steps = new_cue_steps(1);
    stack->step_count = 1;
    stack->steps[0].cue_number = 1;
    cue_stack_table[1] = stack;
    page_table[1].stacks[0] = stack;
}

TEST_F(SetupShowFileTest, ImportingTheWholeShowAgainAddsItsCueStackAndPageUnderFreeNumbers) {
    reset_fixture_patch();
    add_cue_stack_and_page();
    const std::string source = (dir.path() + "/show/source.shw").toStdString();
    ASSERT_EQ(save_show_file(source.c_str(), 0), 1);

    show_view(setup_view_settings);
    key_down[key_shift] = 1;
    press_button(setup, 207);   // IMPORT SHOW
    key_down[key_shift] = 0;
    EXPECT_EQ(setup_state.step, 22);
    answer(setup, "0");         // Entire Show
    EXPECT_EQ(setup_state.step, 23);
    answer(setup, source.c_str());
    EXPECT_EQ(message(), "Show imported");
    EXPECT_EQ(setup_state.step, 0);
    // The heads came again after the fixture's six; the cue follows its head.
    ASSERT_NE(cue_table[2], nullptr);
    EXPECT_EQ(cue_table[2]->entries[0].channel, 45u);
    ASSERT_NE(cue_stack_table[2], nullptr);
    EXPECT_EQ(cue_stack_table[2]->steps[0].cue_number, 2);
    ASSERT_NE(page_table[2].stacks[0], nullptr);
    EXPECT_EQ(page_table[2].stacks[0]->number, 2);

    // A file that is not there imports nothing and says so.
    key_down[key_shift] = 1;
    press_button(setup, 207);
    key_down[key_shift] = 0;
    answer(setup, "0");
    answer(setup, (dir.path() + "/show/missing.shw").toStdString().c_str());
    EXPECT_EQ(message(), "Can't open show file");
}

TEST_F(SetupShowFileTest, AdvancedImportOfSelectedHeadsTakesOnlyTheHeadTypesTicked) {
    reset_fixture_patch();
    const std::string source = (dir.path() + "/show/source.shw").toStdString();
    ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
    test_patch_reset(2048);
    show_view(setup_view_settings);
    key_down[key_shift] = 1;
    press_button(setup, 207);   // IMPORT SHOW
    key_down[key_shift] = 0;
    answer(setup, "3");         // Advanced
    answer(setup, source.c_str());
    ASSERT_EQ(select_dialog_state.bitmap, &import_options);
    import_options = import_patch | import_selected_heads;   // the rows ticked
    answer(setup, "");          // DONE
    EXPECT_EQ(setup_state.step, 58);
    ASSERT_EQ(select_dialog_state.count, 2);
    int second = -1;
    for (int i = 0; i < select_dialog_state.count; ++i)
        if (std::string(select_dialog_state.choices[i].text).find("File test 2") != std::string::npos) second = i;
    ASSERT_GE(second, 0);
    select_dialog_state.bitmap[0] |= 1u << second;
    answer(setup, "");          // DONE
    EXPECT_EQ(message(), "Show data imported for chosen heads");
    EXPECT_EQ(patch_summary(), "33:6:File test 2 39:6:File test 2 ");
    import_options = 0;
}

TEST_F(SetupShowFileTest, ExportingWritesTheSelectedHeadsAsAShowAndNothingWithoutASelection) {
    reset_fixture_patch();
    rebuild_patch_indexes();
    show_view(setup_view_settings);
    const QString part = dir.path() + "/show/part.shw";
    key_down[key_shift] = 1;
    press_button(setup, 206);   // EXPORT SHOW
    key_down[key_shift] = 0;
    answer(setup, "part");
    EXPECT_EQ(message(), "No selected heads or items");
    EXPECT_FALSE(QFile::exists(part));

    slot_of(33)->selection_flags |= SEL_SELECTED;
    key_down[key_shift] = 1;
    press_button(setup, 206);
    key_down[key_shift] = 0;
    answer(setup, "part");
    const std::string path = (dir.path() + "/show/part.shw").toStdString();
    EXPECT_EQ(message(), "Show exported " + path);
    clear_show_file_tables();
    test_patch_reset(2048);
    ASSERT_EQ(load_show_file(path.c_str(), 0), 1);
    EXPECT_EQ(patch_summary(), "33:6:File test 2 ");
}

}  // namespace

namespace {

bool is_red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool is_blue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; }

// Whether any pixel of the rectangle is red.
bool red_in(const QImage& image, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (is_red(image.pixel(x, y))) return true;
    return false;
}

TEST_F(SetupWindowTest, AGrabShowsTheTitleTheTwelveTabsAndTheRedHeadingMarks) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/demo.shw");
    post_window_message(setup, message_command, command_column_header, 11);   // "All": the headings too
    deliver();
    Boxs* box = window_box(setup);
    ASSERT_TRUE(box);
    box->resize(664, 418);
    EXPECT_EQ(title(setup), "SETUP (show/demo.shw) Not saved yet");
    const QImage image = box->grab().toImage();
    const ConsoleWindow& w = window();

    // The title band across the top, and of the twelve tabs the chosen one lit.
    EXPECT_TRUE(is_blue(image.pixel(image.width() / 2, w.band_height / 2))) << std::hex << image.pixel(image.width() / 2, 5);
    ASSERT_EQ(w.tab_count, 12);
    const int tab_width = (image.width() - 16) / 12;
    const int tab_y = w.band_height + 10;
    EXPECT_TRUE(is_blue(image.pixel(8 + 11 * tab_width + tab_width / 2, tab_y)));
    for (int t = 0; t < 11; ++t) EXPECT_FALSE(is_blue(image.pixel(8 + t * tab_width + tab_width / 2, tab_y))) << t;

    // Row 0 is the heading "Mode settings", row 1 the option "Country": only the heading carries
    // the red mark in the corner of its name cell.
    auto corner = [&](int row) {
        const int top = w.band_height + w.title_height + row * w.row_height;
        const int right = 2 + w.column_widths[0];
        return QRect(right - 10, top + w.row_height - 10, 10, 10);
    };
    EXPECT_TRUE(red_in(image, corner(0)));
    EXPECT_FALSE(red_in(image, corner(1)));
    const int programming_heading = setup_settings_tab_rows(1).first - 1;
    EXPECT_EQ(cell(setup, uint32_t(programming_heading), 0), "Programming settings");
}

}  // namespace

namespace {

// A node in the Art-Net node list, as its poll reply names it; its first port outputs the
// universe number output_universe (below 16) when that is not negative.
void add_artnet_node(int slot, uint32_t address, const char* short_name, int output_universe = -1) {
    uint8_t r[artnet_poll_reply_size];
    build_artnet_poll_reply(r, address, ArtnetPortSwitches{});
    std::memset(r + poll_reply::short_name, 0, 18);
    std::strncpy(reinterpret_cast<char*>(r + poll_reply::short_name), short_name, 17);
    if (output_universe >= 0) {
        r[poll_reply::net_switch] = 0;
        r[poll_reply::sub_switch] = 0;
        r[poll_reply::port_types] = 0x80;
        r[poll_reply::sw_out] = uint8_t(output_universe);
    }
    std::memcpy(artnet_node_list[slot].reply, r, sizeof r);
}

class SetupDmxTest : public SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        settings_record_state.universes = UniverseTable{};
        for (UniverseUnicastTargets& t : universe_unicast_table) t = {};
        for (UniverseInputMonitor& m : universe_input_monitor) m = UniverseInputMonitor{};
        publish_universe_input_monitor();
        reset_artnet_state();
        console_settings.universe_count = 4;
        show_view(setup_view_dmx);
    }
    void TearDown() override {
        for (UniverseInputMonitor& m : universe_input_monitor) m = UniverseInputMonitor{};
        publish_universe_input_monitor();
        reset_artnet_state();
        SetupWindowTest::TearDown();
    }
};

// TAKE CONTROL and RELEASE CONTROL show while hot takeover is in use: by the console's takeover
// mode, or by a universe the operator marked Hot T/O in this view.
TEST_F(SetupDmxTest, TheControlButtonsShowOnceAUniverseIsMarkedForHotTakeover) {
    struct Case {
        uint32_t mode;
        const char* hot_takeover;   // typed on universe 1's Hot T/O cell, or nothing
        bool shown;
    };
    const Case cases[] = {
        {0, nullptr, false}, {0, "Y", true}, {0, "N", false}, {4, nullptr, true}, {2, "Y", true},
    };
    ASSERT_EQ(setup_state.current_view, setup_view_dmx);
    for (const Case& c : cases) {
        set_setup_value(opt_hot_takeover_mode, c.mode);
        if (c.hot_takeover) {
            set_cell(0, 10, c.hot_takeover);
            EXPECT_EQ(cell(setup, 0, 10), c.hot_takeover[0] == 'Y' ? "Yes" : "No");
        } else {
            press_button(setup, 202);   // VIEW DMX I/O again
        }
        const SoftButton* take = SoftButtonBank::at(207);
        const SoftButton* release = SoftButtonBank::at(208);
        ASSERT_TRUE(take && release);
        EXPECT_EQ(take->faces[face_normal].style, c.shown ? 0x202 : 0x200) << c.mode << " " << (c.hot_takeover ? c.hot_takeover : "-");
        EXPECT_EQ(release->faces[face_normal].style, c.shown ? 0x102 : 0x100) << c.mode;
        EXPECT_EQ(button_label(207), "TAKE CONTROL");
    }
}

TEST_F(SetupDmxTest, TheInputColumnsShowWhatTheReceiversCountedAndAConflictMarksTheStatus) {
    set_cell(0, 2, "Y");
    const uint32_t now = current_engine_tick() + 1000;
    set_engine_tick_source([] { return current_fake_tick; }, nullptr);
    current_fake_tick = now;
    UniverseInputMonitor& in = universe_input_monitor[0];
    in.last_receive_tick = now - 100;
    in.previous_receive_tick = now - 133;
    in.last_change_tick = now - 200;
    in.monitored_value = 77;
    in.longest_change_gap = 50;
    in.last_source = 0x0300007f;   // 127.0.0.3
    in.source_changes = 3;
    publish_universe_input_monitor();   // as the engine's next network pass does
    const char* shown[] = {"3.00s", "6.00s", "77", "1.50s", "0.99s", "127.0.0.3", "3"};
    for (uint32_t column = 14; column <= 20; ++column) EXPECT_EQ(cell(setup, 0, column), shown[column - 14]) << column;
    in.last_receive_tick = 1;   // never received
    EXPECT_NE(cell(setup, 0, 14), "0.00s");   // the view shows the last published figures
    publish_universe_input_monitor();
    EXPECT_EQ(cell(setup, 0, 14), "0.00s");

    struct Case {
        uint32_t seen_ago;   // ticks since another source sent this universe; 0 never
        bool enabled;
        const char* status;
    };
    const Case cases[] = {
        {0, true, "Enabled"}, {10, true, "En Cflct"}, {10, false, "Dis Cflct"}, {166, true, "En Cflct"},
        {167, true, "Enabled"},
    };
    for (const Case& c : cases) {
        in.other_source_tick = c.seen_ago ? now - c.seen_ago : 0;
        publish_universe_input_monitor();
        set_cell(0, 2, c.enabled ? "Y" : "N");
        EXPECT_EQ(cell(setup, 0, 2), c.status) << c.seen_ago;
    }
    set_engine_tick_source(nullptr, nullptr);
}

TEST_F(SetupDmxTest, ANetSessionMarksOnlyNetworkUniversesThatHoldPatchedChannels) {
    reset_fixture_patch();   // heads on channels 1-44 of the first universe
    const uint32_t session = setup_option_id("Net session mode");
    set_cell(0, 3, "1");
    set_cell(1, 3, "1");
    set_cell(2, 3, "5");
    struct Case {
        uint32_t mode;
        const char* shown[3];
    };
    const Case cases[] = {
        {0, {"Disabled", "Disabled", "Disabled"}},
        {1, {"NS Dis", "Disabled", "Disabled"}},
        {2, {"NS Dis", "Disabled", "Disabled"}},
    };
    for (const Case& c : cases) {
        set_setup_value(session, c.mode);
        for (uint32_t u = 0; u < 3; ++u) EXPECT_EQ(cell(setup, u, 2), c.shown[u]) << c.mode << " " << u;
    }
    set_setup_value(session, 0);
    test_patch_reset(2048);
}

TEST_F(SetupDmxTest, TestPatternsAreNamedAndSharedPortsAndInputsAreMarked) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"40", "Fulls"}, Case{"48", "Chan num"}, Case{"127", "Input"}, Case{"3", "None"}}) {
        set_cell(0, 7, c.typed);
        EXPECT_EQ(cell(setup, 0, 7), c.shown) << c.typed;
    }
    // Two universes on one port of the console, and two on one sACN input.
    set_cell(1, 3, "5");
    set_cell(2, 3, "5");
    set_cell(1, 4, "2");
    set_cell(2, 4, "2");
    EXPECT_EQ(cell(setup, 1, 4), "Port 2 !");
    set_cell(2, 4, "3");
    EXPECT_EQ(cell(setup, 1, 4), "Port 2");
    EXPECT_EQ(cell(setup, 2, 4), "Port 3");
    set_cell(0, 5, "3");
    set_cell(3, 5, "3");
    set_cell(0, 6, "9");
    set_cell(3, 6, "9");
    EXPECT_EQ(cell(setup, 0, 6), "sACN 9 !");
    EXPECT_EQ(cell(setup, 3, 6), "sACN 9 !");
    set_cell(3, 6, "10");
    EXPECT_EQ(cell(setup, 0, 6), "sACN 9");
}

TEST_F(SetupDmxTest, AnEmptyUnicastSetTakesTheAddressOfTheNodesThatOutputTheUniverse) {
    set_cell(0, 3, "1");
    set_cell(0, 4, "3");
    add_artnet_node(0, 0x0500007f, "node a", 3);   // 127.0.0.5
    add_artnet_node(1, 0x0600007f, "node b", 4);
    struct Case {
        int extra_node_universe;   // a third node, -1 none
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {-1, "127.0.0.5", "127.0.0.5"},   // one node: both targets take it
        {3, "Broadcast", "127.0.0.7"},    // two: the first guess is left, the second takes the second node
    };
    for (const Case& c : cases) {
        universe_unicast_table[0] = {};
        if (c.extra_node_universe >= 0) add_artnet_node(2, 0x0700007f, "node c", c.extra_node_universe);
        set_nothing_typed(0, 11);
        set_nothing_typed(0, 12);
        EXPECT_EQ(cell(setup, 0, 11), c.first) << c.extra_node_universe;
        EXPECT_EQ(cell(setup, 0, 12), c.second) << c.extra_node_universe;
    }
    // A set target goes back to broadcast.
    set_nothing_typed(0, 12);
    EXPECT_EQ(cell(setup, 0, 12), "Broadcast");
}

TEST_F(SetupDmxTest, PolvaneOutputSwitchesTheInterfaceOnAndHotTakeoverStampsTheInput) {
    const uint32_t polvane = setup_option_id("Polvane mode");
    set_setup_value(polvane, 0);
    set_cell(0, 3, "8");
    EXPECT_EQ(cell(setup, 0, 3), "Polvane");
    EXPECT_EQ(setup_value(polvane), 1u);
    EXPECT_EQ(message(), "Enabled Polvane as Output");
    set_setup_value(polvane, 0);

    // Disabling a hot-takeover universe makes the engine forget when another source was last seen on it.
    const auto stamp = engine::engine_hooks().set_input_timestamp;
    engine::engine_hooks().set_input_timestamp = &mark_universe_takeover;   // as the wiring does
    set_cell(1, 10, "Y");
    set_cell(1, 2, "Y");
    engine::drain_engine_commands();
    universe_input_monitor[1].other_source_tick = 500;
    set_cell(1, 2, "N");
    engine::drain_engine_commands();
    EXPECT_EQ(universe_input_monitor[1].other_source_tick, 0u);
    engine::engine_hooks().set_input_timestamp = stamp;
}

// A universe name keeps at most 15 bytes and never splits a character.
TEST_F(SetupDmxTest, AUniverseNameIsCutToFifteenBytesOnACharacterBoundary) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"Stage left", "Stage left"}, Case{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
                          Case{"ABCDEFGHIJKLMN\xc3\xbc", "ABCDEFGHIJKLMN"}, Case{"B\xc3\xbchne", "B\xc3\xbchne"}}) {
        set_cell(1, 1, c.typed);
        EXPECT_STREQ(settings_record_state.universe_names[1], c.kept) << c.typed;
        EXPECT_EQ(cell(setup, 1, 1), c.kept);
    }
}

TEST_F(SetupDmxTest, OutputTypesAndNumbersAreTypedAsTheOperatorReadsThem) {
    struct Case {
        const char* type;
        const char* number;
        const char* shown;
    };
    const Case cases[] = {
        {"1", "1-2-3", "Art 291 (1-2-3)"}, {"1", "2-5", "Art 37 (2-5)"}, {"1", "7", "Art 7"},
        {"3", "1", "sACN 1"},              {"2", "40", "Path 40"},       {"1", "40000", "Art 0"},
    };
    for (const Case& c : cases) {
        set_cell(0, 3, "0");
        set_cell(0, 4, "0");
        set_cell(0, 3, c.type);
        set_cell(0, 4, c.number);
        EXPECT_EQ(cell(setup, 0, 4), c.shown) << c.type << " " << c.number;
    }
    // A number out of the new type's range is clamped when the type changes.
    set_cell(0, 3, "3");
    set_cell(0, 4, "40000");
    set_cell(0, 3, "2");
    EXPECT_EQ(cell(setup, 0, 4), "Path 127");
}

// Every typed form leaves the number after it on the line, a net-sub-uni as much as a plain one.
TEST_F(SetupDmxTest, AnOutputOrInputNumberLeavesTheNumberThatFollowsOnTheLine) {
    struct Case {
        const char* type;
        uint32_t column;
        const char* number;
        const char* next;
    };
    for (const Case& c : {Case{"1", 4, "1-2-3", "292"}, Case{"1", 4, "2-5", "38"}, Case{"1", 4, "7", "8"},
                          Case{"3", 4, "5", "6"}, Case{"1", 6, "0-1-4", "21"}}) {
        set_cell(0, c.column == 4 ? 3 : 5, c.type);
        set_cell(0, c.column, c.number);
        EXPECT_STREQ(command_line_text, c.next) << c.number;
    }
}

// The status takes what is typed at once, sending or not; a row past the universes in use takes nothing.
TEST_F(SetupDmxTest, TheStatusColumnTakesTheTypedStateAtOnce) {
    set_cell(0, 3, "1");
    set_cell(0, 2, "Y");
    ASSERT_NE(settings_record_state.universes.flags[0] & universe_output_enabled, 0u);
    set_cell(0, 2, "7>10");
    EXPECT_EQ(settings_record_state.universes.flags[0] & universe_output_enabled, 0u);
    EXPECT_EQ(cell(setup, 0, 2), "Disabled");
    EXPECT_EQ(console_window(setup)->state & window_confirm_pending, 0u);
    set_cell(0, 2, "e");
    EXPECT_EQ(cell(setup, 0, 2), "Enabled");
    set_cell(5, 2, "1");   // universe 6 of 4
    EXPECT_EQ(settings_record_state.universes.flags[5] & universe_output_enabled, 0u);
    EXPECT_EQ(message(), "");
}

TEST_F(SetupDmxTest, SetOnTheNextUniverseContinuesTheCountAndClashesAreMarked) {
    set_cell(0, 3, "1");
    set_cell(1, 3, "1");
    set_cell(0, 4, "1");
    EXPECT_STREQ(command_line_text, "2");
    window_scroll_to(setup, 1 * window().columns + 4);
    command_mode = mode_set;
    press_enter(setup);
    EXPECT_EQ(cell(setup, 1, 4), "Art 2");
    set_cell(1, 4, "1");
    EXPECT_EQ(cell(setup, 0, 4), "Art 1 !");
    EXPECT_EQ(cell(setup, 1, 4), "Art 1 !");
    // Only the first slot takes the interface types.
    set_cell(1, 3, "8");
    EXPECT_EQ(cell(setup, 1, 3), "None");
    EXPECT_EQ(cell(setup, 4, 2), "Disabled");   // beyond the universe count
}

TEST_F(SetupDmxTest, AnArtNetUniverseEnabledHereReachesTheEnginesTable) {
    set_cell(0, 3, "1");
    set_cell(0, 4, "1-0-5");
    set_cell(0, 2, "Y");
    EXPECT_EQ(cell(setup, 0, 2), "Enabled");
    EXPECT_EQ(cell(setup, 0, 3), "Art-Net ");
    engine::drain_engine_commands();
    EXPECT_EQ(engine::es.universe_flags[0] & (universe_output_enabled | universe_artnet_output),
              universe_output_enabled | universe_artnet_output);
    const uint16_t number = uint16_t(((engine::es.universe_zone[0] >> 8) & 0xff) << 8 |
                                     ((engine::es.universe_mapping[0] >> 24) & 0xf) << 4 | (engine::es.universe_flags[0] & 0xf));
    EXPECT_EQ(number, 0x105);
    // The console's copy, the engine's and the protocols' read the one address the cell shows.
    EXPECT_EQ(table_output_address(settings_record_state.universes, 0), 0x105);
    artnet_engine_sender().reset_universe_state();
    EXPECT_EQ(universe_output_address(0), 0x105);
}

TEST_F(SetupDmxTest, InputCopyAndVisualiserColumnsTakeTypedValuesAndStepWhenNothingIsTyped) {
    set_cell(0, 5, "3");
    set_cell(0, 6, "1");
    EXPECT_EQ(cell(setup, 0, 5), "sACN");
    EXPECT_EQ(cell(setup, 0, 6), "sACN 1");
    set_cell(0, 5, "a");
    set_cell(0, 6, "1-2-3");
    EXPECT_EQ(cell(setup, 0, 6), "Art 291 (1-2-3)");
    set_cell(1, 8, "1");
    EXPECT_EQ(cell(setup, 1, 8), "Uni 1");
    set_cell(1, 8, "9");   // beyond the universe count: copying stops
    EXPECT_EQ(cell(setup, 1, 8), "No");
    set_cell(1, 9, "4");
    EXPECT_EQ(cell(setup, 1, 9), "Wysiwyg (same PC)");
    set_cell(1, 9, "x");
    EXPECT_EQ(cell(setup, 1, 9), "Quillon");
}

// A row past the universe count shows its defaults; in the on-screen panel layouts it takes the
// configured rows' colour code.
int panel_mode_for_test = 0;
int report_panel_mode(const HookArgs&) { return panel_mode_for_test; }
TEST_F(SetupDmxTest, AnUnusedUniverseRowTakesTheConfiguredColourInTheOnScreenPanelLayouts) {
    set_subsystem_hook(SubsystemHook::panel_mode, &report_panel_mode);
    const struct {
        int panel_mode;
        int colour;
    } cases[] = {{0, 0}, {16, 2}, {18, 2}, {8, 0}};
    for (const auto& c : cases) {
        panel_mode_for_test = c.panel_mode;
        redraw_window_for_test();
        const WindowCell* unused = cell_record(setup, 6, 3);
        ASSERT_TRUE(unused);
        EXPECT_EQ(unused->colour, c.colour) << c.panel_mode;
        EXPECT_EQ(cell(setup, 6, 3), "None");
        const WindowCell* used = cell_record(setup, 0, 3);
        ASSERT_TRUE(used);
        EXPECT_EQ(used->colour, 2) << c.panel_mode;
    }
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
}

// The visualiser column tells the Capture link that the marks changed: the open link closes and
// the next pass connects again, to the Capture the universe now names (here on this computer),
// or not at all once no universe is marked for Capture.
TEST_F(SetupDmxTest, ChangingAUniversesVisualiserLinkReopensTheCaptureLinkOnItsNextPass) {
    struct Case {
        const char* typed;   // on universe 1's Visualiser cell, after "Capture (rem)"
        bool connects_again;
    };
    const Case cases[] = {{"2", true}, {"0", false}, {"3", false}};
    const uint32_t loopback = make_ipv4(127, 0, 0, 1);
    int listener = create_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(listener, 0);
    struct Cleanup {
        int& listener;
        ~Cleanup() {
            reset_capture_link();
            citp_reset();
            reset_peer_trust();
            close_socket(listener);
        }
    } cleanup{listener};
    ASSERT_TRUE(bind_socket(listener, loopback, 0));
    ASSERT_TRUE(listen_socket(listener, 4));
    ASSERT_TRUE(set_socket_nonblocking(listener));
    sockaddr_in bound{};
    socklen_t bound_size = sizeof bound;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &bound_size), 0);
    // A trusted Capture elsewhere, announced on CITP discovery at the listener's port.
    std::vector<uint8_t> ploc(256);
    msex::Writer w(ploc.data(), ploc.size());
    msex::begin_msex(w, 0, 0);
    w.put32(msex::four_cc("PLoc"));
    w.put16(ntohs(bound.sin_port));
    w.put_bytes("Visualizer", 11);
    w.put_bytes("Capture", 8);
    w.put_bytes("Running", 8);
    msex::finish_message(w, ploc.data());
    ploc.resize(w.size());
    // The next connection the console opens to the listener within a few passes, or 0.
    const auto next_connection = [&] {
        for (int pass = 0; pass < 50; ++pass) {
            capture_link_tick();
            uint32_t from = 0;
            const int s = accept_connection(listener, &from);
            if (s > 0) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    };
    // True once the console has closed the connection (what it sent is read and dropped).
    const auto closed_by_console = [](int s) {
        uint8_t bytes[4096];
        for (int pass = 0; pass < 50; ++pass) {
            const int n = receive_stream(s, bytes, sizeof bytes);
            if (n == 0) return true;
            if (n < 0 && n != receive_would_block) return true;
            if (n == receive_would_block) {
                capture_link_tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    };
    for (const Case& c : cases) {
        reset_capture_link();
        citp_reset();
        citp_receive_ploc();   // the reset's emptying of the table happens at the next read
        citp_handle_datagram(ploc.data(), int(ploc.size()), loopback);
        ASSERT_TRUE(allow_peer(loopback));
        set_cell(0, 9, "1");
        ASSERT_EQ(cell(setup, 0, 9), "Capture (rem)");
        int first = next_connection();
        ASSERT_GT(first, 0) << c.typed;
        ASSERT_TRUE(set_socket_nonblocking(first));
        ASSERT_TRUE(capture_connected());

        set_cell(0, 9, c.typed);
        EXPECT_TRUE(closed_by_console(first)) << c.typed;
        int again = next_connection();
        EXPECT_EQ(again > 0, c.connects_again) << c.typed;
        EXPECT_EQ(capture_connected(), c.connects_again) << c.typed;
        close_socket(first);
        if (again > 0) close_socket(again);
    }
}

TEST_F(SetupDmxTest, AUnicastAddressIsTypedAndSetBackToBroadcastByAnEmptySet) {
    set_cell(0, 3, "1");
    set_cell(0, 11, "127.10.0.2");
    EXPECT_EQ(cell(setup, 0, 11), "127.10.0.2");
    EXPECT_EQ(cell(setup, 0, 3), "Art Unicast");
    EXPECT_EQ(universe_unicast_table[0].first, 0x02000a7fu);
    set_cell(0, 11, "");
    EXPECT_EQ(cell(setup, 0, 11), "Broadcast");
}

TEST_F(SetupDmxTest, ZonesOfUniversesAreEnabledDisabledAndPutOnHotTakeoverTogether) {
    // Universes 1 and 3 in zone 2, universe 2 in zone 5, universe 4 in zone 1.
    for (const auto& [u, zone] : {std::pair{0, "2"}, {1, "5"}, {2, "2"}, {3, "1"}}) set_cell(uint32_t(u), 13, zone);
    struct Case {
        const char* typed;          // before ZONE; empty: the zones are chosen from the list
        uint32_t chosen;            // the zones ticked in the list
        const char* action;         // the answer to "Choose action on Zones"
        const char* status[4];
        const char* said;
    };
    const Case cases[] = {
        {"", 1u << 1, "0", {"Enabled", "Disabled", "Enabled", "Disabled"}, "Enabled universes in selected Zones"},
        {"5", 0, "2", {"Enabled", "HT Dis", "Enabled", "Disabled"}, "Universes in selected Zones set hot takeover"},
        {"", (1u << 1) | (1u << 4), "1", {"Disabled", "HT Dis", "Disabled", "Disabled"}, "Disabled universes in selected Zones"},
        {"", (1u << 4), "3", {"Disabled", "Disabled", "Disabled", "Disabled"}, "Universes in selected Zones cleared hot takeover"},
    };
    for (const Case& c : cases) {
        set_command_line_text(c.typed);
        press_button(setup, 206);   // ZONE
        if (!c.typed[0]) {
            ASSERT_EQ(setup_state.step, 42) << c.action;
            EXPECT_EQ(select_dialog_state.count, 5) << "the highest zone of universes 1-16 is 5";
            setup_state.zone_mask = c.chosen;
            answer(setup, "");   // DONE
        }
        EXPECT_EQ(setup_state.step, 43) << c.typed;
        EXPECT_STREQ(select_dialog_state.prompt, "Choose action on Zones");
        answer(setup, c.action);
        EXPECT_EQ(message(), c.said);
        for (uint32_t u = 0; u < 4; ++u) EXPECT_EQ(cell(setup, u, 2), c.status[u]) << c.typed << c.action << u;
    }
    // Zone 2 is now disabled and off hot takeover; zone 8 holds no universe, so nothing matches it.
    const struct {
        uint32_t mask;
        int action, matches;
    } states[] = {{1u << 1, 1, 1}, {1u << 1, 0, 0}, {1u << 1, 3, 1}, {1u << 1, 2, 0},
                  {(1u << 1) | (1u << 4), 1, 1}, {1u << 7, 1, 0}, {1u << 7, 3, 0}};
    for (const auto& z : states) EXPECT_EQ(zone_universes_state(z.action, z.mask), z.matches) << z.mask << " " << z.action;
    // No zone ticked, and a zone out of range.
    press_button(setup, 206);
    answer(setup, "");
    EXPECT_EQ(message(), "No zone chosen");
    set_command_line_text("17");
    press_button(setup, 206);
    EXPECT_EQ(message(), "Invalid Zone");
    EXPECT_EQ(setup_state.step, 0);
}

TEST_F(SetupDmxTest, LockedModificationsRefuseTheUniverseTable) {
    console_settings.modifications_disabled = 1;
    set_cell(0, 3, "1");
    EXPECT_EQ(message(), "Modifications not allowed");
    EXPECT_EQ(cell(setup, 0, 3), "None");
}

}  // namespace

namespace {

// Rows of the Wings view: wing w has its lower section on row 2w-1 and its upper one on row 2w.
constexpr uint32_t lower_row(int wing) { return uint32_t(2 * wing - 1); }

class SetupWingsTest : public SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        for (int w = 0; w < panel_wing_count; ++w) {
            wing_setup_word[w] = 0;
            settings_record_state.wings[w] = SettingsWingEntry{};
            panel_hardware.wing_ids[w] = 0;
        }
        engine::reset_control_surface();
        console_settings.universe_count = 4;
        reset_page_changes();
        for (uint16_t& page : current_pages) page = 1;
        show_view(setup_view_wings);
    }
    void TearDown() override {
        reset_page_changes();
        for (uint16_t& page : current_pages) page = 1;
        SetupWindowTest::TearDown();
    }
};

TEST_F(SetupWingsTest, AWingWithATopPartTakesTheNextWingAndGivesItBack) {
    struct Case {
        int wing;
        const char* typed;
        const char* shown;        // the wing's type
        const char* next_shown;   // the next wing's type ("" for wing 8)
    };
    const Case cases[] = {
        {3, "4", "Wexley Wing", "Wexley Top"},   {3, "2", "Fendral/Caddon", "Fendral/Caddon"},
        {3, "7", "Halvard Wing", "Halvard Top"}, {3, "1", "DMX Input", "Fendral/Caddon"},
        {3, "", "Fendral/Caddon", "Fendral/Caddon"},   // nothing typed steps on from DMX In
        {3, "12", "No Wing", "Fendral/Caddon"},        // out of range: no wing
        {8, "4", "No Wing", ""},                       // the last wing has no next wing for a top part
        {8, "7", "No Wing", ""},
    };
    for (const Case& c : cases) {
        set_or_step(lower_row(c.wing), 1, c.typed);
        EXPECT_EQ(cell(setup, lower_row(c.wing), 1), c.shown) << c.wing << " " << c.typed;
        if (c.wing < 8) {
            EXPECT_EQ(cell(setup, lower_row(c.wing + 1), 1), c.next_shown) << c.wing << " " << c.typed;
        }
    }
}

TEST_F(SetupWingsTest, ASectionTieStepsWrapsToNoTieAndFallsBackToMain) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"16", "Wing 8 upper (16)"}, {"", "No tie"}, {"", "Wing 3 upper (6)"},
        {"17", "No tie"},            {"18", "Main (0)"}, {"-1", "Main (0)"}, {"2", "Wing 1 upper (2)"},
    };
    for (const Case& c : cases) {
        set_or_step(5, 4, c.typed);
        EXPECT_EQ(cell(setup, 5, 4), c.shown) << c.typed;
    }
    // The upper section of wing 1 keeps its own tie.
    EXPECT_EQ(cell(setup, 2, 4), "Main (0)");
}

// A section's tie decides whose page changes it follows: "No tie" keeps its own page, a tie to
// another section takes that section's pages; the ties come back with the show's settings.
TEST_F(SetupWingsTest, ASectionFollowsThePageChangesOfTheSectionItIsTiedTo) {
    set_or_step(3, 4, "17");   // wing 2 lower: no tie
    set_or_step(5, 4, "3");    // wing 3 lower follows wing 2 lower
    ASSERT_EQ(cell(setup, 3, 4), "No tie");
    set_cell(0, 5, "4");       // the main playbacks' page
    struct Case {
        uint32_t row;
        const char* page;
    };
    auto expect_pages = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(cell(setup, c.row, 5), c.page) << "row " << c.row;
    };
    expect_pages({{1, "P4 "}, {2, "P4 "}, {3, "P1 "}, {5, "P1 "}});
    set_cell(3, 5, "7");
    expect_pages({{1, "P4 "}, {3, "P7 "}, {5, "P7 "}, {6, "P4 "}});

    // Saved with the settings and read back.
    reset_page_changes();
    apply_wing_entries();
    EXPECT_EQ(cell(setup, 3, 4), "No tie");
    set_cell(3, 5, "9");
    expect_pages({{3, "P9 "}, {5, "P9 "}, {1, "P4 "}});
}

TEST_F(SetupWingsTest, ADmxInputWingKeepsValuesOutOfRangeAndReachesTheControlSurface) {
    set_cell(lower_row(2), 1, "1");
    struct Case {
        uint32_t column;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {9, "24", "24"},     {9, "25", "24"},   {8, "2023", "2023"}, {8, "2024", "2023"},
        {7, "8", "8"},       {7, "9", "8"},     {7, "", "Any"},      {10, "7", "7"},
        {11, "37", "37"},    {12, "", "Yes"},   {12, "0", "No"},
    };
    for (const Case& c : cases) {
        set_or_step(lower_row(2), c.column, c.typed);
        EXPECT_EQ(cell(setup, lower_row(2), c.column), c.shown) << c.column << " " << c.typed;
    }
    EXPECT_EQ(cell(setup, lower_row(2), 2), "DMX in");
    EXPECT_EQ(engine::control_surface().wing_fader_count[1], 24u);
    EXPECT_TRUE(wing_setup_word[1] & 0x04);
    // The upper section carries only its playbacks, tie and page.
    for (uint32_t column : {0u, 1u, 2u, 6u, 9u, 12u, 13u}) EXPECT_EQ(cell(setup, lower_row(2) + 1, column), "") << column;

    // REM on the wing's name clears it, on the engine too.
    apply_mode(setup, mode_remove, lower_row(2) * window().columns);
    EXPECT_EQ(cell(setup, lower_row(2), 1), "No Wing");
    EXPECT_EQ(cell(setup, lower_row(2), 8), "");
    EXPECT_EQ(engine::control_surface().wing_fader_count[1], 0u);
}

// The engine's input watch last queued for a wing: count, start, sensitivity, options word.
#pragma push_macro("slots")
#undef slots
std::vector<uint32_t> last_queued_input_watch(uint32_t wing) {
    std::vector<uint32_t> last;
    const engine::EngineRing& ring = engine::engine_command_queue;
    for (uint16_t i = ring.read_index; i != ring.write_index; i = uint16_t((i + 1) % engine::ring_slots)) {
        const engine::EngineCommand& c = ring.slots[i];
        if (c.type == engine::cmd_input_watch && (c.args[0] & 0xffff) == wing)
            last = {c.args[1], c.args[2], c.args[3] & 0xffff, c.args[3] >> 16};
    }
    return last;
}
#pragma pop_macro("slots")

// Every SET on a DMX input wing configures its input on the engine anew with the channel count,
// the start channel, the sensitivity and the options word; REM clears it there.
TEST_F(SetupWingsTest, TheEngineTakesADmxInputWingsCountStartSensitivityAndOptions) {
    set_cell(lower_row(2), 1, "1");
    struct Case {
        uint32_t column;
        const char* typed;
        std::vector<uint32_t> watch;
    };
    const Case cases[] = {
        {9, "12", {12, 1, 0, 0}},   // a start left at 0 watches from the first channel
        {8, "100", {12, 100, 0, 0}},
        {10, "3", {12, 100, 3, 0}},
        {11, "37", {12, 100, 3, 37}},
        {7, "2", {12, 100, 3, 37}},   // any other SET on the wing posts it again
    };
    for (const Case& c : cases) {
        engine::clear_engine_rings();
        set_cell(lower_row(2), c.column, c.typed);
        EXPECT_EQ(last_queued_input_watch(1), c.watch) << c.column << " " << c.typed;
    }
    engine::clear_engine_rings();
    apply_mode(setup, mode_remove, lower_row(2) * window().columns);
    EXPECT_EQ(last_queued_input_watch(1), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(SetupWingsTest, RemotePanelsShowWhichOfTheirSixPanelsAreOnline) {
    set_cell(lower_row(2), 1, "3");
    EXPECT_EQ(cell(setup, lower_row(2), 1), "Remote Panels");
    EXPECT_EQ(cell(setup, lower_row(2), 9), "6");
    scene_setter_slot(6 + 0).online = 1;
    scene_setter_slot(6 + 4).online = 1;
    scene_setter_slot(12).online = 1;   // the next wing's first panel
    EXPECT_EQ(cell(setup, lower_row(2), 2), "D - - - D -");
    for (size_t i = 0; i < scene_setter_slot_count; ++i) scene_setter_slot(i).online = 0;
    set_cell(lower_row(2), 8, "249");   // remote panel IDs stop at 248
    set_cell(lower_row(2), 8, "248");
    set_cell(lower_row(2), 8, "249");
    EXPECT_EQ(cell(setup, lower_row(2), 8), "248");
    // The panels answer from that ID on; a DMX-input wing's start channel is no panel ID.
    EXPECT_EQ(wing_remote_start_id(1), 248);
    set_cell(lower_row(2), 1, "1");
    EXPECT_EQ(wing_remote_start_id(1), 0);
}

TEST_F(SetupWingsTest, APageTypedOnAPageCellChangesThatSectionsPage) {
    uint16_t kept_pages[current_page_count];
    std::copy(current_pages, current_pages + current_page_count, kept_pages);
    set_cell(0, 5, "3");
    EXPECT_EQ(current_pages[0], 3);
    EXPECT_EQ(cell(setup, 0, 5).rfind("P3 ", 0), 0u) << cell(setup, 0, 5);
    set_cell(lower_row(2) + 1, 5, "4");   // an upper section pages too
    EXPECT_EQ(current_pages[4], 4);
    EXPECT_EQ(cell(setup, lower_row(2) + 1, 5).rfind("P4 ", 0), 0u);
    EXPECT_EQ(current_pages[0], 3);
    std::copy(kept_pages, kept_pages + current_page_count, current_pages);
}

TEST_F(SetupWingsTest, LockedModificationsRefuseTheWings) {
    console_settings.modifications_disabled = 1;
    set_cell(lower_row(1), 1, "1");
    EXPECT_EQ(message(), "Modifications not allowed");
    EXPECT_EQ(cell(setup, lower_row(1), 1), "No Wing");
    console_settings.modifications_disabled = 0;
}

}  // namespace

namespace {

class SetupMediaTest : public SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        reset_artnet_state();
        show_view(setup_view_media);
    }
    void TearDown() override {
        reset_artnet_state();
        SetupWindowTest::TearDown();
    }
    void add_node(int slot, uint32_t address, const char* short_name) { add_artnet_node(slot, address, short_name); }
};

// ERASE CACHE asks, and a yes erases and leaves the line clear whether or not there was a cache.
TEST_F(SetupMediaTest, ErasingTheThumbnailCacheLeavesTheLineClear) {
    std::snprintf(settings_record_state.media_servers[0].name, sizeof settings_record_state.media_servers[0].name, "%s", "left");
    window_scroll_to(setup, 0);
    press_button(setup, 209);   // ERASE CACHE
    EXPECT_STREQ(confirm_dialog_state.question, "Erase cache for media server 1 left?");
    answer(setup, "Y");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(setup_state.step, 0);
}

TEST_F(SetupMediaTest, ATypeSetWithoutAnAddressTakesTheOnlyNodeOfThatName) {
    add_node(0, 0x0500007f, "Catalyst 1");   // 127.0.0.5
    add_node(1, 0x0600007f, "hippo a");
    add_node(2, 0x0700007f, "Hippo b");
    struct Case {
        uint32_t row;
        const char* type;
        const char* type_shown;
        const char* address;
    };
    const Case cases[] = {
        {0, "6", "Catalyst", "127.0.0.5"},
        {1, "3", "Hippo Express", "0.0.0.0"},   // two hippo nodes: no guess
        {2, "14", "None", "0.0.0.0"},
        {3, "11", "Cv PixMap", ""},            // no network link
        {4, "12", "Stelmar", "Local"},         // the console's own server
    };
    for (const Case& c : cases) {
        set_cell(c.row, 2, c.type);
        EXPECT_EQ(cell(setup, c.row, 2), c.type_shown) << c.row;
        EXPECT_EQ(cell(setup, c.row, 6), c.address) << c.row;
    }
    EXPECT_EQ(cell(setup, 3, 7), "");
    EXPECT_EQ(cell(setup, 0, 9), "No con");
    // Nothing typed steps the type on, from the last back to None.
    set_cell(5, 2, "13");
    set_nothing_typed(5, 2);
    EXPECT_EQ(cell(setup, 5, 2), "None");
    set_cell(5, 6, "10.0.0.9");
    EXPECT_EQ(cell(setup, 5, 6), "10.0.0.9");
}

TEST_F(SetupMediaTest, TheMediaAndStatusViewsAskTheArtNetNodesAfresh) {
    for (int view : {setup_view_media, setup_view_status}) {
        show_view(setup_view_wings);
        add_node(0, 0x0500007f, "catalyst");
        ASSERT_TRUE(artnet_node_in_use(artnet_node_list[0]));
        show_view(view);
        EXPECT_FALSE(artnet_node_in_use(artnet_node_list[0])) << view;
    }
}

// ERASE THUMBS deletes the server's thumbnail folder only after a YES to its question.
TEST_F(SetupMediaTest, EraseThumbsAsksFirstAndANoKeepsTheCache) {
    QTemporaryDir dir;
    set_data_folder(dir.path());
    set_cell(0, 1, "Left");
    QString folder;
    ASSERT_TRUE(media_server_thumb_folder(0, &folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ConsoleWindow& w = window();
    for (const char* typed : {"N", "Y"}) {
        w.cursor = 0;
        execute_setup_action(setup, 0x40028, 0, 0);
        ASSERT_TRUE(confirm_dialog_state.open) << typed;
        EXPECT_STREQ(confirm_dialog_state.question, "Erase cache for media server 1 Left?");
        EXPECT_TRUE(QDir(folder).exists()) << "nothing goes before the answer";
        answer(setup, typed);
        EXPECT_FALSE(confirm_dialog_state.open) << typed;
        EXPECT_EQ(QDir(folder).exists(), std::string(typed) == "N") << typed;
    }
    set_data_folder(QString());
}

// CHECK SERVER and GET THUMBS act on the server under the cursor, or on the one a caller names;
// a server still without an address takes the node of its type that answers.
TEST_F(SetupMediaTest, CheckAndThumbsActOnTheServerUnderTheCursorOrTheOneNamed) {
    set_cell(0, 2, "6");    // Catalyst, before its node is heard: no address
    set_cell(0, 7, "e");
    set_cell(1, 2, "1");
    set_cell(1, 6, "127.0.0.8");
    set_cell(1, 7, "e");
    set_cell(2, 2, "1");    // never enabled
    set_cell(2, 6, "127.0.0.9");
    add_node(0, 0x0500007f, "Catalyst 1");   // 127.0.0.5
    add_node(1, 0x0800007f, "generic");      // 127.0.0.8
    struct Case {
        uint32_t code, cursor_row;
        int a, b;
        const char* said;
    };
    const Case cases[] = {
        {0x40040, 1, 0, 0, "Reply from media server 2"},
        {0x40040, 0, 1, 1, "Reply from media server 2"},
        {0x40040, 1, 1, 2, "Media server 3 not enabled"},
        {0x40022, 0, 0, 0, "Retrieving all thumbnails for server 1"},
        {0x40040, 2, 1, 0, "Reply from media server 1"},   // the address found stays
    };
    for (const Case& c : cases) {
        window().cursor = c.cursor_row * window().columns;
        clear_message();
        execute_setup_action(setup, c.code, c.a, c.b);
        EXPECT_EQ(message(), c.said) << std::hex << c.code << " " << c.cursor_row << " " << c.b;
    }
    EXPECT_EQ(cell(setup, 0, 6), "127.0.0.5");
    // The MEDIA view's CHECK SERVER button is the same action.
    window().cursor = 1 * window().columns;
    clear_message();
    press_button(setup, 207);
    EXPECT_EQ(message(), "Reply from media server 2");
}

TEST_F(SetupMediaTest, CopyMoveAndRemoveActOnWholeServers) {
    // A media-server head on channel 1: its number is a fit first-layer head.
    reset_fixture_patch();
    const uint32_t number = 777;
    set_head_number(1, number, false);
    head_number_index[number] = 1;   // as the patch index build leaves it for a unique number
    Personality* p = head_personality(1);
    ASSERT_TRUE(p);
    const uint16_t kept_type = p->media_server_type;
    p->media_server_type = 1;
    const std::string head = std::to_string(number);

    set_cell(2, 1, "Left screen server");
    set_cell(2, 2, "7");
    set_cell(2, 6, "127.0.0.9");
    set_cell(2, 4, head.c_str());
    set_cell(2, 7, "e");
    EXPECT_EQ(cell(setup, 2, 4), head);
    set_cell(3, 4, "65000");   // no such head
    EXPECT_EQ(cell(setup, 3, 4), "65000 !");
    EXPECT_EQ(cell(setup, 2, 1), "Left screen ser");   // 15 characters
    EXPECT_EQ(cell(setup, 2, 7), "Enabled");
    auto operate = [&](uint16_t mode, uint32_t from, uint32_t to) {
        ConsoleWindow& w = window();
        title(setup);
        command_mode = mode;
        w.cursor = from * w.columns;
        press_enter(setup);
        w.cursor = to * w.columns;
        press_enter(setup);
        command_mode = 0;
    };
    operate(mode_copy, 2, 4);
    for (uint32_t column : {1u, 2u, 6u, 7u}) EXPECT_EQ(cell(setup, 4, column), cell(setup, 2, column)) << column;
    // Two servers on the same first-layer head: the later one is marked.
    EXPECT_EQ(cell(setup, 2, 4), head);
    EXPECT_EQ(cell(setup, 4, 4), head + " !");

    operate(mode_move, 2, 6);
    EXPECT_EQ(cell(setup, 6, 1), "Left screen ser");
    EXPECT_EQ(cell(setup, 6, 6), "127.0.0.9");
    EXPECT_EQ(cell(setup, 2, 1), "");
    EXPECT_EQ(cell(setup, 2, 2), "None");
    EXPECT_EQ(cell(setup, 2, 6), "0.0.0.0");

    apply_mode(setup, mode_remove, 6 * window().columns);
    EXPECT_EQ(cell(setup, 6, 2), "None");
    EXPECT_EQ(cell(setup, 6, 1), "");
    p->media_server_type = kept_type;
    head_number_index[number] = 0;
    test_patch_reset(2048);
}

// The Layers cell marks a server whose layer heads (consecutive head numbers from the first
// layer's) are not all patched, so a layer count beyond the patched heads shows at once.
TEST_F(SetupMediaTest, TheLayerCountIsMarkedWhenALayersHeadIsNotPatched) {
    reset_fixture_patch();
    const uint32_t number = 777;
    set_head_number(1, number, false);
    head_number_index[number] = 1;
    struct Case {
        const char* head;
        const char* layers;
        const char* shown;
    };
    const Case cases[] = {
        {"777", "1", "1"}, {"777", "2", "2 !"}, {"777", "0", "0"}, {"65000", "1", "1 !"}, {"0", "3", "3 !"},
    };
    for (const Case& c : cases) {
        set_cell(0, 4, c.head);
        set_cell(0, 5, c.layers);
        EXPECT_EQ(cell(setup, 0, 5), c.shown) << c.head << " x " << c.layers;
    }
    head_number_index[number] = 0;
    test_patch_reset(2048);
}

TEST_F(SetupMediaTest, LockedModificationsRefuseTheServers) {
    console_settings.modifications_disabled = 1;
    set_cell(0, 2, "6");
    EXPECT_EQ(message(), "Modifications not allowed");
    EXPECT_EQ(cell(setup, 0, 2), "None");
    console_settings.modifications_disabled = 0;
}

}  // namespace

namespace {

class SetupMonitorsTest : public SetupWindowTest {
protected:
    void SetUp() override {
        SetupWindowTest::SetUp();
        std::copy(screen_table, screen_table + screen_table_size, kept);
        std::fill(screen_table, screen_table + screen_table_size, ScreenEntry{});
        screen_table[0] = ScreenEntry{0, 0, 800, 600, uint16_t(monitor_fitted | monitor_enabled)};
        reset_touch_state();
        show_view(setup_view_monitors);
    }
    void TearDown() override {
        std::copy(kept, kept + screen_table_size, screen_table);
        reset_touch_state();
        SetupWindowTest::TearDown();
    }
    ScreenEntry kept[screen_table_size];
};

TEST_F(SetupMonitorsTest, ATouchSlotServesOneMonitorAtATime) {
    set_cell(1, 4, "2");
    EXPECT_EQ(cell(setup, 1, 4), "Touch 2");
    EXPECT_EQ(cell(setup, 1, 5), "Normal");
    set_cell(3, 4, "2");
    EXPECT_EQ(cell(setup, 3, 4), "Touch 2");
    EXPECT_EQ(cell(setup, 1, 4), "None");
    EXPECT_EQ(cell(setup, 1, 5), "Not set");
    // A type set on a monitor without a slot gives it the first slot.
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"", "Swap X/Y"}, {"", "Mouse"}, {"40960", "eGalax Swap X/Y"}, {"", "Normal"}, {"99", "Normal"}};
    for (const Case& c : cases) {
        set_or_step(0, 5, c.typed);
        EXPECT_EQ(cell(setup, 0, 5), c.shown) << c.typed;
        EXPECT_EQ(cell(setup, 0, 4), "Touch 1") << c.typed;
    }
    set_cell(0, 4, "0");
    EXPECT_EQ(cell(setup, 0, 4), "None");
}

TEST_F(SetupMonitorsTest, AResolutionSetsTheSizeOfTheFirstTwoMonitorsOnly) {
    struct Case {
        uint32_t row;
        const char* typed;
        const char* shown;
        const char* width;
    };
    const Case cases[] = {
        {0, "2", "1024x768", "1024"}, {0, "", "640x480", "640"}, {0, "5", "800x600direct", "800"},
        {0, "0", "Custom", "800"},    {1, "15", "1920x1080", "1920"}, {0, "20", "Custom", "800"},
    };
    for (const Case& c : cases) {
        set_or_step(c.row, 3, c.typed);
        EXPECT_EQ(cell(setup, c.row, 3), c.shown) << c.row << " " << c.typed;
        EXPECT_EQ(cell(setup, c.row, 8), c.width) << c.row << " " << c.typed;
    }
    set_cell(2, 3, "2");
    EXPECT_EQ(message(), "Res not supported on Monitors 3 & 4");
    EXPECT_EQ(cell(setup, 2, 3), "Custom");
    EXPECT_EQ(cell(setup, 2, 8), "0");
}

TEST_F(SetupMonitorsTest, TheFlagByteGivesFittedStatusAndType) {
    struct Case {
        uint16_t flags;
        const char* status;
        const char* fitted;
        const char* type;
    };
    const Case cases[] = {{0x01, "Disabled", "Fitted", ""},
                          {0x04, "Enabled", "Not detected", ""},
                          {0x25, "Enabled", "Fitted", "Full"},
                          {0x08, "Disabled", "Not detected", ""}};
    for (const Case& c : cases) {
        screen_table[2].flags = c.flags;
        EXPECT_EQ(cell(setup, 2, 1), c.status) << c.flags;
        EXPECT_EQ(cell(setup, 2, 2), c.fitted) << c.flags;
        EXPECT_EQ(cell(setup, 2, 10), c.type) << c.flags;
    }
}

TEST_F(SetupMonitorsTest, StatusAndPositionEditTheScreenTable) {
    EXPECT_EQ(cell(setup, 0, 0), "Main");
    EXPECT_EQ(cell(setup, 2, 0), "Monitor 3");
    EXPECT_EQ(cell(setup, 0, 2), "Fitted");
    EXPECT_EQ(cell(setup, 1, 2), "Not detected");
    set_nothing_typed(1, 1);
    EXPECT_EQ(cell(setup, 1, 1), "Enabled");
    EXPECT_EQ(screen_table[1].flags, 0x04) << "Enabled is the flag byte's bit 2";
    set_cell(1, 1, "no");
    EXPECT_EQ(screen_table[1].flags, 0);
    set_cell(1, 6, "1024");
    EXPECT_EQ(screen_table[1].x, 1024);
    EXPECT_EQ(cell(setup, 6, 0), "Touch 1");
    EXPECT_EQ(cell(setup, 5, 0), "Touch");
    EXPECT_EQ(cell(setup, 4, 0), "");
}


// A removable drive for the save: the program's hook finds the one mounted.
QString usb_drive;
const char* usb_drive_path() {
    static QByteArray path;
    path = usb_drive.toUtf8();
    return path.constData();
}

bool wait_for_message(const std::string& text) {
    for (int i = 0; i < 1000 && current_command_line_message().text != text; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return current_command_line_message().text == text;
}

TEST_F(SetupShowFileTest, SaveShowToUsbCopiesTheShowAndItsExtrasAndLeavesNoTemporaryFile) {
    register_file_operator_types(nullptr);
    reset_fixture_patch();
    usb_drive.clear();
    show_file_hooks.usb_stick_path = &usb_drive_path;
    run_setup_action(0x40014, 0, 0);
    EXPECT_EQ(message(), "USB Stick not mounted");
    EXPECT_EQ(setup_state.step, 0);

    QDir(dir.path()).mkpath("usb");
    usb_drive = dir.path() + "/usb";
    struct Case {
        const char* typed;        // the copy's name; empty: the current show's own
        const char* reduced;      // the answer to the reduced-format question
        uint32_t format;          // "Show file format"
        const char* file;         // on the drive
        const char* said;
    } cases[] = {
        {"gig", "N", 8, "gig.shw", "Show saved to USB"},
        {"", "Y", 0, "stage.shw", "Show saved to USB"},       // no reduced format without the option
        {"../tour", "Y", 8, "___tour_R.shw", "Show saved REDUCED FORMAT to USB"},   // the name stays on the drive
    };
    std::snprintf(current_show_name, sizeof current_show_name, "%s/show/stage.shw", dir.path().toUtf8().constData());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        set_setup_value(opt_show_file_format, c.format);
        run_setup_action(0x40014, 0, 0);
        EXPECT_EQ(setup_state.step, 8);
        EXPECT_TRUE(keyboard_dialog_state.open);
        answer(setup, c.typed);
        EXPECT_EQ(setup_state.step, 65);
        EXPECT_TRUE(confirm_dialog_state.open);
        answer(setup, c.reduced);
        EXPECT_TRUE(wait_for_message(c.said)) << message();
        const QString copy = usb_drive + "/" + c.file;
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(show_extras_archive_path(copy.toUtf8().constData()))));
        EXPECT_TRUE(QDir(dir.path() + "/show").entryList({"tmp_*"}, QDir::Files).isEmpty());
        EXPECT_EQ(setup_value(opt_show_file_format), c.format) << "the option is the operator's again";
    }
    EXPECT_EQ(QDir(usb_drive).entryList({"*.shw"}, QDir::Files).size(), 3);

    // A copy that failed still removes its temporary files, and says nothing.
    const QString temporary = dir.path() + "/show/tmp_1_x.shw";
    QFile(temporary).open(QIODevice::WriteOnly);
    show_message("", false);
    usb_show_saved(false, std::make_shared<QStringList>(QStringList{temporary}));
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_EQ(message(), "");
    show_file_hooks.usb_stick_path = nullptr;
    current_show_name[0] = 0;
    set_setup_value(opt_show_file_format, 0);
}

// A show loaded from the removable drive leaves the current show path alone and asks for a name
// on the hard disk: the typed one, else the name it had on the drive; a load from the show folder
// asks nothing.
TEST_F(SetupShowFileTest, AShowLoadedFromTheDriveIsSavedToTheHardDiskUnderANameOfItsOwn) {
    reset_fixture_patch();
    QDir(dir.path()).mkpath("usb");
    const std::string on_drive = (dir.path() + "/usb/night.shw").toStdString();
    ASSERT_TRUE(save_show_file(on_drive.c_str(), 1));
    const std::string stage = (dir.path() + "/show/stage.shw").toStdString();
    struct Case {
        bool from_drive;
        const char* typed;
        uint32_t format;          // "Show file format"
        const char* saved;        // in the show folder; empty: nothing asked
    } cases[] = {
        {true, "encore", 0, "encore.shw"},
        {true, "", 0, "night.shw"},
        {true, "", 8, "night_R.shw"},
        {true, "../up", 0, "___up.shw"},   // the name stays in the show folder
        {false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.format));
        set_setup_value(opt_show_file_format, c.format);
        std::snprintf(current_show_name, sizeof current_show_name, "%s", stage.c_str());
        press_button(setup, 208);   // LOAD SHOW
        if (confirm_dialog_state.open) answer(setup, "Y");
        ASSERT_EQ(setup_state.step, 4);
        // As the chooser leaves it when the operator picked the drive's file.
        FileManagerState& fm = file_manager_state();
        std::snprintf(fm.chosen_file, sizeof fm.chosen_file, "%s", "night.shw");
        fm.chosen_on_usb = c.from_drive ? 1 : 0;
        answer(setup, on_drive.c_str());
        if (!c.from_drive) {
            EXPECT_EQ(message(), "Show loaded");
            EXPECT_EQ(setup_state.step, 0);
            EXPECT_EQ(current_show_name, on_drive);
            continue;
        }
        EXPECT_EQ(current_show_name, stage) << "no later save goes to the drive";
        EXPECT_EQ(setup_state.step, 17);
        ASSERT_TRUE(keyboard_dialog_state.open);
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter name to save show to hard disk?");
        answer(setup, c.typed);
        const std::string saved = (dir.path() + "/show/").toStdString() + c.saved;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
        EXPECT_EQ(message(), "Show saved to hard drive " + std::string(c.saved) + " in " + (dir.path() + "/show").toStdString());
        EXPECT_EQ(current_show_name, saved);
        EXPECT_EQ(setup_state.step, 0);
    }
    file_manager_state().chosen_on_usb = 0;
    current_show_name[0] = 0;
    set_setup_value(opt_show_file_format, 0);
}

TEST_F(SetupShowFileTest, TheSerialNumberIsAskedWithTheCurrentOneAndKeptToFifteenCharacters) {
    std::snprintf(small_status_state.serial, sizeof small_status_state.serial, "%s", "CV-0001");
    run_setup_action(0x40038, 0, 0);
    EXPECT_EQ(setup_state.step, 48);
    EXPECT_TRUE(keyboard_dialog_state.open);
    EXPECT_STREQ(command_line_text, "CV-0001");
    set_command_line_text("");
    answer(setup, "CV-12345678901234567");
    EXPECT_STREQ(small_status_state.serial, "CV-123456789012");
    EXPECT_EQ(message(), "Serial set CV-123456789012");
    EXPECT_EQ(setup_state.step, 0);
    // Kept with the core parameters in the data folder: the next start reads it back.
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("coreparams.dat")));
    small_status_state.serial[0] = 0;
    ASSERT_EQ(load_core_params_file(), 1);
    EXPECT_STREQ(small_status_state.serial, "CV-123456789012");
    // Typed before the action: taken at once.
    type_text("B7");
    run_setup_action(0x40038, 0, 0);
    EXPECT_STREQ(small_status_state.serial, "B7");
    small_status_state.serial[0] = 0;
}

TEST_F(SetupWindowTest, TheShowOutcomeChoiceOnlyClearsTheLineUnlessTheAnswerIsOutsideItsFive) {
    for (const auto& [typed, said] : {std::pair{"2", ""}, std::pair{"7", "Done action"}}) {
        show_message("before", false);
        EXPECT_EQ(open_show_outcome_choice(), 1);
        EXPECT_TRUE(select_dialog_open());
        EXPECT_STREQ(select_dialog_state.prompt, "Select show outcome");
        EXPECT_EQ(setup_state.step, 44);
        answer(setup, typed);
        EXPECT_FALSE(select_dialog_open());
        EXPECT_EQ(setup_state.step, 0);
        EXPECT_TRUE(wait_for_message(said)) << typed << ": " << message();
    }
}
TEST_F(SetupWindowTest, TheWingsViewsRemoteAddressAndResetWingsButtonsAct) {
    show_view(setup_view_wings);
    auto lit = [] {
        const SoftButton* b = SoftButtonBank::at(209);
        return b && (b->faces[face_normal].style & 0xff) == 3;
    };
    EXPECT_FALSE(lit());
    press_button(setup, 209);   // PROG REM ADDR
    EXPECT_EQ(message(), "Setting remote panels into address mode");
    EXPECT_TRUE(lit());
    press_button(setup, 209);
    EXPECT_EQ(message(), "Setting remote panels into normal mode");
    EXPECT_FALSE(lit());
    // A front-panel key still held when the wings are reset is released.
    panel_hardware.front.key_state[10] = 1;
    press_button(setup, 210);   // RESET WINGS
    EXPECT_EQ(message(), "Reset wings");
    EXPECT_EQ(panel_hardware.front.key_state[10], 0);
}

TEST_F(SetupShowFileTest, SaveLogWritesTheSessionLogAndCopiesItToTheDrive) {
    register_file_operator_types(nullptr);
    QDir(dir.path()).mkpath("log");
    QDir(dir.path()).mkpath("usb");
    {
        QFile log(dir.path() + "/log/Mon_Dec__7_09_05_02_2026.log");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("first line\n0001,000d,0000\n");
    }
    usb_drive = dir.path() + "/usb";
    show_file_hooks.usb_stick_path = &usb_drive_path;
    show_view(setup_view_status);
    press_button(setup, 207);   // SAVE LOG TO USB
    EXPECT_TRUE(wait_for_message("Session log saved to USB")) << message();
    QFile copy(usb_drive + "/sessionlog.txt");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("Mon Dec  7 09:05:02 2026 : Started log session"));

    // SHIFT: on the hard drive only.
    QFile::remove(usb_drive + "/sessionlog.txt");
    QFile::remove(dir.path() + "/log/sessionlog.txt");
    set_key_down(key_shift, 1);
    press_button(setup, 207);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Creating session file");
    EXPECT_TRUE(QFile::exists(dir.path() + "/log/sessionlog.txt"));
    EXPECT_FALSE(QFile::exists(usb_drive + "/sessionlog.txt"));
    show_file_hooks.usb_stick_path = nullptr;
}

TEST_F(SetupWindowTest, TheProgModeEncoderNamesTheProgrammingMode) {
    show_view(setup_view_settings);
    const struct {
        uint32_t mode;
        const char* legend;
    } cases[] = {{1, "Prog Mode|Normal|(Live)"}, {2, "Prog Mode|Theatre|Non Track"}, {4, "Prog Mode|Corvane II|Warp"},
                 {5, "Prog Mode|Film|"}, {9, "Prog Mode|Custom|"}};
    for (const auto& c : cases) {
        programming_mode_word = uint16_t(c.mode);
        setup_encoder_legend(setup, 401);
        EXPECT_EQ(encoder_legend(401), c.legend) << c.mode;
    }
    programming_mode_word = 0;
}

TEST_F(SetupWindowTest, TheTimecodeSimulationStartsStopsAndJumpsToATypedTime) {
    engine::timecode_state = 0;
    show_view(setup_view_settings);
    press_button(setup, 406);   // TC SIM On/Off
    EXPECT_NE(engine::timecode_state.load() & 0x4, 0);
    EXPECT_EQ(encoder_legend(406), "TC SIM|On|");
    EXPECT_EQ(encoder_legend(407), "TC SIM|Stopped|");
    EXPECT_EQ(button_label(407), "Start/Stop/ Set TC");
    press_button(setup, 407);   // nothing typed: start
    EXPECT_NE(engine::timecode_state.load() & 0x8, 0);
    EXPECT_EQ(encoder_legend(407), "TC SIM|Running|");

    type_text("1/2/3.4");
    press_button(setup, 407);   // a typed time: the simulation jumps there
    EXPECT_EQ(message(), "Changed timecode");
    const int32_t typed = int32_t(parse_time_hundredths("1/2/3.4", true));
    EXPECT_EQ(engine::timecode_value.load(), typed);
    EXPECT_NE(engine::timecode_state.load() & 0x2, 0) << "the engine takes it as a new base";
    EXPECT_NE(engine::timecode_state.load() & 0x8, 0) << "and keeps running";

    // Without the simulation the time is asked for; "*" is the last one again.
    press_button(setup, 406);
    EXPECT_EQ(engine::timecode_state.load() & 0x4, 0);
    EXPECT_EQ(button_label(407), "Set Ext TC ");
    engine::timecode_value = 0;
    press_button(setup, 407);
    EXPECT_EQ(setup_state.step, 50);
    EXPECT_TRUE(keyboard_dialog_state.open);
    answer(setup, "*");
    EXPECT_EQ(engine::timecode_value.load(), typed);
    engine::timecode_state = 0;
    engine::timecode_value = 0;
}

}  // namespace

namespace {

uint32_t option(const char* name) { return setup_value(setup_option_id(name)); }

}  // namespace

// PROG MODE asks first; the chosen mode sets the options, the default fades and the stack
// defaults, tracking among them.
TEST_F(SetupWindowTest, AProgrammingModeChosenAfterTheQuestionSetsTheOptionsAndStackDefaults) {
    const StackDefaults kept = stack_defaults;
    const ProgrammerOptions kept_options = programmer_options;
    press_button(setup, 401);   // PROG MODE
    EXPECT_EQ(setup_state.step, 46);
    answer(setup, "N");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_EQ(setup_state.step, 0);

    struct Case {
        const char* mode;
        uint32_t tracking, theatre_syntax, fan;
        uint16_t fade;
        uint32_t step_flags;
        bool activates;
        const char* said;
    } cases[] = {
        {"2", 1, 1, 0, 99, 0x6000, false, "Theatre tracking mode set."},
        {"0", 0, 0, 0, 0, 0x5300, true, "Normal (live) mode set."},
        {"1", 0, 1, 0, 99, 0x7200, false, "Theatre non tracking mode set."},
        {"4", 1, 0, 1, 99, 0x6000, false, "Film mode set."},
    };
    for (const Case& c : cases) {
        press_button(setup, 401);
        answer(setup, "Y");
        ASSERT_EQ(setup_state.step, 18) << c.mode;
        ASSERT_TRUE(select_dialog_open());
        EXPECT_STREQ(select_dialog_state.prompt, "Select console mode");
        answer(setup, c.mode);
        EXPECT_FALSE(select_dialog_open());
        EXPECT_EQ(option("Programmer tracking"), c.tracking) << c.mode;
        EXPECT_EQ(programmer_options.programmer_tracking, c.tracking) << c.mode;
        EXPECT_EQ(option("Keypad syntax - Theatre Patch"), c.theatre_syntax) << c.mode;
        EXPECT_EQ(option("Fan mode"), c.fan) << c.mode;
        EXPECT_EQ(option("Highlight mode"), 1u) << c.mode;
        EXPECT_EQ(programmer_options.default_times[1], c.fade) << c.mode;   // intensity-in fade
        EXPECT_EQ(programmer_options.default_times[5], c.fade) << c.mode;   // position fade
        EXPECT_EQ(programmer_options.default_times[0], 0) << c.mode;
        EXPECT_EQ(stack_defaults.multi.step_flags & 0x7300, c.step_flags) << c.mode;
        EXPECT_EQ(stack_defaults.single.step_flags, kept.single.step_flags) << "a one-cue stack's step is the show's";
        EXPECT_EQ((stack_defaults.multi.option_a & 0xf) == 0xf, c.activates) << c.mode;
        EXPECT_EQ((stack_defaults.single.option_a & 0xf) == 0xf, c.activates) << c.mode;
        EXPECT_EQ((stack_defaults.multi.option_a & 0x200000) != 0, c.tracking == 1) << c.mode;
        EXPECT_EQ(message(), c.said);
        EXPECT_EQ(programming_mode_word, uint16_t(std::atoi(c.mode) + 1));
    }
    // Outside the five only the shared settings change.
    set_setup_value(setup_option_id("Highlight mode"), 0);
    set_programming_mode(7);
    EXPECT_EQ(option("Highlight mode"), 1u);
    EXPECT_EQ(option("Fan mode"), 1u);
    stack_defaults = kept;
    programmer_options = kept_options;
    programming_mode_word = 0;
}

// The slave's keypad choice of what to control (LEFT and RIGHT held with a digit) is taken only on
// a console that follows a master, and never over a question the operator has open.
TEST_F(SetupWindowTest, TheSlavesKeypadControlChoiceWaitsForAnOpenQuestion) {
    reset_control_sync();
    set_setup_value(opt_show_data_sync_type, 0);
    EXPECT_EQ(slave_playback_select(7), 0);
    EXPECT_EQ(control_sync_state, control_nothing);
    set_setup_value(opt_show_data_sync_type, 5);   // Slave Control
    setup_state.step = setup_step_touch_calibration;
    EXPECT_EQ(slave_playback_select(7), 0);
    EXPECT_EQ(control_sync_state, control_nothing);
    EXPECT_EQ(setup_state.step, setup_step_touch_calibration);
    setup_state.step = 0;
    EXPECT_EQ(slave_playback_select(7), 1);
    EXPECT_EQ(control_sync_state, control_all);
    EXPECT_EQ(setup_state.step, 0);
}

// MULTI CON on a Slave Control console: what to control goes to the master; universes come from
// a second list. A master takes every channel back instead.
TEST_F(SetupWindowTest, MultiConsoleControlChoosesWhatTheMasterLetsThisConsoleControl) {
    reset_control_sync();
    show_view(setup_view_dmx);
    set_setup_value(opt_show_data_sync_type, 5);
    struct Case {
        const char* choice;
        uint16_t state;
        const char* said;
    } cases[] = {
        {"", 0, "Cancelled"},
        {"7", control_all, "Multi console control all channels"},
        {"4", control_group, "Multi console control no group"},
        {"0", control_nothing, "Multi console control cleared"},
    };
    for (const Case& c : cases) {
        press_button(setup, 205);   // MULTI CON
        ASSERT_TRUE(select_dialog_open()) << c.choice;
        EXPECT_STREQ(select_dialog_state.prompt, "Control of channels on master console");
        answer(setup, c.choice);
        EXPECT_EQ(message(), c.said);
        EXPECT_EQ(control_sync_state, c.state) << c.choice;
        EXPECT_EQ(setup_state.step, 0);
    }
    press_button(setup, 205);
    answer(setup, "6");   // Universes: the second list
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Choose Universe(s) to control");
    ASSERT_NE(select_dialog_state.bitmap, nullptr);
    select_dialog_state.bitmap[0] |= 0x2;   // "Universe 2"
    answer(setup, "");
    EXPECT_EQ(message(), "Multi console control universes");
    EXPECT_EQ(control_universe_flags[0], 0);
    EXPECT_EQ(control_universe_flags[1], 1);
    // One universe is typed on the keypad.
    press_button(setup, 205);
    answer(setup, "11");
    ASSERT_TRUE(keyboard_dialog_state.open);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Choose Universe to control");
    EXPECT_NE(keyboard_dialog_state.keypad, 0);
    post_window_message(setup, message_command, command_cancel, 0);
    deliver();
    close_keyboard_dialog();

    set_setup_value(opt_show_data_sync_type, 6);   // Master Control
    press_button(setup, 205);
    EXPECT_FALSE(select_dialog_open());
    EXPECT_EQ(message(), "Taking control of all channels");
    set_setup_value(opt_show_data_sync_type, 0);
    reset_control_sync();
}

namespace {

std::string chosen_folder, chosen_filter;
int chosen_flags = 0;

}  // namespace

// The boards tab: the firmware file is chosen from "firmware" for the interface under the cursor,
// SHIFT checks that interface's firmware; an interface not there says so.
TEST_F(SetupWindowTest, TheBoardsTabUpgradesAndChecksTheFirmwareOfTheInterfaceUnderTheCursor) {
    const auto kept_chooser = window_hooks().open_file_chooser;
    window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int flags) {
        chosen_folder = folder;
        chosen_filter = filter;
        chosen_flags = flags;
        return 1;
    };
    show_view(setup_view_status);
    setup_state.current_tab = 7;
    press_button(setup, 209);   // UPGRADE I/F
    EXPECT_EQ(setup_state.step, 60);
    EXPECT_EQ(chosen_folder, data_path_utf8("firmware"));
    EXPECT_EQ(chosen_filter, ".hex");
    EXPECT_EQ(chosen_flags, 0x110);
    answer(setup, "");
    EXPECT_EQ(message(), "Cancelled");
    press_button(setup, 209);
    answer(setup, "/nowhere/panel.hex");
    EXPECT_EQ(message(), "No i/f present");

    key_down[key_shift] = 1;
    press_button(setup, 209);   // CHECK I/F
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "No i/f present");
    panel_hardware.rows[0].present = true;
    key_down[key_shift] = 1;
    press_button(setup, 209);
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "Starting firmware check update");
    release_panel_firmware(0);
    panel_hardware.rows[0] = PanelDeviceRow{};
    window_hooks().open_file_chooser = kept_chooser;
}

namespace {

// Encoder 405 scrolls the rows by the steps it turned; another encoder scrolls nothing.
TEST_F(SetupWindowTest, EncoderFourHundredFiveMovesTheCursorByTheRowsItTurned) {
    post_window_message(setup, message_command, command_column_header, 11);   // "All"
    deliver();
    title(setup);
    ConsoleWindow& w = window();
    w.cursor = 2 * w.columns + 1;
    turn_encoder(setup, 405, 5);
    EXPECT_EQ(w.cursor, 7 * w.columns + 1);
    turn_encoder(setup, 405, -3);
    EXPECT_EQ(w.cursor, 4 * w.columns + 1);
    turn_encoder(setup, 404, 2);
    EXPECT_EQ(w.cursor, 4 * w.columns + 1);
}

}  // namespace
