// The EXECUTE windows through their messages: page geometry and titles, cell state words, the
// preload queue, the busking fills, the OSC-string preview, the press that OSC makes, and the
// guarded paths: picture names from shows, Power off, the execute password and the quit marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/files/tests/engine_queue_drain.h"
#include "core/input/shell_state.h"
#include "core/show/users.h"
#include "core/engine/engine_clock.h"
#include "core/files/small_show_records.h"
#include "core/input/system_status.h"
#include "core/input/command_line_messages.h"
#include "core/platform/clock.h"
#include "core/remote/automations.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/show/cue_table.h"
#include "core/programmer/step_timing.h"
#include "core/files/fx_records.h"
#include "core/show/fx_table.h"
#include "core/engine/fx_layout.h"
#include "core/engine/palette_layout.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palette_values.h"
#include "core/programmer/palettes.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/programmer.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/files/structure_records.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"
#include "core/programmer/playback_seam.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "console/cues/cue_store_window.h"
#include "console/cues/exec_busking.h"
#include "console/cues/fx_editor_window.h"
#include "console/cues/exec_design.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/exec_targets.h"
#include "console/cues/exec_item_actions.h"
#include "console/cues/exec_item_cells.h"
#include "console/cues/exec_users.h"
#include "console/cues/execute_window.h"
#include "console/cues/stack_store_window.h"
#include "core/programmer/playback_commands.h"
#include "core/show/cue_table.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_manager.h"
#include "console/patch/palette_view.h"
#include "console/windows/window_selection.h"
#include "console/windows/item_operations.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/encoder_order.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"

namespace {

constexpr int exe = execute_window_id;

// What the CUE STACK STORE window was asked to select, in order.
std::vector<uint32_t> stack_selections;
int record_stack_selection(int, uint32_t item) {
    stack_selections.push_back(item);
    return 1;
}

class ExecuteWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        clear_exec_grids();
        reset_execute_windows();
        for (int id : {execute_window_id, execute_window_2_id, execute_window_3_id})
            register_window_type(id, &init_execute_window);
        stack_selections.clear();
        engine::engine_tick = 1000;
        shutdown_request = 0;
    }
    void TearDown() override {
        drain_engine_queue();   // what the presses posted
        clear_cue_tables();     // the stacks REC and COPY made, with their steps
        clear_exec_grids();
        reset_execute_windows();
        set_data_folder(QString());
        reset_subsystem_hooks();
        WindowHarness::TearDown();
    }
    static ExecGrid* make_grid(uint32_t page, uint16_t columns, uint16_t rows) {
        resize_exec_grid(page, columns, rows);
        return exec_grid_table[page];
    }
    // Window 13 stands in as a store whose selections are recorded.
    static void record_store_selections() {
        console_window(13)->callbacks.selectItem = &record_stack_selection;
    }
    void open_on(int id, uint16_t page, uint16_t view) {
        open_window(id);
        set_exec_window_page(id, page);
        set_execute_view(id, view);
        title(id);
    }
};

TEST_F(ExecuteWindow, AGridOfFourByThreeInEightHundredBySixHundredGivesTwelveSquareItems) {
    make_grid(1, 4, 3);
    open_window(exe);
    ConsoleWindow* w = console_window(exe);
    w->title_height = 0;
    w->client_width = 800;
    w->client_height = 600;
    execute_draw_title(exe);
    EXPECT_EQ(w->item_count, 12u);
    EXPECT_EQ(w->columns, 4u);
    EXPECT_EQ(w->row_height, 200);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(w->column_widths[c], 200) << c;
}

// The MAX view takes the page's own window size; with the playbacks shown beside the page it
// gives up the strip they take at the bottom.
TEST_F(ExecuteWindow, TheMaxViewTakesThePagesSizeLessThePlaybackStripWhenPlaybacksShow) {
    ExecGrid* g = make_grid(1, 2, 2);
    g->default_width = 1024;
    g->default_height = 768;
    const int strip = panel_metrics.lower_row_height;
    for (const bool playbacks : {false, true}) {
        SCOPED_TRACE(playbacks);
        g->flags = playbacks ? (g->flags | exec_grid_playbacks) : (g->flags & ~exec_grid_playbacks);
        open_on(exe, 1, exec_view_max);
        const ConsoleWindow* w = console_window(exe);
        EXPECT_EQ(w->width, 1024);
        EXPECT_EQ(w->height, playbacks ? 768 - strip : 768);
        set_execute_view(exe, exec_view_design);
    }
}

// Taking the encoders puts the wing encoders back in their own order, whatever layout the window
// before left.
TEST_F(ExecuteWindow, TakingTheEncodersPutsTheEncoderOrderBack) {
    make_grid(1, 2, 1);
    set_encoder_order({4, 5, 6, 7, 0, 1, 2, 3});
    open_window(exe);
    post_window_message(exe, message_focus);
    deliver();
    ASSERT_EQ(encoder_owner(400, exe), exe);
    for (int k = 0; k < encoder_order_count; ++k) EXPECT_EQ(encoder_order_table[k], k) << k;
}

TEST_F(ExecuteWindow, OnlyPagesHoldingAClockRedrawEveryPass) {
    make_grid(1, 2, 1);
    make_grid(2, 2, 1);
    add_exec_item(2, 1, exec_clock, 6, "", 0);
    open_window(exe);
    open_window(execute_window_2_id);
    clear_window_messages();
    exec_redraw_clock_pages();
    EXPECT_EQ(window_dirty_flags[exe - 1], 0);
    EXPECT_EQ(window_dirty_flags[execute_window_2_id - 1], 1);
}

TEST_F(ExecuteWindow, AClockPageOfAWindowNotShownIsLeftAlone) {
    make_grid(3, 2, 1);
    add_exec_item(3, 0, exec_clock, 6, "", 0);
    clear_window_messages();
    exec_redraw_clock_pages();
    EXPECT_EQ(window_dirty_flags[execute_window_3_id - 1], 0);
    open_window(execute_window_3_id);
    clear_window_messages();
    exec_redraw_clock_pages();
    EXPECT_EQ(window_dirty_flags[execute_window_3_id - 1], 1);
}

TEST_F(ExecuteWindow, TitlesNameTheWindowPageAndGrid) {
    open_window(execute_window_2_id);
    EXPECT_EQ(title(execute_window_2_id), "EXECUTE 2 (Page 2)");
    ExecGrid* g = make_grid(2, 2, 2);
    std::snprintf(g->name, sizeof g->name, "%s", "Band");
    EXPECT_EQ(title(execute_window_2_id), "EXECUTE 2 (Page 2: Band)");
    EXPECT_EQ(cell(execute_window_2_id, 0, 0), "");
    free_exec_grid(exec_grid_table[2]);
    exec_grid_table[2] = nullptr;
    EXPECT_EQ(cell(execute_window_2_id, 0, 0), "No grid size defined");
}

TEST_F(ExecuteWindow, PagesStayWithinOneToAHundred) {
    open_window(exe);
    set_exec_page(100);
    turn_encoder(exe, 400, 1);
    EXPECT_EQ(get_exec_page(), 100);
    set_exec_page(1);
    turn_encoder(exe, 400, -1);
    EXPECT_EQ(get_exec_page(), 1);
    set_exec_page(150);
    EXPECT_EQ(get_exec_page(), 1);
}

TEST_F(ExecuteWindow, ColourIndexThreeOnAColouredPageGivesItsOnAndOffWords) {
    ExecGrid* g = make_grid(1, 2, 1);
    g->flags = exec_grid_coloured;
    ExecGridItem* a = add_exec_item(1, 0, exec_timing, 1, "1 sec", 0);
    ExecGridItem* b = add_exec_item(1, 1, exec_timing, 2, "2 secs", 0);
    a->flags = b->flags = 3;
    a->run_state = exec_run_on;
    open_on(exe, 1, exec_view_execute);
    EXPECT_EQ(uint32_t(cell_state(exe, 0, 0)), 0x80000080u);
    EXPECT_EQ(uint32_t(cell_state(exe, 0, 1)), 0x80000040u);
}

// A playback key's legend: the item's name and its plain state, never a colour word, even on a
// Coloured page; nothing for an empty cell.
TEST_F(ExecuteWindow, AKeyLegendTakesTheItemsNameAndPlainState) {
    ExecGrid* g = make_grid(1, 2, 1);
    g->flags = exec_grid_coloured;
    add_exec_item(1, 0, exec_timing, 1, "1 sec", 0)->run_state = exec_run_on;
    char name[40] = "";
    WindowCell cell{};
    ASSERT_EQ(exec_item_cell_with_name(exe, 1, 0, &cell, name, sizeof name), 1);
    EXPECT_STREQ(name, "1 sec");
    EXPECT_EQ(cell.colour, 1);
    WindowCell empty{};
    EXPECT_EQ(exec_item_cell_with_name(exe, 1, 1, &empty, name, sizeof name), 0);
}

// COPY of the stacks chosen in the CUE STACK STORE fills the cells from the destination on with
// stack items named after the stacks: a missing stack leaves its cell empty, an occupied cell stops the
// copy, a placeholder gives way and hands on its link.
// Enter with a command pending applies it to the cell, as the program wires it.
void apply_pending_commands_on_enter() {
    set_subsystem_hook(SubsystemHook::window_choose_media,
                       [](const HookArgs& a) { return apply_command_to_selection(a.a, uint32_t(a.b)); });
}

