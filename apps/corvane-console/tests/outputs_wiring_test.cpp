// The started console's OUTPUTS windows: windows 1, 25, 33 and 34 are built as OUTPUTS, every
// base-task pass with one open asks the engine for the patched channels' sources, and the engine's answer
// reaches the window's copy on the next pass; a second window is fed its own view.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/input/base_task.h"
#include "core/programmer/playback_seam.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/input/shell_state.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/show/selection.h"

#include <initializer_list>

namespace {
// Before the Qt headers, which take the word the playback slots are named by.
// Channel 1 held by these slots, in this order, its winner chosen as the engine chooses it.
void hold_channel_one(std::initializer_list<int> slots, uint16_t level) {
    engine::EngineChannel& c = engine::es.live_channels[1];
    c.source_count() = 0;
    for (int slot : slots) {
        engine::ChannelSource& s = c.source(c.source_count()++);
        s.value = uint32_t(level) << 8;
        s.playback = &engine::es.engine_playback_slots[slot];
        engine::es.engine_playback_slots[slot].channels[1].owner = 0x02;
    }
    c.level() = level;
    engine::choose_winner(c);
}
void let_go_of_channel_one(std::initializer_list<int> slots) {
    for (int slot : slots) engine::es.engine_playback_slots[slot].channels[1].owner = 0;
    engine::es.live_channels[1].source_count() = 0;
}
void set_programmer_overrides_htp(uint32_t mode) { engine::es.settings.programmer_htp_mode = mode; }
}  // namespace

// After the core headers: the widget headers bring Qt's keywords.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/setup/outputs_window.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputsWiring, TheOutputsWindowsAreBuiltAndFedFromTheEngineEveryPassWhileOneIsOpen) {
    start_connected_console();
    for (int id : {1, 25, 33, 34}) EXPECT_EQ(registered_window_type(id), &outputs_window_init) << id;
    EXPECT_EQ(playback_hooks().mark_shown_grids_changed, &outputs_mark_shown_grids_changed);
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    // A dimmer on channel 1: the window asks for the sources of the patched channels.
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    engine::clear_engine_rings();
    engine::engine_init();
    engine::es.engine_channel_buffers.output[0] = 9;
    // Park channel 1 so that its source differs from "none".
    hold_channel_one({engine::slot_parked_replace}, 9 << 8);

    init_window_records();
    clear_window_messages();
    // No OUTPUTS window open: the passes ask nothing, the copy still knows no source.
    run_base_task();
    engine::drain_engine_commands();
    run_base_task();
    EXPECT_EQ(outputs_engine_data().output_sources[1] & 0xff, 0xffu);

    post_window_message(outputs_window_id, message_command, command_open, 0);
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(outputs_window_id), nullptr);
    run_base_task();
    engine::drain_engine_commands();
    run_base_task();
    EXPECT_EQ(outputs_engine_data().output_sources[1] & 0xff, 204u);
    EXPECT_EQ((outputs_engine_data().output_sources[1] >> 8) & 0xff, 9u);

    let_go_of_channel_one({engine::slot_parked_replace});
    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
    delete window_widget(outputs_window_id);
    set_window_widget(outputs_window_id, nullptr);
    init_window_records();
    clear_window_messages();
    free_outputs_engine_data();
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
}


