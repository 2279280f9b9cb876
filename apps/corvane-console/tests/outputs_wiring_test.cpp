// The started console's OUTPUTS windows: windows 1, 25, 33 and 34 are built as OUTPUTS, every
// base-task pass with one open asks the engine for the patched channels' sources, and the engine's answer
// reaches the window's copy on the next pass.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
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

namespace {
// Before the Qt headers, which take the word the playback slots are named by.
void mark_channel_one_parked(uint8_t owner) { engine::es.slots[engine::slot_parked_replace].channels[1].owner = owner; }
}  // namespace

// After the core headers: the widget headers bring Qt's keywords.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/setup/outputs_window.h"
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
    engine::es.buffers.output[0] = 9;
    // Park channel 1 so that its source differs from "none".
    mark_channel_one_parked(0x02);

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

    mark_channel_one_parked(0);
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

}  // namespace
