// Stored window layouts: a recorded layout survives a show save and load and recalls the same
// windows front-most first; names, moves and removals keep the table sound.
#include "core/show/object_store.h"
#include "console/shell/tests/console_windows_fixture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/shell/panel_modes.h"
#include "console/shell/window_layouts.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/soft_button_bank.h"
#include "core/files/tests/show_text.h"
#include "core/input/setup_options.h"

namespace {

constexpr int group_window = 5, cue_stack_window = 14, beam_window = 8, execute_window = 27;

using WindowLayoutsTest = ConsoleWindowsFixture;

}  // namespace

TEST_F(WindowLayoutsTest, ALayoutOfTwoWindowsSurvivesTheShowAndRecallsThemFrontMostFirst) {
    open(cue_stack_window);
    open(group_window);
    ASSERT_EQ(shown(), (std::vector<int>{group_window, cue_stack_window}));
    set_command_line_text("Two windows");
    ASSERT_EQ(record_window_layout(4, 0), 1);
    set_command_line_text("");

    const std::string show = show_as_text();
    clear_show_file_tables();
    ASSERT_EQ(window_layout_table[4], nullptr);
    ASSERT_EQ(load_show_text(show.data(), show.size(), 0), 1);
    ASSERT_NE(window_layout_table[4], nullptr);
    EXPECT_STREQ(window_layout_table[4]->name, "Two windows");

    // Another arrangement first: the recall closes it and brings the stored one back.
    open(beam_window);
    set_window_visible(group_window, 0x100);
    recall_window_layout(4);
    EXPECT_EQ(shown(), (std::vector<int>{group_window, cue_stack_window}));
    EXPECT_EQ(current_window_id(), group_window);
}

TEST_F(WindowLayoutsTest, RecordingKeepsTheNameAndAnEmptySlotClosesAllButTheForcedWindow) {
    open(group_window);
    set_command_line_text("Palettes and a very long name");
    ASSERT_EQ(record_window_layout(2, 0), 1);
    EXPECT_STREQ(window_layout_table[2]->name, "Palettes and a ");   // cut at 15
    set_command_line_text("");
    ASSERT_EQ(record_window_layout(2, 0), 1);
    EXPECT_STREQ(window_layout_table[2]->name, "Palettes and a ");   // an empty line keeps it

    open(cue_stack_window);
    set_setup_value(opt_force_external_window, cue_stack_window);
    recall_window_layout(9);   // empty
    EXPECT_EQ(shown(), (std::vector<int>{cue_stack_window}));
    set_setup_value(opt_force_external_window, 0);
}

TEST_F(WindowLayoutsTest, MovesNamesAndRemovalsRefuseWhatIsNotThere) {
    open(group_window);
    ASSERT_EQ(record_window_layout(1, 0), 1);
    ASSERT_EQ(record_window_layout(2, 0), 1);
    const struct {
        int from, to, result;
        const char* error;
    } moves[] = {{1, 2, 0, "Destination layout present"}, {7, 8, 0, "Source layout not present"}, {1, 3, 1, nullptr}};
    for (const auto& m : moves) {
        clear_recent_command_line_messages();
        EXPECT_EQ(move_window_layout(m.from, m.to), m.result) << m.from << " to " << m.to;
        if (m.error) {
            EXPECT_TRUE(said(m.error)) << m.error;
        }
    }
    EXPECT_EQ(window_layout_table[1], nullptr);
    ASSERT_NE(window_layout_table[3], nullptr);
    EXPECT_EQ(window_layout_table[3]->number, 3);

    // Naming a layout removed meanwhile reports it instead of writing through a null layout.
    remove_window_layout(3);
    EXPECT_EQ(window_layout_table[3], nullptr);
    clear_recent_command_line_messages();
    EXPECT_EQ(name_window_layout(3, "Late"), 0);
    EXPECT_TRUE(said("Layout not present"));
}

TEST_F(WindowLayoutsTest, ARecallGivesTheLayoutButtonsAndDeskControlsTheirOwnFacesBack) {
    SoftButtonBank bank;
    open(group_window);
    ASSERT_EQ(record_window_layout(2, 0), 1);
    for (int id : {200, 211, 219, 400, 407}) set_soft_button_override(id, "Temp", "", "", 5, id, 0);
    for (int id : {400, 404, 407}) set_encoder_override(id, "Temp", "", "", 5, id, 0);
    set_soft_button_override(408, "Kept", "", "", 5, 408, 0);   // not the recall's
    recall_window_layout(2);
    for (int id : {200, 211, 219, 400, 407}) EXPECT_EQ(SoftButtonBank::at(id)->overrideActive, 0) << id;
    for (int id : {400, 404, 407}) EXPECT_EQ(SoftButtonBank::at(id)->encoderOverride, 0) << id;
    EXPECT_NE(SoftButtonBank::at(408)->overrideActive, 0);
}