// The HEADS sheet's origin view names what drives a dimmer that the programmer and playback 4
// both hold: while the programmer overrides HTP the programmer, else the playback, whose higher
// level is on stage.
TEST(OutputsWiring, TheOriginViewNamesTheProgrammerOnlyWhileItOverridesThePlaybacks) {
    start_connected_console();
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    engine::clear_engine_rings();
    engine::engine_init();
    init_window_records();
    clear_window_messages();
    const auto deliver = [] {
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    };
    post_window_message(outputs_window_id, message_command, command_open, 0);
    deliver();
    ASSERT_NE(window_widget(outputs_window_id), nullptr);
    ASSERT_EQ(outputs_window_state(outputs_window_id).view, outputs_view_heads);
    post_window_message(outputs_window_id, message_command, command_soft_button, 205);   // VIEW ORIGIN
    deliver();
    ASSERT_EQ(outputs_window_state(outputs_window_id).heads_value_mode, outputs_origin);

    const struct {
        uint32_t overrides;   // "Programmer overrides HTP"
        const char* origin;
    } cases[] = {{0, "4"}, {1, "Prog"}};
    for (const auto& k : cases) {
        set_programmer_overrides_htp(k.overrides);
        hold_channel_one({engine::slot_programmer, 3}, 255 << 8);
        run_base_task();
        engine::drain_engine_commands();
        run_base_task();
        const ConsoleWindow* w = console_window(outputs_window_id);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(outputs_listed(outputs_window_id).empty());
        ASSERT_EQ(outputs_listed(outputs_window_id)[0], 1u);
        WindowCell cell{};
        outputs_cell_text(outputs_window_id, 3, &cell);   // head 1's intensity
        EXPECT_STREQ(cell.text2, k.origin) << "overrides " << k.overrides;
    }

    let_go_of_channel_one({engine::slot_programmer, 3});
    set_programmer_overrides_htp(1);
    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
    delete window_widget(outputs_window_id);
    set_window_widget(outputs_window_id, nullptr);
    init_window_records();
    clear_window_messages();
    free_outputs_engine_data();
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
}

// Two OUTPUTS windows in the started console: window 25 on universe 2's DMX values while window 1
// shows its HEADS sheet gets universe 2's levels from the passes' requests, and a level typed on
// window 1's sheet reaches the head that window shows on that row, after both were redrawn.
TEST(OutputsWiring, EveryOpenOutputsWindowIsFedAndActsOnItsOwnRows) {
    start_connected_console();
    console_settings.universe_count = 2;
    ASSERT_TRUE(allocate_channel_slots());
    for (uint32_t h = 1; h <= 3; ++h) ASSERT_EQ(patch_personality_at(h, h, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    engine::clear_engine_rings();
    engine::engine_init();
    engine::es.engine_channel_buffers.output[512 + 6] = 77;   // universe 2 channel 7

    init_window_records();
    clear_window_messages();
    const auto deliver = [] {
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    };
    for (int id : {outputs_window_id, 25}) post_window_message(id, message_command, command_open, 0);
    deliver();
    ASSERT_NE(window_widget(25), nullptr);
    for (int button : {201, 204, 400}) post_window_message(25, message_command, command_soft_button, button);
    deliver();
    ASSERT_EQ(outputs_window_state(25).view, outputs_view_dmx);
    ASSERT_EQ(outputs_window_state(25).universe, 1);
    ASSERT_EQ(outputs_window_state(outputs_window_id).view, outputs_view_heads);
    run_base_task();
    engine::drain_engine_commands();
    run_base_task();
    EXPECT_EQ(outputs_level(512 + 7), 77) << "window 25's universe is asked for";

    // Window 25 on the selected heads alone; both redrawn by the passes, window 25 last.
    select_head(3);
    rebuild_channel_order(false);
    post_window_message(25, message_command, command_layout_value, 7);
    deliver();
    mark_outputs_windows_dirty();
    run_base_task();
    uint32_t row = 0;
    ConsoleWindow* w = console_window(outputs_window_id);
    ASSERT_NE(w, nullptr);
    while (row < 3 && outputs_listed(outputs_window_id).size() > row &&
           outputs_listed(outputs_window_id)[row] != 1)
        ++row;
    ASSERT_LT(row, 3u) << "head 1 is on window 1's sheet";
    ASSERT_EQ(outputs_listed(25).size(), 1u);
    w->cursor = row * w->columns + 3;
    set_command_line_text("50");
    command_mode = mode_set;
    post_window_message(outputs_window_id, message_command, command_key, window_key_press | 13);
    deliver();
    command_mode = 0;
    EXPECT_EQ(channel_slot_table[1].value, 127);
    EXPECT_EQ(channel_slot_table[3].value, 0);

    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
    for (int id : {outputs_window_id, 25}) {
        delete window_widget(id);
        set_window_widget(id, nullptr);
    }
    init_window_records();
    clear_window_messages();
    free_outputs_engine_data();
    clear_personality_list();
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
}

}  // namespace