TEST_F(ExecuteWindow, CopyFromTheStackStoreFillsCellsUntilAnOccupiedOne) {
    apply_pending_commands_on_enter();
    register_window_type(stack_store_window_id, &cue_stack_store_window_init);
    for (uint16_t n : {1, 2, 3}) {
        cue_stack_table[n] = new_cue_stack(n);
        std::snprintf(cue_stack_table[n]->name, sizeof cue_stack_table[n]->name, "Stack %u", unsigned(n));
    }
    struct Case {
        const char* what;
        uint32_t last;      // stacks 1 to last chosen (0-based item)
        int obstacle;       // cell holding a macro item, -1 none
        int placeholder;    // cell holding a placeholder of link 3, -1 none
        uint16_t missing;   // stack number taken out of the table, 0 none
        std::vector<std::string> names;   // cells 3 to 6
        const char* said;
    };
    const Case cases[] = {
        {"three", 2, -1, -1, 0, {"Stack 1", "Stack 2", "Stack 3", ""}, ""},
        {"macro in the way", 2, 4, -1, 0, {"Stack 1", "M", "", ""}, "Destination not empty"},
        {"placeholder", 0, -1, 3, 0, {"Stack 1", "", "", ""}, ""},
        {"missing stack", 2, -1, -1, 2, {"Stack 1", "", "Stack 3", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_exec_grids();
        make_grid(1, 8, 1);
        if (c.obstacle >= 0) add_exec_item(1, uint32_t(c.obstacle), exec_macro, 0, "M", 0);
        if (c.placeholder >= 0) add_exec_item(1, uint32_t(c.placeholder), exec_placeholder, 0, "", 3);
        CueStack* kept = c.missing ? cue_stack_table[c.missing] : nullptr;
        if (c.missing) cue_stack_table[c.missing] = nullptr;
        open_on(exe, 1, exec_view_design);
        open_window(stack_store_window_id);
        title(stack_store_window_id);
        ConsoleWindow* store = console_window(stack_store_window_id);
        store->range_anchor = 0;
        store->range_end = c.last;
        store->state |= window_selection;
        store->cursor = 0;
        clear_command_line_message();
        command_mode = mode_copy;
        press_enter(stack_store_window_id);
        title(exe);
        console_window(exe)->cursor = 3;
        press_enter(exe);
        command_mode = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            const ExecGridItem* i = exec_cell_item(exec_grid(1), 3 + k);
            EXPECT_EQ(i ? std::string(i->name) : std::string(), c.names[k]) << k;
        }
        EXPECT_EQ(message(), c.said);
        if (c.placeholder >= 0) {
            EXPECT_EQ(exec_cell_item(exec_grid(1), 3)->link, 3);
        }
        if (c.missing) cue_stack_table[c.missing] = kept;
    }
}

// MOVE and COPY within the window look at the destination before the source: an empty source onto
// an occupied cell is refused for the destination; onto a placeholder, for the source, and the
// placeholder stays.
TEST_F(ExecuteWindow, MoveAndCopyCheckTheDestinationFirst) {
    apply_pending_commands_on_enter();
    const struct {
        uint16_t mode;
        uint16_t in_the_way;
        const char* said;
    } cases[] = {
        {mode_move, exec_macro, "Destination not empty"},
        {mode_copy, exec_macro, "Destination not empty"},
        {mode_move, exec_placeholder, "Source is empty"},
        {mode_copy, exec_placeholder, "Source is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.said) + (c.mode == mode_move ? " move" : " copy"));
        clear_exec_grids();
        make_grid(1, 3, 1);
        add_exec_item(1, 1, c.in_the_way, 0, "M", 2);
        open_on(exe, 1, exec_view_design);
        title(exe);
        ConsoleWindow* w = console_window(exe);
        clear_command_line_message();
        w->cursor = 0;   // empty
        command_mode = c.mode;
        press_enter(exe);
        w->cursor = 1;
        press_enter(exe);
        command_mode = 0;
        EXPECT_EQ(message(), c.said);
        const ExecGridItem* kept = exec_cell_item(exec_grid(1), 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->kind, c.in_the_way);
        EXPECT_EQ(kept->link, 2);
    }
}

// SET and REM by Enter on the cursor cell: SET names the item and the stack it plays, REM empties
// the cell.
TEST_F(ExecuteWindow, SetAndRemoveOnTheCursorCellByEnter) {
    apply_pending_commands_on_enter();
    cue_stack_table[4] = new_cue_stack(4);
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_cue_stack, 3, "Old", 0);
    add_exec_item(1, 1, exec_macro, 0, "M", 0);
    cue_table[6] = new_cue(6, 0, 0);
    add_exec_item(1, 2, exec_cue, 5, "Q", 0);
    open_on(exe, 1, exec_view_design);
    type_text("Chorus");
    apply_mode(exe, mode_set, 0);
    EXPECT_STREQ(exec_cell_item(exec_grid(1), 0)->name, "Chorus");
    EXPECT_STREQ(cue_stack_table[4]->name, "Chorus");
    // A cue item names its cue, and the other consoles hear of it.
    static uint16_t reported;
    reported = 0;
    playback_hooks().cue_changed = [](uint16_t cue) { reported = cue; };
    type_text("Verse");
    apply_mode(exe, mode_set, 2);
    EXPECT_STREQ(cue_table[6]->name, "Verse");
    EXPECT_EQ(reported, 6) << "or still to be reported: " << bool(cue_table[6]->flags & cue_flag_sync_pending);
    reset_playback_hooks();
    apply_mode(exe, mode_remove, 1);
    EXPECT_EQ(exec_cell_item(exec_grid(1), 1), nullptr);
}

// An attribute encoder item steps cyan, magenta and yellow the way they look on an RGB head: a
// typed 10 on cyan takes 10 off the red channel.
TEST_F(ExecuteWindow, AnAttributeEncoderItemStepsAnRgbHeadsColourTheWayItLooks) {
    patch(1, 1, make_type("RGB", {16, 17, 18}, person_rgb_mixing));
    ASSERT_TRUE(allocate_programmer());
    select_head(1);
    set_channel_programmer_value(1, 100, nullptr);   // red 100: cyan 155
    make_grid(1, 1, 1);
    ExecGridItem* e = add_exec_item(1, 0, exec_encoder, 1, "Cyan", 0);
    e->parameter = 16;
    open_on(exe, 1, exec_view_execute);
    set_command_line_text("10");
    EXPECT_EQ(exec_item_press(exe, 1, 0), 1);
    EXPECT_EQ(channel_slot_table[1].value, 90);
    deselect_all_heads();
}

// Enter with no question open presses the cursor item, and the remote exec clients are refreshed
// after it, so that they show what the press changed.
TEST_F(ExecuteWindow, EnterWithoutAQuestionPressesThenRefreshesTheRemoteClients) {
    static std::vector<std::string> calls;
    calls.clear();
    set_subsystem_hook(SubsystemHook::window_choose_media, [](const HookArgs&) { calls.push_back("press"); return 1; });
    set_subsystem_hook(SubsystemHook::wand_remote_recently_seen, [](const HookArgs&) { calls.push_back("refresh"); return 1; });
    make_grid(1, 2, 1);
    open_on(exe, 1, exec_view_execute);
    press_enter(exe);
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "refresh"}));
    set_subsystem_hook(SubsystemHook::wand_remote_recently_seen, nullptr);
}

// SHIFT + SET in icon mode on a cue-stack item: the item and the stack it plays take the icon.
TEST_F(ExecuteWindow, AnIconSetOnACueStackItemReachesItsStack) {
    apply_pending_commands_on_enter();
    cue_stack_table[4] = new_cue_stack(4);
    make_grid(1, 1, 1);
    add_exec_item(1, 0, exec_cue_stack, 3, "Old", 0);
    open_on(exe, 1, exec_view_design);
    type_text("icon2A000006.mc2");
    command_state.set_icon = 1;
    apply_mode(exe, mode_set, 0);
    command_state.set_icon = 0;
    EXPECT_EQ(exec_cell_item(exec_grid(1), 0)->word, 0x2A000006u);
    EXPECT_EQ(cue_stack_table[4]->icon_id, 0x2A000006u);
    EXPECT_STREQ(cue_stack_table[4]->name, "");
}

// COPY from a playback onto a cell makes an item of the stack on that playback.
TEST_F(ExecuteWindow, CopyFromAPlaybackMakesAnItemOfItsStack) {
    apply_pending_commands_on_enter();
    cue_stack_table[4] = new_cue_stack(4);
    std::snprintf(cue_stack_table[4]->name, sizeof cue_stack_table[4]->name, "%s", "Verse");
    playback_state.stack[2] = cue_stack_table[4];
    make_grid(1, 2, 1);
    open_on(exe, 1, exec_view_execute);
    command_source_playback = 2;
    command_mode = mode_copy | mode_source_chosen;
    console_window(exe)->cursor = 1;
    press_enter(exe);
    command_mode = 0;
    command_source_playback = 0xFFFF;
    playback_state.stack[2] = nullptr;
    const ExecGridItem* i = exec_cell_item(exec_grid(1), 1);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->kind, exec_cue_stack);
    EXPECT_EQ(i->reference, 3u);
    EXPECT_STREQ(i->name, "Verse");
}

TEST_F(ExecuteWindow, LinkedItemsInOneRowAreOutlinedAsOneBlock) {
    make_grid(1, 3, 1);
    for (uint32_t c = 0; c < 3; ++c) add_exec_item(1, c, exec_timing, c, "t", 7);
    open_on(exe, 1, exec_view_execute);
    WindowCell cells[3]{};
    for (uint32_t c = 0; c < 3; ++c) execute_item_text(exe, c, &cells[c]);
    EXPECT_EQ(cells[0].paint_flags & 0xf, exec_border_top | exec_border_bottom | exec_border_left);
    EXPECT_EQ(cells[1].paint_flags & 0xf, exec_border_top | exec_border_bottom);
    EXPECT_EQ(cells[2].paint_flags & 0xf, exec_border_top | exec_border_bottom | exec_border_right);
}

TEST_F(ExecuteWindow, PreloadQueuesPressesAndGoPressesThemInOrder) {
    make_grid(1, 3, 1);
    make_grid(100, 1, 1);
    add_exec_item(1, 0, exec_cue_stack, 10, "A", 0);
    add_exec_item(1, 1, exec_cue_stack, 11, "B", 0);
    add_exec_item(100, 0, exec_cue_stack, 12, "C", 0);
    open_on(exe, 1, exec_view_execute);
    record_store_selections();
    press_button(exe, 205);
    ASSERT_EQ(execute_window_state(exe).preload_counter, 1);
    // Pressed out of cell order: page 100 first.
    EXPECT_EQ(exec_item_press(exe, 100, 0), 1);
    EXPECT_EQ(exec_item_press(exe, 1, 1), 1);
    EXPECT_EQ(exec_item_press(exe, 1, 0), 1);
    EXPECT_EQ(execute_window_state(exe).preload_counter, 4);
    EXPECT_EQ(exec_grid_table[100]->cells[0]->preload_order, 1);
    EXPECT_TRUE(stack_selections.empty());
    press_button(exe, 205);
    EXPECT_EQ(stack_selections, (std::vector<uint32_t>{12, 11, 10}));
    EXPECT_EQ(execute_window_state(exe).preload_counter, 0);
    EXPECT_EQ(exec_grid_table[1]->cells[0]->run_state & exec_run_preloaded, 0);
}

