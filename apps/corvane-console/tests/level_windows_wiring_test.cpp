// The connected console builds the INTENSITY, HEAD MACROS, PALETTE VIEW and MEDIA windows when they
// are opened, and a wing's media button reaches the MEDIA window's cells.
#include "apps/corvane-console/console_wiring.h"
#include "core/files/settings_record.h"
#include "core/heads/builtin_heads.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/input/shell_state.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/palettes.h"
#include "core/programmer/patch_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/patch/media_window.h"
#include "console/patch/intensity_window.h"
#include "console/patch/palette_view.h"
#include "console/setup/outputs_window.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// TearDown deletes the widgets of exactly these window ids, so a test that opens another window
// has to add its id here, or nothing in this fixture takes that widget down.
constexpr int opened[] = {6, 7, 23, 28, 32};

class LevelWindowsWiring : public ::testing::Test {
protected:
    void SetUp() override {
        // The records and the message queue are set up after the console has started, so a test
        // begins with fresh records and an empty queue whatever the start left in them.
        start_connected_console();
        init_window_records();
        clear_window_messages();
    }
    void TearDown() override {
        for (int id : opened) {
            // The table entry is set to null after the delete because later lookups would
            // otherwise return a dangling pointer. An id the test never opened holds null, and
            // deleting null does nothing.
            delete window_widget(id);
            set_window_widget(id, nullptr);
        }
        // Media servers, head selection and channel slots are globals of the test process. They
        // are put back by hand so that the next test does not find this one's server or selected
        // head.
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        deselect_all_heads();
        reset_channel_slots();
        init_window_records();
        clear_window_messages();
        reset_subsystem_hooks();
        engine::reset_engine_hooks();
    }
    static void open(int id) {
        post_window_message(id, message_command, command_open, 0);
        // Posting only queues the message, and handling one may queue more, hence the repeated
        // drains. The limit of 8 passes ends the loop even if the handlers keep posting.
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    }
};

TEST_F(LevelWindowsWiring, EachWindowIsBuiltByItsOwnType) {
    const struct {
        int id;
        const char* type;
    } cases[] = {{6, "HEAD MACROS"}, {7, "INTENSITY"}, {23, "PALETTE VIEW"}, {28, "MEDIA"}, {32, "MEDIA INFO"}};
    for (const auto& c : cases) {
        open(c.id);
        ASSERT_NE(window_widget(c.id), nullptr) << c.id;
        EXPECT_STREQ(console_window(c.id)->type_name, c.type) << c.id;
    }
}

TEST_F(LevelWindowsWiring, AWingMediaButtonChoosesTheMediaWindowsServerCell) {
    ASSERT_TRUE(allocate_channel_slots());
    Personality* dimmer = generic_dimmer();
    ASSERT_EQ(patch_personality_at(1, 10, dimmer, "Layer"), 1);
    rebuild_patch_indexes();
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = media_type_stelmar;
    m.words[2] = 10;   // layer 1 is head 10
    m.words[3] = 1;
    open(media_window_id);
    redraw_window_now(media_window_id);
    EXPECT_EQ(call_hook(SubsystemHook::media_window_select_item, media_window_id, 4), 1);   // server 1's cell
    // The table is indexed by slot and not by head number: head 10 is patched into slot 1, so
    // words[2] = 10 has to be resolved to entry 1 before the flag can appear here.
    EXPECT_TRUE(channel_slot_table[1].selection_flags & SEL_SELECTED);
}

TEST_F(LevelWindowsWiring, EveryPassRunsTheMediaWindowsTimer) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    engine::clear_engine_rings();
    engine::engine_init();
    open(media_window_id);
    MediaWindowState& st = get_media_window_state(media_window_id);
    // The engine's tick is global, so it is kept and put back once the timer check is done.
    const uint32_t kept = engine::engine_tick;
    // A fixed tick makes the age of the stamp certain: 5000 - 100 = 4900 ticks, however long the
    // engine has really run.
    engine::engine_tick = 5000;
    st.hold_off_stamp = 100;   // long passed: the pass clears it
    run_base_task();
    EXPECT_EQ(st.hold_off_stamp, 0u);
    engine::engine_tick = kept;
    // The pass also asked the engine for the OUTPUTS data: answered and taken back.
    engine::drain_engine_commands();
    // The engine's answer exists only once the commands have been drained, so the events come
    // second. Clearing the rings before this would throw the answer away.
    engine::process_engine_events();
    engine::clear_engine_rings();
    free_outputs_engine_data();
}

