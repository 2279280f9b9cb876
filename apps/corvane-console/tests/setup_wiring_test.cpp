// The connected console's SETUP as the program wires it: the wing configuration a status file
// holds sets the panels' wing types and the engine's DMX-input wings when the file is read, as at
// start-up.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/remote_trigger.h"
#include "core/output/artnet.h"
#include "core/platform/socket.h"
#include "core/input/system_status.h"
#include "core/show/cue_table.h"
#include "core/services/data_paths.h"
// After the core headers: the widget headers bring Qt's keywords.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/setup/network_window.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

namespace {

TEST(SetupWiring, AStatusFileReadAtStartSetsTheWingsItHolds) {
    start_connected_console();
    engine::clear_engine_rings();
    engine::engine_init();   // the engine the loaded universe table is posted to
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/status.dat").toStdString();
    // Wing 3 a DMX-input wing of 12 channels with wing ID 5, wing 5 a Wexley Wing with its top.
    reset_settings_record_state();
    settings_record_state.wings[2].words[0] = 0x0004;
    settings_record_state.wings[2].words[2] = 5;
    settings_record_state.wings[2].words[4] = 12;
    settings_record_state.wings[4].words[0] = 0x0048;
    settings_record_state.wings[5].words[0] = 0x0088;
    ASSERT_EQ(save_status_file("show/a.shw", path.c_str()), 1);

    reset_settings_record_state();
    for (int w = 0; w < panel_wing_count; ++w) wing_setup_word[w] = 0, panel_hardware.wing_ids[w] = 0;
    engine::ControlSurface& surface = engine::control_surface();
    for (uint32_t& count : surface.wing_fader_count) count = 0;
    char show[160];
    ASSERT_EQ(load_status_settings(path.c_str(), show), 1);
    EXPECT_EQ(wing_setup_word[2], 0x0004u);
    EXPECT_EQ(surface.wing_fader_count[2], 12u);
    EXPECT_EQ(panel_hardware.wing_ids[2], 5);
    EXPECT_EQ(wing_setup_word[4], 0x0048u);
    EXPECT_EQ(wing_setup_word[5], 0x0088u);
    EXPECT_EQ(wing_setup_word[0], 0x0008u) << "an old file's empty wing is a Fendral/Caddon wing";
    reset_settings_record_state();
    for (int w = 0; w < panel_wing_count; ++w) wing_setup_word[w] = 0, panel_hardware.wing_ids[w] = 0;
    // The engine takes the universe table the load posted and hands its block back to be freed.
    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
}

// The Setup menu's "Net Manager" opens window 35, which the started console builds as NET MANAGER.
TEST(SetupWiring, WindowThirtyFiveIsNetManager) {
    start_connected_console();
    const WindowTypeInit init = registered_window_type(network_window_id);
    ASSERT_NE(init, nullptr);
    clear_window_record(network_window_id);
    init(network_window_id);
    const ConsoleWindow* w = console_window(network_window_id);
    EXPECT_STREQ(w->type_name, "NETWORK");
    EXPECT_EQ(w->callbacks.setItem, &network_set_item);
    EXPECT_EQ(w->callbacks.editPrompt, &network_edit_prompt);
    w->callbacks.refreshItems(network_window_id);
    EXPECT_STREQ(w->title, "NET MANAGER");
    clear_window_record(network_window_id);
}

// SETUP's system status counts the show's records and the remote switch's events.
TEST(SetupWiring, TheSystemStatusCountsTheShowsCuesStacksAndRemoteSwitchEvents) {
    start_connected_console();
    clear_cue_tables();
    cue_table[3] = new_cue(3, 0, 0);
    cue_table[9] = new_cue(9, 0, 0);
    cue_stack_table[2] = new_cue_stack(2);
    remote_trigger = RemoteTriggerState{};
    remote_trigger.count = 4;
    const struct {
        int item;
        const char* label;
        const char* value;
    } cases[] = {{25, "Cues", "2/5000"}, {26, "Cue Stacks", "1/2000"}, {33, "FX Palettes", "0/1000"},
                 {34, "Macros", "0/500"}, {44, "Remote switch", "4"}};
    for (const auto& c : cases) {
        char text[256];
        format_system_status(c.item, 0, text);
        EXPECT_STREQ(text, c.label);
        format_system_status(c.item, 1, text);
        EXPECT_STREQ(text, c.value) << c.label;
    }
    // An Art-Net node that answered is "Art-Net 1"; an empty slot says nothing.
    reset_artnet_state();
    uint8_t reply[artnet_poll_reply_size];
    build_artnet_poll_reply(reply, make_ipv4(127, 0, 0, 7), ArtnetPortSwitches{});
    std::memset(reply + poll_reply::short_name, 0, 18);
    std::strncpy(reinterpret_cast<char*>(reply + poll_reply::short_name), "Rack", 17);
    update_artnet_node_list(reply, sizeof reply);
    char text[256];
    format_system_status(77, 1, text);
    EXPECT_EQ(std::string(text).rfind("127.0.0.7 uni ", 0), 0u) << text;
    EXPECT_NE(std::string(text).find(" Rack"), std::string::npos) << text;
    format_system_status(78, 1, text);
    EXPECT_STREQ(text, "");
    reset_artnet_state();
    clear_cue_tables();
    remote_trigger = RemoteTriggerState{};
}

}  // namespace