// A Global Tap cell is lit while less than a second (33.3333 ticks) passed since a Global Tap
// cell's state was last worked out.
TEST_F(ExecuteWindow, AGlobalTapCellIsLitForASecondAfterItsLastDrawing) {
    make_grid(1, 1, 1);
    add_exec_item(1, 0, exec_special, 21, "Global Tap", 0);
    open_on(exe, 1, exec_view_execute);
    struct Step {
        uint32_t tick;
        int32_t state;
    } steps[] = {{100000, 2}, {100033, 1}, {100066, 1}, {100100, 2}, {100101, 1}};
    for (const Step& st : steps) {
        engine::engine_tick = st.tick;
        WindowCell cell{};
        ASSERT_EQ(exec_item_cell_state(exe, 1, 0, &cell, false), 1);
        EXPECT_EQ(cell.colour, st.state) << st.tick;
    }
    engine::engine_tick = 1000;
}

TEST_F(ExecuteWindow, FlashItemsActOnlyThroughTheFlashCalls) {
    make_grid(1, 1, 1);
    add_exec_item(1, 0, exec_cue_stack, 4, "F", 0)->flags = exec_style_flash;
    open_on(exe, 1, exec_view_execute);
    record_store_selections();
    EXPECT_EQ(exec_item_press(exe, 1, 0), 0);
    EXPECT_EQ(exec_item_flash_on(1, 0), 1);
    EXPECT_EQ(stack_selections, (std::vector<uint32_t>{4}));
}

// A remote's single press: a Flash cue stack starts, a plain cue stack item is pressed as usual;
// an empty cell is done, a cell or grid that is not there is not.
TEST_F(ExecuteWindow, ARemotePressStartsFlashStacksAndPressesTheOtherItems) {
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_cue_stack, 4, "F", 0)->flags = exec_style_flash;
    add_exec_item(1, 1, exec_cue_stack, 6, "S", 0);
    open_on(exe, 1, exec_view_execute);
    record_store_selections();
    const struct {
        uint32_t grid, cell;
        int result;
        std::vector<uint32_t> selected;
    } cases[] = {
        {1, 0, 1, {4}}, {1, 1, 1, {6}}, {1, 2, 1, {}}, {1, 3, 0, {}}, {5, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grid) + "/" + std::to_string(c.cell));
        stack_selections.clear();
        EXPECT_EQ(exec_item_remote_press(c.grid, c.cell), c.result);
        EXPECT_EQ(stack_selections, c.selected);
    }
}

// A touch held on a Flash cell acts on the page that window shows: window 39 on page 2 starts
// page 2's stack, and a release of a stack that is not running selects nothing.
TEST_F(ExecuteWindow, ATouchOnAFlashCellStartsTheStackOfTheWindowsOwnPage) {
    make_grid(1, 1, 1);
    make_grid(2, 1, 1);
    add_exec_item(1, 0, exec_cue_stack, 4, "F1", 0)->flags = exec_style_flash;
    add_exec_item(2, 0, exec_cue_stack, 6, "F2", 0)->flags = exec_style_flash;
    open_on(execute_window_2_id, 2, exec_view_execute);
    console_window(execute_window_2_id)->cursor = 0;
    record_store_selections();
    send_window_message(execute_window_2_id, message_command, command_execute_press, 0);
    EXPECT_EQ(stack_selections, (std::vector<uint32_t>{6}));
    send_window_message(execute_window_2_id, message_command, command_execute_release, 0);
    EXPECT_EQ(stack_selections, (std::vector<uint32_t>{6}));
}


TEST_F(ExecuteWindow, SimpleBuskingFillsAFourByFourGridExactly) {
    make_grid(1, 4, 4);
    open_on(exe, 1, exec_view_design);
    console_window(exe)->cursor = 0;
    press_button(exe, 205);
    ASSERT_EQ(execute_window_state(exe).pending, exec_dialog_special);
    answer(exe, "26");
    const ExecGrid* g = exec_grid_table[1];
    int timing = 0, fx = 0, params = 0;
    for (uint32_t c = 0; c < 16; ++c) {
        ASSERT_NE(g->cells[c], nullptr) << c;
        timing += g->cells[c]->kind == exec_timing;
        fx += g->cells[c]->kind == exec_busking_fx;
        params += g->cells[c]->kind == exec_fx_param;
    }
    EXPECT_EQ(timing, 3);
    EXPECT_EQ(fx, 7);
    EXPECT_EQ(params, 6);
    EXPECT_STREQ(g->cells[15]->name, "Parts 4");
    EXPECT_EQ(g->cells[10]->parameter, 1000u);   // a new Tap rate item
    EXPECT_EQ(message(), "Assigned simple busking");
}

TEST_F(ExecuteWindow, SimpleBuskingOnTwelveCellsLeavesOutTheLastFour) {
    make_grid(1, 4, 3);
    open_on(exe, 1, exec_view_design);
    console_window(exe)->cursor = 0;
    press_button(exe, 205);
    answer(exe, "26");
    const ExecGrid* g = exec_grid_table[1];
    EXPECT_STREQ(g->cells[11]->name, "Fade");
    for (uint32_t c = 0; c < 12; ++c)
        for (const char* absent : {"Snap", "Parts 2", "Parts 3", "Parts 4"}) EXPECT_STRNE(g->cells[c]->name, absent);
}

// Each item belongs to its own cell: an occupied cell loses its item rather than pushing the rest
// on, a placeholder is replaced keeping its region, and the fill stops at the last cell.
TEST_F(ExecuteWindow, AllBuskingPassesOverAnOccupiedCellAndStopsAtTheGridsEnd) {
    make_grid(1, 5, 4);
    add_exec_item(1, 3, exec_cue_stack, 0, "Stack", 0);
    add_exec_item(1, 4, exec_placeholder, 0, "", 7);
    open_on(exe, 1, exec_view_design);
    console_window(exe)->cursor = 1;
    press_button(exe, 205);
    answer(exe, "25");
    const ExecGrid* g = exec_grid_table[1];
    EXPECT_EQ(g->cells[0], nullptr);
    const char* const expected[20] = {"",           "No times",  "1 sec",      "Stack",     "3 secs",
                                      "Normal",     "Reverse",   "Out to In",  "In to Out", "Random",
                                      "Int Chase",  "Zoom Chase", "White Flick", "Col Flick", "2 Col FX",
                                      "3 Col FX",   "Set Col 1", "Set Col 2",  "Set Col 3", "Tap rate"};
    for (uint32_t c = 1; c < 20; ++c) {
        ASSERT_NE(g->cells[c], nullptr) << c;
        EXPECT_STREQ(g->cells[c]->name, expected[c]) << c;
    }
    EXPECT_EQ(g->cells[3]->kind, exec_cue_stack);
    EXPECT_EQ(g->cells[4]->kind, exec_timing);
    EXPECT_EQ(g->cells[4]->link, 7);
    EXPECT_EQ(g->cells[16]->reference, 32768u);
    EXPECT_EQ(message(), "Assigned timing, rate, FX items");
}

// Rate, or an attribute chosen from the list, each as an Encoder-style item.
TEST_F(ExecuteWindow, EncoderItemsComeFromTheRateOrAttributeChoice) {
    make_grid(1, 3, 1);
    open_on(exe, 1, exec_view_design);
    console_window(exe)->cursor = 0;
    press_button(exe, 205);
    answer(exe, "18");
    EXPECT_STREQ(select_dialog_state.prompt, "Select encoder option");
    answer(exe, "1");
    ASSERT_EQ(execute_window_state(exe).pending, exec_dialog_attribute);
    EXPECT_STREQ(select_dialog_state.prompt, "Select attribute");
    // The attributes in their choosing order, each with its number.
    ASSERT_EQ(select_choice_count(), 64);
    const char* const first[] = {"0 Int", "1 Int Mode", "4 Pan", "5 Tilt", "46 Pos1", "47 Pos2"};
    for (int k = 0; k < 6; ++k) EXPECT_STREQ(select_choices()[k].text, first[k]) << k;
    EXPECT_STREQ(select_choices()[26].text, "13 Zoom");
    EXPECT_EQ(select_choices()[26].value, 13);
    answer(exe, "13");
    const ExecGrid* g = exec_grid_table[1];
    ASSERT_NE(g->cells[0], nullptr);
    EXPECT_EQ(g->cells[0]->kind, exec_encoder);
    EXPECT_EQ(g->cells[0]->reference, 1u);
    EXPECT_EQ(g->cells[0]->parameter, 13u);
    EXPECT_STREQ(g->cells[0]->name, "Zoo");
    EXPECT_TRUE(g->cells[0]->flags & exec_style_encoder);

    console_window(exe)->cursor = 1;
    press_button(exe, 205);
    answer(exe, "18");
    answer(exe, "0");
    ASSERT_NE(g->cells[1], nullptr);
    EXPECT_EQ(g->cells[1]->reference, 0u);
    EXPECT_STREQ(g->cells[1]->name, "Rate");
    EXPECT_TRUE(g->cells[1]->flags & exec_style_encoder);

    console_window(exe)->cursor = 2;   // no attribute past the table
    press_button(exe, 205);
    answer(exe, "18");
    answer(exe, "1");
    answer(exe, "99");
    EXPECT_EQ(g->cells[2], nullptr);
    EXPECT_EQ(execute_window_state(exe).pending, 0);
}

// The answer of an item dialog on an occupied cell changes nothing and says why.
TEST_F(ExecuteWindow, AnItemChosenForAnOccupiedCellIsRefusedOnTheCommandLine) {
    make_grid(1, 2, 1);
    add_exec_item(1, 0, exec_cue_stack, 0, "Stack", 0);
    open_on(exe, 1, exec_view_design);
    for (const char* special : {"23", "24", "27", "22"}) {
        SCOPED_TRACE(special);
        console_window(exe)->cursor = 0;
        press_button(exe, 205);
        answer(exe, special);
        answer(exe, "1");
        EXPECT_EQ(message(), "Entry not empty");
        EXPECT_EQ(exec_grid_table[1]->cells[0]->kind, exec_cue_stack);
        EXPECT_EQ(exec_grid_table[1]->cells[0]->next, nullptr);
        clear_command_line_message();
    }
    console_window(exe)->cursor = 1;
    press_button(exe, 205);
    answer(exe, "23");
    answer(exe, "4");
    EXPECT_STREQ(exec_grid_table[1]->cells[1]->name, "White Flick");
    EXPECT_EQ(message(), "");
}

// VIEW ITEM on a palette item points the palette view at it by type and number and opens it.
TEST_F(ExecuteWindow, ViewItemOnAPaletteOpensThePaletteViewOnIt) {
    register_window_type(palette_view_window_id, &palette_view_window_init);
    make_grid(1, 4, 1);
    add_exec_item(1, 0, exec_intensity_palette, 0, "I1", 0);
    add_exec_item(1, 1, exec_position_palette, 6, "P7", 0);
    add_exec_item(1, 2, exec_colour_palette, 4, "C5", 0);
    add_exec_item(1, 3, exec_beam_palette, 1, "B2", 0);
    open_on(exe, 1, exec_view_design);
    const uint16_t expected[4] = {0x1001, 0x2007, 0x3005, 0x4002};
    for (uint32_t c = 0; c < 4; ++c) {
        console_window(exe)->cursor = c;
        press_button(exe, 204);
        EXPECT_EQ(palette_view_state().palette_id, expected[c]) << c;
    }
    deliver();
    EXPECT_TRUE(window_is_open(palette_view_window_id));
}