TEST_F(WindowLayoutsTest, BeforeAShowIsWrittenTheScreenBecomesLayout0AndTheTypedTextStays) {
    open(group_window);
    set_command_line_text("typed while saving");
    ASSERT_EQ(record_layout_for_show_save(), 1);
    ASSERT_NE(window_layout_table[0], nullptr);
    EXPECT_EQ(window_layout_table[0]->entry_count, 1);
    EXPECT_EQ(window_layout_table[0]->entries[0].window, group_window);
    EXPECT_STREQ(window_layout_table[0]->name, "");
    EXPECT_STREQ(command_line_text, "typed while saving");
    // With HELP open the screen is HELP's: layout 0 keeps the operator's arrangement.
    open(beam_window);
    open(19);
    EXPECT_EQ(record_layout_for_show_save(), 0);
    EXPECT_EQ(window_layout_table[0]->entry_count, 1);
}

// Each change of an operator's layout counts once for the linked consoles (its change counter);
// layout 0, this screen's own arrangement at every save, is never announced.
TEST_F(WindowLayoutsTest, RecordsAndNamesOfOperatorLayoutsAreAnnouncedButLayout0IsNot) {
    open(group_window);
    ASSERT_EQ(record_layout_for_show_save(), 1);
    EXPECT_EQ(window_layout_table[0]->change_counter, 1);
    ASSERT_EQ(record_window_layout(6, 0), 1);
    EXPECT_EQ(window_layout_table[6]->change_counter, 2);   // created at 1, announced once
    ASSERT_EQ(name_window_layout(6, "Busk"), 1);
    EXPECT_EQ(window_layout_table[6]->change_counter, 3);
}

TEST_F(WindowLayoutsTest, ANewShowOnTheWingPanelStartsWithItsPalettesAndExecuteLayouts) {
    open(beam_window);
    ASSERT_EQ(record_window_layout(1, 0), 1);
    new_show_layouts();   // not a wing-mode panel: the layouts stay as they are
    ASSERT_NE(window_layout_table[1], nullptr);
    EXPECT_EQ(window_layout_table[1]->entry_count, 1);
    EXPECT_EQ(window_layout_table[2], nullptr);

    panel_state.wing_mode = halvard_wing_mode;
    new_show_layouts();
    panel_state.wing_mode = 0;
    struct Want {
        int layout;
        const char* name;
        std::vector<std::array<int, 3>> entries;   // window, shape, monitor
    } wants[] = {{1, "Palettes", {{5, 5, 0}, {10, 6, 0}, {9, 7, 0}, {8, 8, 0}, {14, 0, 1}}},
                 {2, "Execute", {{27, 0, 0}, {39, 0, 1}}}};
    for (const Want& w : wants) {
        const WindowLayout* l = window_layout_table[w.layout];
        ASSERT_NE(l, nullptr) << w.layout;
        EXPECT_STREQ(l->name, w.name);
        EXPECT_EQ(l->monitor_mask, 0);
        ASSERT_EQ(l->entry_count, w.entries.size());
        for (size_t i = 0; i < w.entries.size(); ++i) {
            EXPECT_EQ(l->entries[i].window, w.entries[i][0]) << w.name << i;
            EXPECT_EQ(l->entries[i].shape, w.entries[i][1]) << w.name << i;
            EXPECT_EQ(l->entries[i].monitor, w.entries[i][2]) << w.name << i;
        }
    }
}

// A window the framework cannot put on its stored monitor stays closed but still takes the
// layout's box settings; the layout's other window ends in front.
TEST_F(WindowLayoutsTest, AWindowLeftWithoutItsMonitorStaysClosedButTakesTheLayoutsSettings) {
    std::vector<ScreenEntry> saved(screen_table, screen_table + screen_table_size);
    for (int s = 0; s < screen_table_size; ++s) {
        screen_table[s].flags = s < 2 ? monitor_fitted | monitor_enabled : 0;
        screen_table[s].width = 800;
        screen_table[s].height = 600;
    }
    // Monitor 1 is the forced window's: another window asked there has no monitor left.
    set_setup_value(opt_force_external_window, execute_window);
    WindowLayout* l = new_window_layout(5, 2, 0);
    ASSERT_NE(l, nullptr);
    l->entries[0].window = beam_window;
    l->entries[1].window = group_window;
    l->entries[1].monitor = 1;
    const uint16_t params[4] = {7, 8, 9, 10};
    std::copy(std::begin(params), std::end(params), l->entries[1].box_params);
    l->entries[1].box_float_params[3] = 2.5f;
    window_layout_table[5] = l;

    recall_window_layout(5);
    EXPECT_EQ(shown(), (std::vector<int>{beam_window}));
    EXPECT_EQ(current_window_id(), beam_window);
    const ConsoleWindow& group = console_window_table[group_window];
    EXPECT_TRUE(std::equal(std::begin(params), std::end(params), group.layout_params));
    EXPECT_EQ(group.layout_floats[3], 2.5f);

    set_setup_value(opt_force_external_window, 0);
    std::copy(saved.begin(), saved.end(), screen_table);
}