// Edits in PALETTE VIEW and INTENSITY leave the show marked for its next autosave, as every other
// edit does: a typed palette value, a palette flipped or unlinked, a head name or gel set on a box.
TEST_F(LevelWindowsWiring, PaletteViewAndIntensityEditsAwaitTheNextAutosave) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Front"), 1);
    rebuild_patch_indexes();
    clear_palette_tables();
    const uint16_t id = palette_id(1, 3), base = palette_id(1, 8);
    // Two palettes with one entry each for slot 1. Their levels differ, 100 and 40, so the 40
    // expected at the end can only have come from "Base".
    ASSERT_EQ(new_single_entry_palette(1, 100, "Edit", id, palette_slot(id), 0), 1);
    ASSERT_EQ(new_single_entry_palette(1, 40, "Base", base, palette_slot(base), 0), 1);
    show_palette_in_view(id);
    open(palette_view_window_id);
    open(intensity_window_id);
    // Searches for the column whose attribute is 0, counting from the first column after the head
    // columns. The loop has no other end, so it relies on the mapping containing a 0.
    uint32_t intensity_column = palette_view_head_columns;
    while (map_attribute_column(intensity_column - palette_view_head_columns) != 0) ++intensity_column;
    // 13 is the carriage return code, so this is the Enter key, which takes whatever text the
    // command line holds at that moment.
    const auto enter = [](int window) {
        post_window_message(window, message_command, command_key, window_key_press | 13);
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    };
    const auto press = [](int window, int button) {
        post_window_message(window, message_command, command_soft_button, button);
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    };
    // The cases run in this order on the same two palettes and the same head, and the checks after
    // the loop read what they leave together.
    const struct {
        const char* edit;
        std::function<void()> run;
    } cases[] = {
        {"typed value", [&] {
             redraw_window_now(palette_view_window_id);
             console_window(palette_view_window_id)->cursor = intensity_column;
             set_command_line_text("50");
             command_mode = mode_set;
             enter(palette_view_window_id);
             command_mode = 0;
         }},
        {"unlink", [&] {
             set_palette_entry(1, 40, palette_reference(base), palette_slot(id));
             // Cleared again after the entry has been linked to "Base", so that only the button
             // press below can account for the mark the loop checks.
             show_changed_mark = false;
             press(palette_view_window_id, 205);
         }},
        {"head name", [&] {
             redraw_window_now(intensity_window_id);
             console_window(intensity_window_id)->cursor = 0;
             set_command_line_text("Back");
             press(intensity_window_id, 208);
         }},
        {"gel", [&] {
             redraw_window_now(intensity_window_id);
             console_window(intensity_window_id)->cursor = 0;
             set_command_line_text("106");
             press(intensity_window_id, 209);
         }},
    };
    for (const auto& c : cases) {
        // Each case starts unmarked; otherwise one edit that marks the show would hide a later one
        // that does not. The command line is emptied afterwards so no text carries over.
        show_changed_mark = false;
        c.run();
        set_command_line_text("");
        EXPECT_EQ(call_hook(SubsystemHook::autosave_state), 1) << c.edit;
    }
    EXPECT_EQ(find_palette_entry(*palette_slot(id), 1)->level, 40);   // 50 % typed, then the base's
    // The unlink case had pointed this entry at "Base". A reference of 0 with the level still at
    // 40 shows that the link is gone and its value was kept.
    EXPECT_EQ(find_palette_entry(*palette_slot(id), 1)->reference, 0);
    EXPECT_STREQ(channel_slot_table[1].text, "Back");
    // TearDown does not touch the palettes, so they are cleared here.
    clear_palette_tables();
}

// A level typed in INTENSITY for an unpatched DMX channel drives the output as the patch window's
// channel test does: Test mode leaves the output alone, and ending a patch test takes the typed
// level down with it.
TEST_F(LevelWindowsWiring, ATypedLevelOnAnUnpatchedChannelIsAChannelTest) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Front"), 1);
    rebuild_patch_indexes();
    engine::clear_engine_rings();
    engine::engine_init();
    // Patch test state is global too, and a test left running elsewhere would change what start
    // and stop do below.
    patch_test_state = PatchTestState{};
    open(intensity_window_id);
    const auto typed = [](const char* text) {
        set_command_line_text(text);
        post_window_message(intensity_window_id, message_command, command_key, window_key_press | 13);
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
        // The typed level reaches the output only when the engine takes its commands, so they are
        // drained before the output is read. Output entries count from 0, which puts channel 5 at
        // index 4.
        engine::drain_engine_commands();
        return engine::current_output()[4];   // channel 5
    };
    console_test_mode = 1;
    EXPECT_EQ(typed("*1.5@50"), 0) << "Test mode drives the output itself";
    console_test_mode = 0;
    // The same text as under Test mode now gets through: 50 % of 255 is 127.5, cut to 127.
    EXPECT_EQ(typed("*1.5@50"), 127);
    // The patch test runs on a channel other than the typed one, so the 0 expected below shows
    // that stopping it clears channel 5 as well.
    ASSERT_EQ(start_channel_test(3), 3u);
    stop_patch_test();
    engine::drain_engine_commands();
    EXPECT_EQ(engine::current_output()[4], 0) << "ending the patch test ends the typed level too";
    set_command_line_text("");
    engine::clear_engine_rings();
}

}  // namespace