TEST_F(ExecuteWindow, TimingItemsKeepOneTimeAndOneSpreadPerBlock) {
    make_grid(1, 3, 1);
    ExecGridItem* two = add_exec_item(1, 0, exec_timing, 2, "2 secs", 1);
    ExecGridItem* three = add_exec_item(1, 1, exec_timing, 3, "3 secs", 1);
    ExecGridItem* reverse = add_exec_item(1, 2, exec_timing, 6, "Reverse", 1);
    open_on(exe, 1, exec_view_execute);
    exec_item_press(exe, 1, 0);
    exec_item_press(exe, 1, 2);
    exec_item_press(exe, 1, 1);
    EXPECT_EQ(two->run_state & exec_run_on, 0);
    EXPECT_NE(three->run_state & exec_run_on, 0);
    EXPECT_NE(reverse->run_state & exec_run_on, 0);
}

// The fade a busking FX of the block takes comes from the block's active time item wherever its
// spread item stands.
TEST_F(ExecuteWindow, TheBlocksFxTimeComesFromItsTimeItemAheadOrBehindItsSpread) {
    struct Case {
        uint32_t first_code, second_code, value;
        float ticks;
    } cases[] = {{6, 2, 0, 66.6666f}, {2, 6, 0, 66.6666f}, {5, 4, 50, 50.0f}, {5, 9, 0, 0.0f}, {0, 8, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_code * 10 + c.second_code);
        clear_exec_grids();
        make_grid(1, 3, 1);
        add_exec_item(1, 0, exec_timing, c.first_code, "a", 4)->run_state = exec_run_on;
        ExecGridItem* second = add_exec_item(1, 1, exec_timing, c.second_code, "b", 4);
        second->run_state = exec_run_on;
        second->parameter = c.value;
        add_exec_item(1, 2, exec_busking_fx, 0, "Int Chase", 4);
        EXPECT_NEAR(exec_linked_time_ticks(1, 2), c.ticks, 0.001f);
    }
}

// Int Chase plays the show's "dim chase" wave on the block's group and stops it again.
TEST_F(ExecuteWindow, ABuskingFxButtonRunsItsStockWaveOnTheBlocksGroup) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(show_dir_path()) + "/fx"));
    for (uint32_t h = 0; h < 4; ++h) patch(1 + h, h + 1, generic_dimmer());
    ASSERT_TRUE(allocate_programmer());
    FxWave* w = create_fx_wave("dim chase", 1, 1, 4);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = 0;   // intensity
    w->default_spread = 1;
    w->default_size = 200;
    w->default_period = 33;
    char path[400];
    ASSERT_TRUE(fx_wave_file_path(path, sizeof path, "dim chase"));
    ASSERT_EQ(save_wave_file(path, w), 1);
    clear_fx_tables();   // the press reads it back from the fx folder
    for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
    ASSERT_EQ(record_group_from_selection(1), 1);
    deselect_all_heads();
    make_grid(1, 2, 1);
    add_exec_item(1, 0, exec_group, 0, "All", 1);
    ExecGridItem* chase = add_exec_item(1, 1, exec_busking_fx, 0, "Int Chase", 1);
    open_on(exe, 1, exec_view_execute);

    EXPECT_EQ(exec_item_press(exe, 1, 1), 1);
    ASSERT_EQ(programmer_cue->fx_count, 1);
    EXPECT_STREQ(programmer_cue->fx_list->wave->name, "dim chase");
    EXPECT_EQ(programmer_cue->fx_list->channel_count, 4u);
    EXPECT_NE(chase->run_state & exec_run_on, 0);
    EXPECT_EQ(selected_head_list.first, nullptr) << "the selection comes back";
    EXPECT_EQ(exec_item_press(exe, 1, 1), 1);
    EXPECT_EQ(programmer_cue->fx_count, 0);
    EXPECT_EQ(chase->run_state & exec_run_on, 0);

    // Without the wave file nothing runs, the operator is told, and the button goes on all the same.
    clear_fx_tables();
    QFile::remove(QString::fromUtf8(path));
    EXPECT_EQ(exec_item_press(exe, 1, 1), 1);
    EXPECT_EQ(programmer_cue->fx_count, 0);
    EXPECT_NE(chase->run_state & exec_run_on, 0);
    EXPECT_EQ(message(), "Can't open wve file");
    drain_engine_queue();   // the programmer went to the engine with the FX
    free_programmer();
}

// A colour busking FX takes the colours its block has armed and fades in with the block's time;
// the FX editor shows the wave it loaded.
TEST_F(ExecuteWindow, AColourBuskingFxTakesTheBlocksColoursAndTime) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(show_dir_path()) + "/fx"));
    for (uint32_t h = 0; h < 2; ++h) patch(1 + h, h + 1, generic_dimmer());
    ASSERT_TRUE(allocate_programmer());
    FxWave* w = create_fx_wave("2col", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = 0;
    char path[400];
    ASSERT_TRUE(fx_wave_file_path(path, sizeof path, "2col"));
    ASSERT_EQ(save_wave_file(path, w), 1);
    clear_fx_tables();
    make_grid(1, 4, 1);
    add_exec_item(1, 0, exec_timing, 1, "1 sec", 1)->run_state = exec_run_on;
    add_exec_item(1, 1, exec_busking_fx, 32768, "Col 1", 1)->parameter = 7;
    add_exec_item(1, 2, exec_busking_fx, 32769, "Col 2", 1)->parameter = 9;
    add_exec_item(1, 3, exec_busking_fx, 2, "2 Col", 1);
    open_on(exe, 1, exec_view_execute);
    select_head(1);
    select_head(2);

    EXPECT_EQ(exec_item_press(exe, 1, 3), 1);
    ASSERT_EQ(programmer_cue->fx_count, 1);
    const FxInstance& fx = *programmer_cue->fx_list;
    EXPECT_EQ(fx.fx_palettes[0], 7u);
    EXPECT_EQ(fx.fx_palettes[1], 9u);
    EXPECT_EQ(fx.fx_palettes[2], 0u);
    EXPECT_EQ(fx.fade_in, 33) << "one second";
    ASSERT_NE(chosen_fx_wave(), nullptr);
    EXPECT_STREQ(chosen_fx_wave()->name, "2col");
    choose_fx_wave(nullptr);
    drain_engine_queue();
    free_programmer();
}

// Stock waves on four dimmers in group 1, written to the show's fx folder the presses read.
class ExecBusking : public ExecuteWindow {
protected:
    void SetUp() override {
        ExecuteWindow::SetUp();
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(show_dir_path()) + "/fx"));
        for (uint32_t h = 0; h < 4; ++h) patch(1 + h, h + 1, generic_dimmer());
        ASSERT_TRUE(allocate_programmer());
        clear_fx_tables();
        for (const char* name : {"colflick", "2col"}) {
            FxWave* w = create_fx_wave(name, 1, 1, 4);
            ASSERT_NE(w, nullptr);
            w->attributes[0] = 0;
            w->default_size = 200;
            w->default_period = 33;
            char path[400];
            ASSERT_TRUE(fx_wave_file_path(path, sizeof path, name));
            ASSERT_EQ(save_wave_file(path, w), 1);
        }
        clear_fx_tables();
        for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
        ASSERT_EQ(record_group_from_selection(1), 1);
        deselect_all_heads();
    }
    void TearDown() override {
        free_programmer();
        clear_fx_tables();
        ExecuteWindow::TearDown();
    }
    static FxInstance* programmer_fx(const char* wave) {
        for (FxInstance* f = programmer_cue->fx_list; f; f = f->next)
            if (std::string(f->wave->name) == wave) return f;
        return nullptr;
    }
    static bool lit(const ExecGridItem* i) { return (i->run_state & exec_run_on) != 0; }
    QTemporaryDir data;
};

// A colour FX starts with the block's slot colours; an armed slot takes the next colour palette
// of the block and the running FX is recoloured; pressing another colour FX turns the first's
// button off but not its FX (here the other's wave file is missing, so only its button goes on).
TEST_F(ExecBusking, ColourSlotsFeedTheBlocksColourFx) {
    make_grid(1, 6, 1);
    add_exec_item(1, 0, exec_group, 0, "All", 1);
    ExecGridItem* two = add_exec_item(1, 1, exec_busking_fx, 2, "2 Col FX", 1);
    ExecGridItem* flick = add_exec_item(1, 2, exec_busking_fx, 1, "Col Flick", 1);
    ExecGridItem* col1 = add_exec_item(1, 3, exec_busking_fx, 32768, "Set Col 1", 1);
    ExecGridItem* col2 = add_exec_item(1, 4, exec_busking_fx, 32769, "Set Col 2", 1);
    add_exec_item(1, 5, exec_colour_palette, 4, "Blue", 1);
    col1->parameter = 7;
    open_on(exe, 1, exec_view_execute);

    EXPECT_EQ(exec_item_press(exe, 1, 1), 1);
    FxInstance* fx = programmer_fx("2col");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->fx_palettes[0], 7u);
    EXPECT_TRUE(lit(two));

    exec_item_press(exe, 1, 3);
    exec_item_press(exe, 1, 4);
    EXPECT_FALSE(lit(col1)) << "one slot is armed at a time";
    EXPECT_TRUE(lit(col2));
    EXPECT_EQ(exec_item_press(exe, 1, 5), 1);
    EXPECT_FALSE(lit(col2));
    EXPECT_EQ(col2->parameter, 4u);
    EXPECT_EQ(fx->fx_palettes[1], 4u);

    char path[400];
    ASSERT_TRUE(fx_wave_file_path(path, sizeof path, "colflick"));
    QFile::remove(QString::fromUtf8(path));
    exec_item_press(exe, 1, 2);
    EXPECT_TRUE(lit(flick));
    EXPECT_FALSE(lit(two));
    EXPECT_EQ(programmer_cue->fx_count, 1) << "the 2 Col FX keeps running";
    EXPECT_EQ(programmer_fx("2col"), fx);
}

// A lit Link palette of the block takes the pressed palette's values for the group's heads; then
// the pressed palette is the one lit.
TEST_F(ExecBusking, ALinkPaletteTakesThePressedPalettesValues) {
    for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
    const uint16_t from = create_palette_from_values(0, 100, 0, 0, 0, 0, "Half", 0);
    const uint16_t to = create_palette_from_values(0, 200, 0, 0, 0, 0, "Most", 0);
    deselect_all_heads();
    ASSERT_NE(from, 0);
    ASSERT_NE(to, 0);
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_group, 0, "All", 1);
    // Values without colour or position make beam palettes.
    ExecGridItem* link = add_exec_item(1, 1, exec_beam_palette, (to & 0xfff) - 1u, "Most", 1);
    link->flags |= exec_style_link;
    link->run_state = exec_run_on;
    ExecGridItem* pressed = add_exec_item(1, 2, exec_beam_palette, (from & 0xfff) - 1u, "Half", 1);
    open_on(exe, 1, exec_view_execute);
    EXPECT_EQ(exec_item_press(exe, 1, 2), 1);
    const Palette* p = *palette_slot(to);
    ASSERT_EQ(p->entry_count, 4u);
    for (uint32_t k = 0; k < p->entry_count; ++k) EXPECT_EQ(p->entries[k].level, 100) << k;
    EXPECT_FALSE(lit(link));
    EXPECT_TRUE(lit(pressed));
    EXPECT_EQ(selected_head_list.first, nullptr) << "the selection comes back";
    clear_palette_tables();
}

// Beside a group in its block, a palette is lit only while the group's own heads hold it, and
// Clear only while the group's heads are in the programmer; an unlinked Clear sees any head.
TEST_F(ExecBusking, APaletteAndClearInAGroupsBlockFollowTheGroupsHeads) {
    for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
    const uint16_t half = create_palette_from_values(0, 100, 0, 0, 0, 0, "Half", 0);
    deselect_all_heads();
    ASSERT_NE(half, 0);
    for (uint32_t h : {3u, 4u}) select_head(h);
    ASSERT_EQ(record_group_from_selection(2), 1);
    deselect_all_heads();
    make_grid(1, 4, 1)->flags = 0;   // boxes: plain on and off states
    add_exec_item(1, 0, exec_group, 1, "Back", 1);
    add_exec_item(1, 1, exec_beam_palette, (half & 0xfff) - 1u, "Half", 1);
    add_exec_item(1, 2, exec_special, 3, "Clear", 1);
    add_exec_item(1, 3, exec_special, 3, "Clear all", 0);
    open_on(exe, 1, exec_view_execute);
    const struct {
        std::vector<uint32_t> heads;   // given the palette, added to those before
        int32_t palette, block_clear, clear;
    } steps[] = {
        {{}, 2, 2, 2},
        {{1, 2}, 2, 2, 1},
        {{3}, 1, 1, 1},
    };
    for (const auto& c : steps) {
        for (uint32_t h : c.heads) select_head(h);
        if (!c.heads.empty()) {
            ASSERT_EQ(apply_palette_to_selected_heads(half, ~uint64_t(0), false, nullptr), 1);
        }
        deselect_all_heads();
        title(exe);
        EXPECT_EQ(cell_state(exe, 0, 1), c.palette) << c.heads.size();
        EXPECT_EQ(cell_state(exe, 0, 2), c.block_clear) << c.heads.size();
        EXPECT_EQ(cell_state(exe, 0, 3), c.clear) << c.heads.size();
    }
    clear_palette_tables();
}

// REC on a cue item makes a new stack that starts with the cue and takes the programmer as its next
// step; REC on an empty cell records a stack and puts it there; REC on a macro records nothing.
TEST_F(ExecBusking, RecordOnACueItemStartsAStackWithTheCue) {
    apply_pending_commands_on_enter();
    register_window_type(stack_store_window_id, &cue_stack_store_window_init);
    open_window(stack_store_window_id);
    for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
    const uint16_t half = create_palette_from_values(0, 100, 0, 0, 0, 0, "Half", 0);
    ASSERT_EQ(apply_palette_to_selected_heads(half, ~uint64_t(0), false, nullptr), 1);
    cue_table[7] = new_cue(7, 0, 0);
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_cue, 6, "Look", 0);
    add_exec_item(1, 2, exec_macro, 0, "M", 0);
    open_on(exe, 1, exec_view_design);
    apply_mode(exe, mode_record, 0);
    const CueStack* made = cue_stack_table[1];
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->step_count, 2);
    EXPECT_EQ(made->steps[0].cue_number, 7);
    EXPECT_EQ(exec_cell_item(exec_grid(1), 0)->kind, exec_cue) << "the cue item stays";

    apply_mode(exe, mode_record, 1);
    ASSERT_NE(cue_stack_table[2], nullptr);
    const ExecGridItem* shown = exec_cell_item(exec_grid(1), 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind, exec_cue_stack);
    EXPECT_EQ(shown->reference, 1u);

    apply_mode(exe, mode_record, 2);
    EXPECT_EQ(cue_stack_table[3], nullptr);
    deselect_all_heads();
    clear_palette_tables();
}

// An attribute encoder shows the first selected head's programmed level beside its name, and the
// level as its bar; without a selection only the name.
TEST_F(ExecBusking, AnAttributeEncoderShowsTheSelectedHeadsProgrammedValue) {
    for (uint32_t h = 0; h < 4; ++h) select_head(1 + h);
    const uint16_t half = create_palette_from_values(0, 100, 0, 0, 0, 0, "Half", 0);
    ASSERT_EQ(apply_palette_to_selected_heads(half, ~uint64_t(0), false, nullptr), 1);
    make_grid(1, 1, 1);
    ExecGridItem* e = add_exec_item(1, 0, exec_encoder, 1, "Dim", 0);
    e->parameter = 0;
    open_on(exe, 1, exec_view_execute);
    WindowCell cell{};
    execute_item_text(exe, 0, &cell);
    EXPECT_EQ(std::string(cell.text2), "Dim 39%");   // 100 of 255 in the default display
    EXPECT_EQ(cell.value, 100);
    deselect_all_heads();
    WindowCell plain{};
    execute_item_text(exe, 0, &plain);
    EXPECT_EQ(std::string(plain.text2), "Dim");
    EXPECT_EQ(plain.value, 0);
    clear_palette_tables();
}

// Taps give the block's FX their speed; too few taps turn Tap rate off and change nothing.
// Fade and Snap set the crossfade, Parts the parts and width.
TEST_F(ExecBusking, TapFadeAndPartsReachTheBlocksFx) {
    make_grid(1, 6, 1);
    add_exec_item(1, 0, exec_group, 0, "All", 1);
    add_exec_item(1, 1, exec_busking_fx, 1, "Col Flick", 1);
    ExecGridItem* tap = add_exec_item(1, 2, exec_fx_param, 0, "Tap rate", 1);
    ExecGridItem* fade = add_exec_item(1, 3, exec_fx_param, 1, "Fade", 1);
    ExecGridItem* snap = add_exec_item(1, 4, exec_fx_param, 2, "Snap", 1);
    ExecGridItem* parts = add_exec_item(1, 5, exec_fx_param, 4, "Parts 3", 1);
    tap->parameter = 1000;
    open_on(exe, 1, exec_view_execute);
    exec_item_press(exe, 1, 1);
    FxInstance* fx = programmer_fx("colflick");
    ASSERT_NE(fx, nullptr);
    const uint32_t period = fx->period_ms;

    tap->run_state = exec_run_on;
    exec_item_press(exe, 1, 2);
    EXPECT_FALSE(lit(tap));
    EXPECT_EQ(tap->parameter, 1000u);
    EXPECT_EQ(fx->period_ms, period);
    engine::engine_tick = 1050;
    exec_item_press(exe, 1, 2);
    EXPECT_TRUE(lit(tap));
    EXPECT_EQ(tap->parameter, 1500u);
    EXPECT_EQ(fx->period_ms, 1500u);

    exec_item_press(exe, 1, 4);
    EXPECT_EQ(fx->xfade, 0);
    exec_item_press(exe, 1, 3);
    EXPECT_TRUE(lit(fade));
    EXPECT_FALSE(lit(snap));
    EXPECT_EQ(fx->xfade, 1000);

    exec_item_press(exe, 1, 5);
    EXPECT_EQ(fx->options >> 9, 2) << "three parts";
    EXPECT_EQ(fx->width, 333);
    exec_item_press(exe, 1, 5);
    EXPECT_FALSE(lit(parts));
    EXPECT_EQ(fx->options >> 9, 0);
    EXPECT_EQ(fx->width, 250);
}

// A tapped block sets the chase speed of its tested stack under the stack's tap multiplier.
TEST_F(ExecuteWindow, ATapReachesATestedChaseUnderItsTapMultiplier) {
    struct Case {
        uint16_t multiplier;
        uint32_t speed;
    } cases[] = {{0, 1500}, {1, 750}, {3, 4500}, {0xffff, 2000}};
    for (const Case& c : cases) {
        cue_table[1] = new_cue(1, 0, 0);
        CueStack* s = new_cue_stack(1);
        s->steps = new_cue_steps(1);
        s->step_count = 1;
        s->steps[0].cue_number = 1;
        s->steps[0].step_flags = step_follows_chase;
        s->chase_step_ms = 2000;
        s->option_word_11 = c.multiplier;
        cue_stack_table[1] = s;
        ASSERT_EQ(test_cue_stack(1, 256, false), 1);
        clear_exec_grids();
        reset_execute_windows();
        make_grid(1, 2, 1);
        add_exec_item(1, 0, exec_cue_stack, 0, "CS1", 1);
        add_exec_item(1, 1, exec_fx_param, 0, "Tap rate", 1);
        open_on(exe, 1, exec_view_execute);
        engine::engine_tick = 1000;
        exec_item_press(exe, 1, 1);
        engine::engine_tick = 1050;
        exec_item_press(exe, 1, 1);
        EXPECT_EQ(s->chase_step_ms, c.speed) << c.multiplier;
        reset_test_state();
        clear_cue_tables();
    }
}

// Snap and Fade on a block set the crossfade of its tested chase, and the fades that followed
// their delays follow the crossfade again, so that a Snap snaps every attribute.
TEST_F(ExecuteWindow, SnapAndFadeGiveATestedChaseItsCrossfadeOnEveryFade) {
    playback_hooks().recalc_chase_timing = &recalc_stack_chase_timing;   // as the console wires it
    cue_table[1] = new_cue(1, 0, 0);
    CueStack* s = new_cue_stack(1);
    s->steps = new_cue_steps(1);
    s->step_count = 1;
    s->steps[0].cue_number = 1;
    s->steps[0].step_flags = step_follows_chase;
    s->chase_step_ms = 1500;
    s->chase_crossfade = 128;
    cue_stack_table[1] = s;
    ASSERT_EQ(test_cue_stack(1, 256, false), 1);
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_cue_stack, 0, "CS1", 1);
    add_exec_item(1, 1, exec_fx_param, 1, "Fade", 1);
    add_exec_item(1, 2, exec_fx_param, 2, "Snap", 1);
    open_on(exe, 1, exec_view_execute);
    struct Case {
        uint32_t cell;
        uint16_t crossfade;
    } cases[] = {{2, 0}, {1, 256}};
    for (const Case& c : cases) {
        s->chase_flags = 0x1f;   // every fade filled its step after its delay
        exec_item_press(exe, 1, c.cell);
        EXPECT_EQ(s->chase_crossfade, c.crossfade) << c.cell;
        EXPECT_EQ(s->chase_flags & 0x3fff, 0u) << c.cell;
        EXPECT_EQ(s->pos_fade, s->chase_xfade_ticks) << c.cell;
    }
    reset_test_state();
    clear_cue_tables();
    reset_playback_hooks();
}

// A Rate encoder under a tested stack (past another encoder) slows it by the typed number.
TEST_F(ExecuteWindow, ARateEncoderLowersTheRateOfTheStackAboveIt) {
    cue_table[1] = new_cue(1, 0, 0);
    CueStack* s = new_cue_stack(1);
    s->steps = new_cue_steps(1);
    s->step_count = 1;
    s->steps[0].cue_number = 1;
    s->steps[0].cue_id = 1;
    cue_stack_table[1] = s;
    ASSERT_EQ(test_cue_stack(1, 256, false), 1);
    int p = -1;
    ASSERT_TRUE(get_stack_test_playback(1, &p));
    make_grid(1, 1, 3);
    add_exec_item(1, 0, exec_cue_stack, 0, "CS1", 0);
    add_exec_item(1, 1, exec_encoder, 0, "Rate", 0);
    add_exec_item(1, 2, exec_encoder, 0, "Rate", 0);
    open_on(exe, 1, exec_view_execute);
    EXPECT_EQ(cell(exe, 2, 0), "Rate 100%");
    struct Case {
        const char* typed;
        uint16_t rate;
        const char* shown;
    } cases[] = {{"", 256, "Rate 100%"}, {"64", 192, "Rate 75%"}, {"500", 0, "Rate 0%"}};
    for (const Case& c : cases) {
        set_command_line_text(c.typed);
        EXPECT_EQ(exec_item_press(exe, 1, 2), 1);
        EXPECT_EQ(playback_state.speed_rate[p], c.rate) << c.typed;
        EXPECT_EQ(cell(exe, 2, 0), c.shown) << c.typed;
    }
    reset_test_state();
    clear_cue_tables();   // the stack with its step
}

TEST_F(ExecuteWindow, ABlocksTimeAndSpreadAreTypedBeforeItsPalette) {
    make_grid(1, 3, 1);
    add_exec_item(1, 0, exec_timing, 1, "1 sec", 2)->run_state = exec_run_on;
    add_exec_item(1, 1, exec_timing, 8, "In to Out", 2)->run_state = exec_run_on;
    add_exec_item(1, 2, exec_colour_palette, 0, "Red", 2);
    exec_timing_to_command_line(1, 2);
    EXPECT_STREQ(command_line_text, "0.990000*-");
}

TEST_F(ExecuteWindow, EnterWithDoubleSlashShowsTheCellsOscAddressAndPressesNothing) {
    make_grid(4, 4, 4);
    add_exec_item(4, 12, exec_cue_stack, 7, "Go", 0);
    open_on(exe, 4, exec_view_execute);
    record_store_selections();
    console_window(exe)->cursor = 12;
    answer(exe, "//");
    EXPECT_EQ(message(), "OSC string: /exec/4/13");
    EXPECT_STREQ(command_line_text, "");
    EXPECT_TRUE(stack_selections.empty());
    // The message clears after a second of base-task passes.
    for (int pass = 0; pass < 33; ++pass) exec_message_countdown();
    EXPECT_EQ(message(), "");
}

// OSC presses the page and the 0-based cell of "/exec/<page>/<cell + 1>" with window 27 acting;
// the item toggles through its store window.
TEST_F(ExecuteWindow, TheOscPressOfPageFourCellThirteenSelectsItsStackEachTime) {
    make_grid(4, 4, 4);
    add_exec_item(4, 12, exec_cue_stack, 7, "Go", 0);
    open_on(exe, 1, exec_view_execute);
    record_store_selections();
    EXPECT_EQ(exec_item_press(exe, 4, 12), 1);
    EXPECT_EQ(exec_item_press(exe, 4, 12), 1);
    EXPECT_EQ(stack_selections, (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(exec_item_press(exe, 4, 16), 0);
    EXPECT_EQ(exec_item_press(exe, 5, 0), 0);
    EXPECT_EQ(exec_item_press(exe, 4, 0), 0);   // an empty cell does nothing
}

// The same call with the CUE STORE window behind the item: each press toggles the cue's test on
// a playback of its own.
TEST_F(ExecuteWindow, TheOscPressTogglesACueItemsTestPlayback) {
    register_window_type(cue_store_window_id, &cue_store_window_init);
    open_window(cue_store_window_id);
    cue_table[13] = new_cue(13, 0, 0);
    make_grid(4, 4, 4);
    add_exec_item(4, 12, exec_cue, 12, "Q13", 0);
    EXPECT_EQ(exec_item_press(exe, 4, 12), 1);
    int playback = -1;
    ASSERT_TRUE(get_cue_test_playback(13, &playback));
    EXPECT_EQ(get_cue_test_level(13), 256);
    EXPECT_EQ(playback_state.test_level[playback], 256);
    EXPECT_EQ(exec_item_press(exe, 4, 12), 1);
    EXPECT_EQ(get_cue_test_level(13), 0);
    reset_test_state();
}

TEST_F(ExecuteWindow, GridSizeAnswersResizeRemoveOrRefuse) {
    ExecGrid* g = make_grid(1, 10, 2);
    add_exec_item(1, 3, exec_macro, 0, "keep", 0);
    add_exec_item(1, 17, exec_macro, 1, "gone", 0);
    open_on(exe, 1, exec_view_design);
    struct Case {
        const char* typed;
        const char* said;
        uint16_t columns, rows;
    } cases[] = {{"5/4", "Set grid size", 5, 4}, {"0/5", "Invalid size", 5, 4}, {"41/2", "Invalid size", 5, 4}};
    for (const Case& c : cases) {
        type_text(c.typed);
        press_button(exe, 209);
        g = exec_grid_table[1];
        EXPECT_EQ(message(), c.said) << c.typed;
        EXPECT_EQ(g->columns, c.columns) << c.typed;
        EXPECT_EQ(g->rows, c.rows) << c.typed;
    }
    EXPECT_STREQ(g->cells[3]->name, "keep");
    for (uint32_t c = 0; c < 20; ++c) {
        if (c == 3) continue;
        EXPECT_EQ(g->cells[c], nullptr) << c;
    }
    type_text("0/0");
    press_button(exe, 209);
    EXPECT_EQ(exec_grid_table[1], nullptr);
    EXPECT_EQ(message(), "Grid removed");
    type_text("6");
    press_button(exe, 209);
    ASSERT_NE(exec_grid_table[1], nullptr);
    EXPECT_EQ(exec_grid_table[1]->columns, 6);
    EXPECT_EQ(exec_grid_table[1]->rows, 6);
    // Nothing typed: the size is asked for on the keypad.
    press_button(exe, 209);
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter grid size width/height");
    EXPECT_EQ(keyboard_dialog_state.keypad, 1);
    answer(exe, "3/2");
    EXPECT_EQ(exec_grid_table[1]->columns, 3);
    EXPECT_EQ(exec_grid_table[1]->rows, 2);
}

// A renumbered cue follows into the first item of each cell that names it; a second item of a
// cell keeps its number, and other types with the same number stay.
TEST_F(ExecuteWindow, RenumberedTargetsMoveTheFirstItemOfEachCell) {
    make_grid(1, 3, 1);
    make_grid(2, 2, 1);
    ExecGridItem* first = add_exec_item(1, 0, exec_cue, 4, "first", 0);
    ExecGridItem* second = add_exec_item(1, 0, exec_cue, 4, "second", 0);
    ExecGridItem* stack = add_exec_item(1, 1, exec_cue_stack, 4, "stack", 0);
    ExecGridItem* other = add_exec_item(2, 1, exec_cue, 4, "other", 0);
    ExecGridItem* elsewhere = add_exec_item(2, 0, exec_cue, 5, "elsewhere", 0);
    ASSERT_EQ(first->next, second);
    EXPECT_EQ(renumber_exec_targets(exec_type_cue, 4, 9), 1);
    EXPECT_EQ(first->reference, 9u);
    EXPECT_EQ(second->reference, 4u);
    EXPECT_EQ(stack->reference, 4u);
    EXPECT_EQ(other->reference, 9u);
    EXPECT_EQ(elsewhere->reference, 5u);
}

TEST_F(ExecuteWindow, SetRegionGivesSelectedCellsTheFirstFreeLink) {
    make_grid(1, 4, 2);
    add_exec_item(1, 0, exec_macro, 0, "a", 1);
    add_exec_item(1, 1, exec_macro, 1, "b", 3);
    add_exec_item(1, 4, exec_macro, 2, "c", 0);
    open_on(exe, 1, exec_view_design);
    ConsoleWindow* w = console_window(exe);
    w->state |= window_selection;
    w->range_anchor = 4;
    w->range_end = 7;
    press_button(exe, 207);
    const ExecGrid* g = exec_grid_table[1];
    for (uint32_t c = 4; c < 8; ++c) {
        ASSERT_NE(g->cells[c], nullptr) << c;
        EXPECT_EQ(g->cells[c]->link, 2) << c;
    }
    EXPECT_EQ(g->cells[5]->kind, exec_placeholder);
    EXPECT_EQ(message(), "Set region for button(s)");
    EXPECT_FALSE(w->state & window_selection);
    // A window set to keep its selection keeps it through CLEAR REGION.
    w->flags |= window_flag_keep_selection;
    w->state |= window_selection;
    key_down[key_shift] = 1;
    press_button(exe, 207);
    key_down[key_shift] = 0;
    EXPECT_EQ(g->cells[4]->link, 0);
    EXPECT_TRUE(w->state & window_selection);
    w->flags &= uint16_t(~window_flag_keep_selection);
}

// Picture names kept in shows become data-folder paths only when every part is a plain name.
TEST_F(ExecuteWindow, PictureNamesThatLeaveTheDataFolderAreRefused) {
    struct Case {
        const char* stored;
        bool kept;
    } cases[] = {{"show/wall.png", true},   {"wall.png", true},        {"../wall.png", false},
                 {"show/../../x.png", false}, {"/etc/wall.png", false}, {"show\\wall.png", false},
                 {"show//wall.png", false},  {"", false},               {"C:/wall.png", false}};
    for (const Case& c : cases) EXPECT_EQ(!exec_data_file_path(c.stored).empty(), c.kept) << c.stored;
}

TEST_F(ExecuteWindow, AWallpaperMustBeAPictureInTheShowFolder) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    const QString show = QString::fromUtf8(data_path_utf8(show_dir_path()));
    QDir().mkpath(show + "/sub");
    for (const QString& f : {show + "/wall.png", show + "/sub/deep.png", data.path() + "/outside.png", show + "/notes.txt"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    char out[160];
    struct Case {
        QString chosen;
        bool kept;
    } cases[] = {{show + "/wall.png", true},          {show + "/sub/deep.png", false},
                 {show + "/../outside.png", false},    {data.path() + "/outside.png", false},
                 {show + "/notes.txt", false},         {show + "/missing.png", false}};
    for (const Case& c : cases)
        EXPECT_EQ(exec_chosen_picture(c.chosen.toUtf8().constData(), show_dir_path(), out, sizeof out), c.kept)
            << c.chosen.toStdString();
    ASSERT_TRUE(exec_chosen_picture((show + "/wall.png").toUtf8().constData(), show_dir_path(), out, sizeof out));
    EXPECT_STREQ(out, "show/wall.png");
    // A show's own wallpaper name that climbs out is never drawn.
    ExecGrid* g = make_grid(1, 1, 1);
    std::snprintf(g->wallpaper, sizeof g->wallpaper, "%s", "show/../outside.png");
    open_on(exe, 1, exec_view_execute);
    EXPECT_EQ(execute_background_picture(exe), 0);
    std::snprintf(g->wallpaper, sizeof g->wallpaper, "%s", out);
    EXPECT_EQ(execute_background_picture(exe), 1);
}

// The wallpaper is named by the window's background slot as it paints: a page whose grid gets a
// wallpaper shows it on the next paint, and loses it when the grid drops it.
TEST_F(ExecuteWindow, TheBackgroundSlotPaintsTheGridsWallpaper) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    const QString show = QString::fromUtf8(data_path_utf8(show_dir_path()));
    QDir().mkpath(show);
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(show + "/wall.png"));
    ExecGrid* g = make_grid(1, 1, 1);
    open_on(exe, 1, exec_view_execute);
    ConsoleWindow* w = console_window(exe);
    ASSERT_NE(w->paintTitle, nullptr);
    w->callbacks.refreshItems = nullptr;   // no title pass: only the paint may name it
    std::snprintf(g->wallpaper, sizeof g->wallpaper, "%s", "show/wall.png");
    w->repaint_all = 1;
    grab(exe);
    EXPECT_STREQ(w->background, "show/wall.png");
    g->wallpaper[0] = 0;
    w->repaint_all = 1;
    grab(exe);
    EXPECT_STREQ(w->background, "");
    w->callbacks.refreshItems = &execute_draw_title;
}

int hardware_present = 0;

TEST_F(ExecuteWindow, PowerOffActsOnlyWhenSetupAllowsItOnConsoleHardware) {
    set_subsystem_hook(SubsystemHook::console_hardware_present, [](const HookArgs&) { return hardware_present; });
    ASSERT_GE(setup_option_index(opt_allow_remote_power_off), 0);
    make_grid(1, 1, 1);
    add_exec_item(1, 0, exec_special, 20, "Power off", 0);
    struct Case {
        uint32_t allowed;
        int hardware;
        uint32_t shutdown;
        const char* said;
    } cases[] = {{0, 1, 0, "Power off is not allowed in Setup"},
                 {1, 0, 0, "Power off needs the console hardware"},
                 {1, 1, 2, "Shutting down system...please wait"}};
    for (const Case& c : cases) {
        shutdown_request = 0;
        set_setup_value(opt_allow_remote_power_off, c.allowed);
        hardware_present = c.hardware;
        // The press OSC, serial, DMX input and remote triggers use.
        EXPECT_EQ(exec_item_press(exe, 1, 0), 1);
        EXPECT_EQ(shutdown_request, c.shutdown) << c.said;
        EXPECT_EQ(message(), c.said);
    }
    set_setup_value(opt_allow_remote_power_off, 0);
    shutdown_request = 0;
}

TEST_F(ExecuteWindow, TheExecutePasswordIsSetTwiceKeptHashedAndComparedWithoutCase) {
    make_grid(1, 1, 1);
    open_on(exe, 1, exec_view_design);
    focus_window(exe);
    press_button(exe, 210);
    answer(exe, "3");   // Set Password
    answer(exe, "Secret");
    answer(exe, "other");
    EXPECT_EQ(message(), "Failed");
    EXPECT_FALSE(exec_password_set());
    press_button(exe, 210);
    answer(exe, "3");
    answer(exe, "Secret");
    answer(exe, "SECRET");
    EXPECT_EQ(message(), "Changed password");
    EXPECT_TRUE(exec_password_set());
    EXPECT_STREQ(execute_window_state(exe).new_password, "");
    EXPECT_TRUE(check_exec_password("secret"));
    EXPECT_FALSE(check_exec_password("secrets"));
}

TEST_F(ExecuteWindow, WrongPasswordsAreThrottledOnTheEngineClock) {
    set_exec_password("lamp");
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(check_exec_password("nope"));
    // Three wrong entries: even the right one waits ten seconds.
    EXPECT_FALSE(check_exec_password("lamp"));
    EXPECT_EQ(message(), "Too many wrong passwords - wait before trying again");
    engine::engine_tick += 9 * 33;
    EXPECT_FALSE(check_exec_password("lamp"));
    engine::engine_tick += 33;
    EXPECT_TRUE(check_exec_password("LAMP"));
    // A success starts the count again.
    EXPECT_FALSE(check_exec_password("nope"));
    EXPECT_TRUE(check_exec_password("lamp"));
}

TEST_F(ExecuteWindow, AWrongEntryLeavesExecuteOnlyModeOn) {
    set_exec_password("lamp");
    set_execute_only(true);
    open_on(exe, 1, exec_view_design);
    request_quit();
    EXPECT_EQ(execute_window_state(exe).pending, exec_dialog_quit);
    answer(exe, "n");
    EXPECT_EQ(execute_window_state(exe).pending, exec_dialog_unlock);
    answer(exe, "nope");
    EXPECT_TRUE(execute_only());
    request_quit();
    answer(exe, "n");
    answer(exe, "LAMP");
    EXPECT_FALSE(execute_only());
}

// The key lock's "Enter password": only a text equal to the execute password unlocks (the empty
// text when none is set); the message line is cleared whatever was typed.
TEST_F(ExecuteWindow, TheKeyLockOpensOnlyForTheExecutePasswordAndClearsTheMessageLine) {
    const struct {
        const char* password;
        const char* typed;
        bool unlocked;
    } cases[] = {
        {"lamp", "LAMP", true}, {"lamp", "nope", false}, {"", "", true}, {"", "anything", false},
    };
    make_grid(1, 2, 1);   // the cursor cell is no CLOSE cell: the second is empty
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.typed);
        set_exec_password(c.password);
        open_on(exe, 1, exec_view_max);
        execute_window_state(exe).key_lock = 1;
        request_quit();
        ASSERT_EQ(execute_window_state(exe).pending, exec_dialog_key_lock);
        post_command_line_message("Enter password", false);
        answer(exe, c.typed);
        EXPECT_EQ(execute_window_state(exe).key_lock, c.unlocked ? 0 : 1);
        EXPECT_EQ(execute_window_state(exe).view, exec_view_max);
        EXPECT_EQ(message(), "");
        execute_window_state(exe).key_lock = 0;
        set_execute_view(exe, exec_view_design);
    }
}

// A reset asked with SHIFT held and declined leaves no restart behind for a later stop.
TEST_F(ExecuteWindow, ADeclinedResetLeavesNoRestart) {
    set_execute_only(true);
    open_on(exe, 1, exec_view_design);
    key_down[key_shift] = 1;
    request_quit();
    key_down[key_shift] = 0;
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Reset desk?");
    EXPECT_TRUE(shutdown_reset);
    answer(exe, "n");
    EXPECT_FALSE(shutdown_reset);
    EXPECT_EQ(shutdown_request, 0u);
}

// The marker that quits without a question counts only in the data folder.
TEST_F(ExecuteWindow, TheQuitMarkerWorksOnlyInsideTheDataFolder) {
    QTemporaryDir data, elsewhere;
    ASSERT_TRUE(data.isValid() && elsewhere.isValid());
    set_data_folder(data.path());
    QFile outside(elsewhere.path() + "/" + quit_marker_file);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    set_execute_only(true);
    open_on(exe, 1, exec_view_design);
    request_quit();
    EXPECT_EQ(shutdown_request, 0u);
    EXPECT_EQ(execute_window_state(exe).pending, exec_dialog_quit);
    execute_window_state(exe).pending = 0;
    QFile inside(data.path() + "/" + quit_marker_file);
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    request_quit();
    EXPECT_EQ(shutdown_request, 1u);
    EXPECT_EQ(execute_window_state(exe).pending, 0);
}

TEST_F(ExecuteWindow, OutsideExecuteOnlyModeCloseOnlyLeavesTheMaxView) {
    make_grid(1, 1, 1);
    open_on(exe, 1, exec_view_max);
    request_quit();
    EXPECT_EQ(execute_window_state(exe).view, exec_view_design);
    EXPECT_EQ(shutdown_request, 0u);
}

// The CLOSE key a window key sends first ends the full screen; under the key lock it only asks
// for the password and the full screen stays.
TEST_F(ExecuteWindow, CloseSentToTheFullScreenEndsItUnlessTheKeyLockAsks) {
    make_grid(1, 1, 1);
    // As the console wires it: a close of the full screen is EXECUTE's quit request.
    const auto before = window_hooks().request_quit;
    window_hooks().request_quit = &request_quit;
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        open_on(exe, 1, exec_view_max);
        execute_window_state(exe).key_lock = locked ? 1 : 0;
        ASSERT_TRUE(execute_grid_mode());
        send_window_message(exe, message_command, command_key, window_key_press | 186);
        EXPECT_EQ(execute_window_state(exe).view, locked ? exec_view_max : exec_view_design);
        EXPECT_EQ(execute_window_state(exe).pending, locked ? exec_dialog_key_lock : 0);
        EXPECT_EQ(shutdown_request, 0u);
        execute_window_state(exe).key_lock = 0;
        execute_window_state(exe).pending = 0;
        set_execute_view(exe, exec_view_design);
    }
    window_hooks().request_quit = before;
}

TEST_F(ExecuteWindow, AUserPasswordInAnotherCaseIsRefused) {
    user_table[2].rights = user_operator;
    std::snprintf(user_table[2].name, sizeof user_table[2].name, "%s", "Ann");
    ASSERT_TRUE(set_user_password(2, "Pass"));
    make_grid(1, 1, 1);
    add_exec_item(1, 0, exec_special, 28, "User Ann", 0)->parameter = 2;
    open_on(exe, 1, exec_view_execute);
    console_window(exe)->cursor = 0;
    exec_item_press(exe, 1, 0);
    ASSERT_EQ(execute_window_state(exe).pending, exec_dialog_user_password);
    answer(exe, "pass");
    EXPECT_EQ(message(), "Invalid password");
    EXPECT_NE(current_user, 2);
    exec_item_press(exe, 1, 0);
    answer(exe, "Pass");
    EXPECT_EQ(current_user, 2);
}

}  // namespace

namespace {

// The timecode items follow the simulation's on and running bits and show the timecode; a setup
// option item is on while the option has its value.
TEST_F(ExecuteWindow, TimecodeAndSetupOptionItemsShowTheirState) {
    make_grid(1, 5, 1)->flags = 0;   // boxes: plain on and off states
    add_exec_item(1, 0, exec_clock, 0, "TC", 0);
    add_exec_item(1, 1, exec_clock, 2, "TC Sim", 0);
    add_exec_item(1, 2, exec_clock, 3, "Start TC", 0);
    add_exec_item(1, 3, exec_clock, 4, "Stop TC", 0);
    ExecGridItem* option = add_exec_item(1, 4, exec_setup_option, 45, "Never", 0);
    option->parameter = 1;
    open_on(exe, 1, exec_view_execute);
    struct Case {
        uint16_t clock_bits;
        int32_t sim, start, stop;
    };
    for (const Case& c : {Case{0, 2, 2, 2}, Case{0x4, 1, 2, 1}, Case{0x4 | 0x8, 1, 1, 2}}) {
        engine::timecode_state.store(c.clock_bits);
        title(exe);
        EXPECT_EQ(cell_state(exe, 0, 1), c.sim) << c.clock_bits;
        EXPECT_EQ(cell_state(exe, 0, 2), c.start) << c.clock_bits;
        EXPECT_EQ(cell_state(exe, 0, 3), c.stop) << c.clock_bits;
    }
    engine::timecode_state.store(0);
    engine::current_timecode_published.store(360000 + 6000 * 2 + 300 + 4);
    title(exe);
    EXPECT_EQ(cell(exe, 0, 0), "1/02/03.04");
    engine::current_timecode_published.store(0);
    EXPECT_EQ(cell_state(exe, 0, 4), 2);
    set_setup_value(45, 1);
    EXPECT_EQ(cell_state(exe, 0, 4), 1);
    set_setup_value(45, 0);
}

// A setup option item sets its option as SETUP does: the option's follow-up runs, and a value that
// is none of the option's choices leaves it as it was.
TEST_F(ExecuteWindow, ASetupOptionItemSetsItsOptionAsSetupDoes) {
    make_grid(1, 2, 1)->flags = 0;
    add_exec_item(1, 0, exec_setup_option, 15, "Tracking", 0)->parameter = 1;   // "Programmer tracking" Yes
    add_exec_item(1, 1, exec_setup_option, 45, "Odd", 0)->parameter = 7;        // "Confirmation requests"
    open_on(exe, 1, exec_view_execute);
    const StackDefaults defaults = stack_defaults;
    exec_item_press(exe, 1, 0);
    EXPECT_EQ(setup_value(15), 1u);
    EXPECT_TRUE(stack_defaults.multi.option_a & 0x200000);   // "Recalculate state on jumps" for several cues
    EXPECT_EQ(message(), "Tracking on (cue stack default parameters modified)");
    exec_item_press(exe, 1, 1);
    EXPECT_EQ(setup_value(45), 0u);
    stack_defaults = defaults;
    set_setup_value(15, 0);
}

// The time left until the next scheduled event and its name, "Unamed event" without a text; a
// daily event that has passed counts from tomorrow, a dated one leaves nothing.
TEST_F(ExecuteWindow, ScheduleItemsCountDownToTheNextEvent) {
    // The local day is read in UTC here, so the fixed instant below is 18:00:00.
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    platform::ManualClock fake;
    fake.wall_base_s = 1798308000;   // 2026-12-26 18:00:00 UTC, a Saturday
    platform::set_clock(&fake);
    sunrise_time = int32_t(fake.wall_base_s - 10 * 3600);
    sunset_time = int32_t(fake.wall_base_s - 2 * 3600);
    Automation event{};
    event.trigger = trigger_scheduled;
    event.trigger_mode = 19 * 360000 + 30 * 6000 + 500;   // 19:30:05
    automation_list = &event;
    make_grid(1, 2, 1);
    add_exec_item(1, 0, exec_clock, 8, "", 0);
    add_exec_item(1, 1, exec_clock, 9, "", 0);
    open_on(exe, 1, exec_view_execute);
    EXPECT_EQ(cell(exe, 0, 0), "01:30:05");
    EXPECT_EQ(cell(exe, 0, 1), "Unamed event");
    char text[] = "Doors open";
    event.text = text;
    title(exe);
    EXPECT_EQ(cell(exe, 0, 1), "Doors open");
    fake.advance_ms(2 * 3600 * 1000);   // 20:00: tomorrow's 19:30:05
    title(exe);
    EXPECT_EQ(cell(exe, 0, 0), "23:30:05");
    EXPECT_EQ(cell(exe, 0, 1), "Doors open");
    std::snprintf(event.name, sizeof event.name, "F");   // Saturdays only: today's has passed
    title(exe);
    EXPECT_EQ(cell(exe, 0, 0), "");
    EXPECT_EQ(cell(exe, 0, 1), "");
    automation_list = nullptr;
    platform::set_clock(nullptr);
    if (zone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace

namespace {

// Pressing timecode items drives the timecode simulation: TC Sim toggles it, Start runs it and
// jumps to a typed time, Stop halts it, Restart jumps to the time typed last.
TEST_F(ExecuteWindow, TimecodeItemsRunTheSimulationAndJumpToTypedTimes) {
    make_grid(1, 4, 1);
    for (uint32_t code = 2; code <= 5; ++code) add_exec_item(1, code - 2, exec_clock, code, "", 0);
    open_on(exe, 1, exec_view_execute);
    engine::timecode_state.store(0);
    exec_item_press(exe, 1, 0);
    EXPECT_EQ(engine::timecode_state.load(), 0x4);
    type_text("1:00");
    exec_item_press(exe, 1, 1);
    EXPECT_EQ(engine::timecode_state.load() & 0xc, 0xc);
    EXPECT_EQ(message(), "Changed timecode");
    const int32_t typed = engine::timecode_value.load();
    EXPECT_GT(typed, 0);
    EXPECT_EQ(execute_window_state(exe).last_timecode, typed);
    type_text("");
    exec_item_press(exe, 1, 2);
    EXPECT_EQ(engine::timecode_state.load() & 0xc, 0x4);
    engine::timecode_value.store(0);
    exec_item_press(exe, 1, 3);   // nothing typed: the last time again
    EXPECT_EQ(engine::timecode_value.load(), typed);
    engine::timecode_state.store(0);
    engine::timecode_value.store(0);
}

// The zone specials hand their operation and the item's zone mask to SETUP's zones.
TEST_F(ExecuteWindow, ZoneSpecialsHandTheirOperationAndMask) {
    static std::vector<std::pair<int, uint32_t>> asked;
    asked.clear();
    playback_hooks().set_zone_universes = [](int operation, uint32_t mask) { asked.push_back({operation, mask}); };
    make_grid(1, 4, 1)->flags = 0;
    for (uint32_t code = 5; code <= 8; ++code) add_exec_item(1, code - 5, exec_special, code, "", 0)->parameter = 0x5;
    open_on(exe, 1, exec_view_execute);
    for (uint32_t c = 0; c < 4; ++c) exec_item_press(exe, 1, c);
    const std::vector<std::pair<int, uint32_t>> expected{{0, 5u}, {1, 5u}, {2, 5u}, {3, 5u}};
    EXPECT_EQ(asked, expected);
    // Each is lit while its zones are as it leaves them: here only the universes' hot takeover is set.
    asked.clear();
    playback_hooks().zone_universes_state = [](int operation, uint32_t mask) {
        asked.push_back({operation, mask});
        return operation == 2 ? 1 : 0;
    };
    title(exe);
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(cell_state(exe, 0, c), c == 2 ? 1 : 2) << c;
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<int, uint32_t>{3, 5u}), asked.end());
    reset_playback_hooks();
}

}  // namespace

// Appearance and Playbacks change the shown grid in every view and without the recording right;
// Button/Fader and Colour need only the DESIGN view with the cursor in the grid.
TEST_F(ExecuteWindow, GridLookButtonsNeedNoRecordingRight) {
    make_grid(1, 4, 2);
    add_exec_item(1, 0, exec_macro, 0, "a", 0);
    exec_grid_table[1]->flags = 0;   // boxes, no playbacks
    console_settings.programming_disabled = 1;
    ASSERT_FALSE(recording_allowed());
    const struct {
        uint16_t view;
        int button;
        uint32_t flags;   // the grid's flags after the press
    } cases[] = {{exec_view_execute, 401, exec_grid_images}, {exec_view_design, 401, exec_grid_coloured},
                 {exec_view_execute, 402, exec_grid_coloured | exec_grid_playbacks}};
    open_on(exe, 1, exec_view_design);
    for (const auto& c : cases) {
        set_execute_view(exe, c.view);
        press_button(exe, c.button);
        EXPECT_EQ(exec_grid_table[1]->flags, c.flags) << "button " << c.button << " view " << c.view;
    }
    set_execute_view(exe, exec_view_design);
    ConsoleWindow* w = console_window(exe);
    w->cursor = 0;
    w->state |= window_selection;
    w->range_anchor = w->range_end = 0;
    press_button(exe, 405);
    EXPECT_EQ(exec_grid_table[1]->cells[0]->flags & exec_colour_mask, 1u) << "Colour";
    console_settings.programming_disabled = 0;
}
